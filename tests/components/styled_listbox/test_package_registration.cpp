/*
 * Checks that the list box package registers its components so that they can be found on a page
 * and made by name. One helper filters the page's registrations down to this package, and another
 * makes a component from its class name and checks its type and owner. The tests build on the two:
 * the order of the classes first, then the making of each, and last a list box made by name that
 * paints its items on a recording canvas.
 */
#include <gtest/gtest.h>

#include "components/styled_listbox/colour_list_boxes_and_combos.h"
#include "components/styled_listbox/file_folder_open_dlg_u.h"
#include "components/styled_listbox/my_styled_tms_components.h"
#include "components/styled_listbox/my_tms_adv_office_pager_u.h"
#include "platform/ui/component_registry.h"
#include "platform/ui/recording_canvas.h"

namespace cv7 {
namespace {

// Keeps the order in which the page lists its components, because the test below compares whole
// vectors; classes of other packages on the same page are skipped.
std::vector<WideString> PackageClassesOnSamples() {
  std::vector<WideString> names;
  for (const TRegisteredComponent& c : ComponentsOnPage(u"Samples"))
    if (c.package == u"CV7StyledListboxPack") names.push_back(c.class_name);
  return names;
}

TEST(StyledListboxPackRegistration, SamplesListsThePackageClassesInTheUnitsOrder) {
  EXPECT_EQ(PackageClassesOnSamples(),
            (std::vector<WideString>{u"TCVAdvOfficePager", u"TTransparentContainingGroup", u"TContainBox",
                                     u"TMyAdvTreeView", u"TStyledColumnListbox", u"TStyledListbox",
                                     u"TStyledListboxOwnerDrawnFixed", u"TColourSharingListbox",
                                     u"TColourSharingCombo", u"TMyOpenFolderDialog"}));
}

// The component is named after its class with a 1 added, which is the name the pager is later
// looked up by. The null test comes first, so an unknown class gives false.
template <class T>
bool MadeAs(WideView class_name, TComponent& owner) {
  TComponent* made = CreateComponentByName(class_name, owner, WideString(class_name) + u"1");
  return made && dynamic_cast<T*>(made) != nullptr && made->Owner() == &owner;
}

TEST(StyledListboxPackRegistration, EachClassIsMadeByItsName) {
  TForm form(nullptr, u"Form");
  EXPECT_TRUE(MadeAs<TCVAdvOfficePager>(u"TCVAdvOfficePager", form));
  EXPECT_TRUE(MadeAs<TTransparentContainingGroup>(u"TTransparentContainingGroup", form));
  EXPECT_TRUE(MadeAs<TContainBox>(u"TContainBox", form));
  EXPECT_TRUE(MadeAs<TMyAdvTreeView>(u"TMyAdvTreeView", form));
  EXPECT_TRUE(MadeAs<TStyledColumnListbox>(u"TStyledColumnListbox", form));
  EXPECT_TRUE(MadeAs<TStyledListbox>(u"TStyledListbox", form));
  EXPECT_TRUE(MadeAs<TStyledListboxOwnerDrawnFixed>(u"TStyledListboxOwnerDrawnFixed", form));
  EXPECT_TRUE(MadeAs<TColourSharingListbox>(u"TColourSharingListbox", form));
  EXPECT_TRUE(MadeAs<TColourSharingCombo>(u"TColourSharingCombo", form));
  EXPECT_TRUE(MadeAs<TMyOpenFolderDialog>(u"TMyOpenFolderDialog", form));
  // Ten calls must leave ten components in the form; a class added to the package but not made
  // above breaks this equality.
  EXPECT_EQ(form.ComponentCount(), PackageClassesOnSamples().size());
  // The pager is a pager to the form base, with an image list to name.
  auto* pager = dynamic_cast<TCVAdvOfficePager*>(form.FindComponent(u"TCVAdvOfficePager1"));
  ASSERT_NE(pager, nullptr);
  EXPECT_TRUE(pager->IsA(TComponentKind::OfficePager));
  EXPECT_TRUE(pager->HasImagesProperty());
}

TEST(StyledListboxPackRegistration, AListBoxMadeByNameDrawsItsItems) {
  TForm form(nullptr, u"Form");
  auto* box = dynamic_cast<TStyledListbox*>(CreateComponentByName(u"TStyledListbox", form, u"Box"));
  ASSERT_NE(box, nullptr);
  box->Items = ItemsFromTexts({u"alpha", u"beta", u"42"});
  box->SetBounds(0, 0, 200, 80);
  TRecordingCanvas canvas;
  box->PaintTo(canvas);
  const auto texts = canvas.Texts();
  EXPECT_EQ(texts, (std::vector<WideString>{u"alpha", u"beta", u"42"}));
}

}  // namespace
}  // namespace cv7
