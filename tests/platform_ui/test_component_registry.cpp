/*
 * Registers component classes under a package and a page, lists them, and creates components from
 * their names. A TComponentRegistrar holds its registrations for as long as it lives, so the tests
 * use inner blocks to see classes come and go. Creation looks up the factory by class name and
 * checks what it made before handing it over. The last two tests cover typing into a combo box and
 * the keyboard focus.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/component_registry.h"
#include "platform/ui/controls.h"

namespace cv7 {
namespace {

// A type of its own, so that dynamic_cast can prove which factory was run.
class TTestWidget : public TControl {
 public:
  TTestWidget(TComponent* owner, WideView name) : TControl(owner, name) {}
};

// Keeps the order ComponentsOnPage gives, so the comparisons check order as well as membership.
std::vector<WideString> NamesOn(WideView page) {
  std::vector<WideString> names;
  for (const TRegisteredComponent& c : ComponentsOnPage(page)) names.push_back(c.class_name);
  return names;
}

TEST(ComponentRegistry, ARegistrarListsItsClassesInOrderWhileItLives) {
  {
    // The registrar needs a name: an unnamed temporary would be destroyed at the end of the
    // statement and take its classes with it. B is listed before A to show that the page is not
    // sorted.
    const TComponentRegistrar registrar(u"TestPack", u"Test page",
                                        {{u"TTestWidgetB", FactoryOf<TTestWidget>()},
                                         {u"TTestWidgetA", FactoryOf<TTestWidget>()},
                                         {u"TTestLabel", FactoryOf<TLabel>()}});
    EXPECT_EQ(NamesOn(u"test PAGE"), (std::vector<WideString>{u"TTestWidgetB", u"TTestWidgetA", u"TTestLabel"}));
    EXPECT_EQ(ComponentsOnPage(u"Test page")[0].package, u"TestPack");
    const auto pages = ComponentPages();
    EXPECT_NE(std::find(pages.begin(), pages.end(), u"Test page"), pages.end());
  }
  // An unloaded package leaves no factory behind.
  EXPECT_TRUE(NamesOn(u"Test page").empty());
  EXPECT_FALSE(IsComponentClassRegistered(u"TTestWidgetA"));
}

TEST(ComponentRegistry, ANameIsRegisteredOnceAndTheFirstStays) {
  const TComponentRegistrar first(u"One", u"Test dup", {{u"TTestDup", FactoryOf<TTestWidget>()}});
  {
    // A name differing only in case is a duplicate even on another page. Registered lists just the
    // names that were accepted, and only those go when this registrar does.
    const TComponentRegistrar second(u"Two", u"Other page",
                                     {{u"ttestdup", FactoryOf<TLabel>()}, {u"TTestOther", FactoryOf<TLabel>()}});
    EXPECT_EQ(second.Registered(), std::vector<WideString>{u"TTestOther"});
  }
  // The refused duplicate's registrar going does not take the first away.
  ASSERT_EQ(NamesOn(u"Test dup"), std::vector<WideString>{u"TTestDup"});
  EXPECT_EQ(ComponentsOnPage(u"Test dup")[0].package, u"One");
  // An empty class name and a null factory are both refused.
  EXPECT_FALSE(RegisterComponentClass(u"Three", u"Test dup", u"", FactoryOf<TLabel>()));
  EXPECT_FALSE(RegisterComponentClass(u"Three", u"Test dup", u"TTestNoFactory", nullptr));
}

TEST(ComponentRegistry, CreatingByNameGivesTheClassOwnedByTheOwner) {
  const TComponentRegistrar registrar(
      u"TestPack", u"Test create",
      {{u"TTestWidget", FactoryOf<TTestWidget>()},
       {u"TTestThrows", [](TComponent*, WideView) -> std::unique_ptr<TComponent> { throw std::runtime_error("no"); }},
       {u"TTestStray", [](TComponent*, WideView name) -> std::unique_ptr<TComponent> {
          // Ignores the owner it was given, so the result does not belong to the form and must be
          // rejected.
          return std::make_unique<TTestWidget>(nullptr, name);
        }}});
  TForm form(nullptr, u"Form");
  TComponent* made = CreateComponentByName(u"ttestwidget", form, u"W1");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<TTestWidget*>(made), nullptr);
  EXPECT_EQ(made->Name(), u"W1");
  EXPECT_EQ(made->Owner(), &form);
  EXPECT_EQ(form.FindComponent(u"W1"), made);

  // Counted before the failing calls, to show that none of them leaves a component on the form. An
  // exception from a factory must come back as a null pointer too.
  const std::size_t owned = form.ComponentCount();
  EXPECT_EQ(CreateComponentByName(u"TNoSuchClass", form, u"X"), nullptr);
  EXPECT_EQ(CreateComponentByName(u"TTestThrows", form, u"X"), nullptr);
  EXPECT_EQ(CreateComponentByName(u"TTestStray", form, u"X"), nullptr);  // made for no owner
  EXPECT_EQ(form.ComponentCount(), owned);

  // Without an owner the caller holds the component through the unique_ptr.
  std::unique_ptr<TComponent> free_standing = NewComponentByName(u"TTestWidget", u"Free");
  ASSERT_NE(free_standing, nullptr);
  EXPECT_EQ(free_standing->Owner(), nullptr);
}

TEST(ComboBoxTyping, ACharacterReplacesTheSelectionOrJoinsTheEndInTheBoxCase) {
  TComboBox box(nullptr, u"Box");
  int changes = 0;
  box.OnChange = [&](TComboBox&) { ++changes; };
  box.Text = u"cat";
  box.TypeCharacter(u'S');
  EXPECT_EQ(box.Text, u"catS");
  // Selects "at" in "catS". The typed U is lowered by the box's case and replaces it, giving
  // "cuS"; the S already there keeps its case.
  box.SelStart = 1;
  box.SelLength = 2;
  box.CharCase = TComboBox::TCharCase::ecLowerCase;
  box.TypeCharacter(u'U');
  EXPECT_EQ(box.Text, u"cuS");
  EXPECT_EQ(box.SelLength, 0);
  box.CharCase = TComboBox::TCharCase::ecUpperCase;
  box.SelStart = 99;  // past the end: the selection counts from the end
  box.SelLength = 5;
  box.TypeCharacter(u'x');
  EXPECT_EQ(box.Text, u"cuSX");
  // One event for each typed character; assigning Text directly raises none.
  EXPECT_EQ(changes, 3);
}

TEST(ControlFocus, OneControlHoldsItAndLosesItWhenItGoes) {
  auto a = std::make_unique<TEdit>(nullptr, u"A");
  TEdit b(nullptr, u"B");
  a->SetFocus();
  EXPECT_TRUE(a->HasFocus());
  b.SetFocus();
  EXPECT_FALSE(a->HasFocus());
  // The focus is taken back from b so that a holds it when destroyed; FocusedControl must then be
  // null, not a dangling pointer.
  a->SetFocus();
  a.reset();
  EXPECT_EQ(TControl::FocusedControl(), nullptr);
}

}  // namespace
}  // namespace cv7
