/*
 * Checks the helpers that unpack messages from a calling program, set properties by name, walk the
 * components of a form and keep a list of component holders. The walks are the subtle part: they
 * go through what the form owns and also into frames, so one component can be met twice, and the
 * functions differ in whether they remove such repeats.
 */
#include <gtest/gtest.h>

#include "components/styled_listbox/components_and_controls_u_base.h"
#include "platform/message_bus.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_services.h"

namespace cv7 {
namespace {

TEST(CallingProgramMessage, DecodesCommandToolAndValue) {
  // The low word of WParam is the command and the high word the tool, so 703 + 4 * 65536 gives 703
  // and 4. The value comes from LParam.
  TMessage m{WM_USER + 232, 703 + 4 * 65536, -5, 99};
  const TCallingProgramMessage plain = MessageFromCallingProgram(m);
  EXPECT_EQ(plain.command, 703);
  EXPECT_EQ(plain.tool, 4);
  EXPECT_EQ(plain.value, 5);
  EXPECT_EQ(m.Result, 0);
  m.Result = 99;
  // This variant keeps the sign of the value where the plain one drops it. Both set Result to 0.
  EXPECT_EQ(MessageExtraFromCallingProgram(m).value, -5);
  EXPECT_EQ(m.Result, 0);
  // INT32_MIN has no positive counterpart in 32 bits, so it comes back unchanged.
  TMessage lowest{0, 0, INT32_MIN, 0};
  EXPECT_EQ(MessageFromCallingProgram(lowest).value, INT32_MIN);
}

TEST(PropertyByName, AMissingPropertyAnswersFalseAndChangesNothing) {
  TForm form(nullptr, u"F");
  TEdit& edit = form.Create<TEdit>(u"Edit1");
  EXPECT_TRUE(TrySetPropValue(&edit, u"Text", TPropValue(WideString(u"hi"))));
  EXPECT_EQ(edit.Text, u"hi");
  EXPECT_FALSE(TrySetPropValue(&edit, u"Caption", TPropValue(WideString(u"x"))));
  // The property exists here, but a value of the wrong kind is refused just like a missing name.
  EXPECT_FALSE(TrySetPropValue(&edit, u"Text", TPropValue(true)));
  EXPECT_FALSE(TrySetPropValue(&edit, u"Text", &form));
  EXPECT_FALSE(TrySetPropValue(nullptr, u"Text", TPropValue(true)));
  EXPECT_EQ(edit.Text, u"hi");
  EXPECT_TRUE(ObjHasPropertyAndNotValue(&edit, u"Tag", 1));
  // False has two meanings: the property already has this value, or, as in the next line, there is
  // no such property.
  EXPECT_FALSE(ObjHasPropertyAndNotValue(&edit, u"Tag", 0));
  EXPECT_FALSE(ObjHasPropertyAndNotValue(&edit, u"Nothing", 1));
}

struct TFormFixture {
  // The form must stay the first member, as the references below are initialised by creating
  // components on it.
  TForm form{nullptr, u"F"};
  TFrame& frame = form.Create<TFrame>(u"Frame1");
  TListBox& list = form.Create<TListBox>(u"List1");
  TEdit& edit = form.Create<TEdit>(u"Edit1");
  TCheckBox& unnamed = form.Create<TCheckBox>(u"");
  TImageList images;
  TFormFixture() {
    frame.SetParent(&form);
    edit.SetParent(&frame);  // owned by the form, inside the frame: visited twice
  }
};

TEST(FormWalks, CollectRelevantComponentsOnceEachAndYieldBetweenThem) {
  TFormFixture f;
  f.list.SetImages(&f.images);
  int yields = 0;
  auto before = SetProcessMessagesHook([&] { ++yields; });
  std::vector<TComponent*> found;
  const TComponentKind edits[] = {TComponentKind::Edit};
  LoadAllRelevantComponentsOfForm(f.form, edits, &found);
  // The edit appears once despite two visits. The list box is not of the kind asked for, yet it is
  // collected too, having been given an image list.
  EXPECT_EQ(found, (std::vector<TComponent*>{&f.edit, &f.list}));
  EXPECT_EQ(yields, 4);
  found.clear();
  // With no kinds at all nothing is collected, not even the list box with images.
  LoadAllRelevantComponentsOfForm(f.form, {}, &found);
  EXPECT_TRUE(found.empty());
  LoadAllRelevantComponentsOfForm(f.form, edits, nullptr);
  // The hook refers to a local variable, so it must be replaced before the test returns.
  SetProcessMessagesHook(before);
}

TEST(FormWalks, PropertySearchesAndRoutinesCountEveryVisit) {
  TFormFixture f;
  f.edit.Tag = 3;
  f.unnamed.Tag = 3;
  std::vector<TComponent*> found;
  FindComponentsWPropertyOfTypes(f.form, &found, u"Tag", 0);
  // The 0 is the value to differ from. The unnamed check box has Tag 3 as well but is passed over,
  // and the edit is listed for both visits.
  EXPECT_EQ(found, (std::vector<TComponent*>{&f.edit, &f.edit}));
  std::vector<TComponent*> done;
  const TComponentKind kinds[] = {TComponentKind::Edit, TComponentKind::Control};
  SetAllOfXTypesComponentsToDoThis(
      f.form, [&](TComponent& c) { done.push_back(&c); }, kinds);
  // frame (control), edit inside it (edit, control), list (control), edit again (twice)
  EXPECT_EQ(done, (std::vector<TComponent*>{&f.frame, &f.edit, &f.edit, &f.list, &f.edit, &f.edit}));
  SetAllOfXTypesComponentsToDoThis(f.form, nullptr, kinds);
}

TEST(ComponentList, ClearingFreesHoldersOnce) {
  TMyComponentList list;
  list.Add(u"a", std::make_unique<TMyComponentHolder>(TMyComponentRec{TComponentKind::Edit, nullptr}));
  list.Add(u"b");
  EXPECT_EQ(list.Objects(0)->data.classe, TComponentKind::Edit);
  // An entry added without a holder answers null, so callers must check before using it.
  EXPECT_EQ(list.Objects(1), nullptr);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  list.Clear();
}

}  // namespace
}  // namespace cv7
