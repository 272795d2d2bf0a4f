/*
 * Checks that an edit with a folder button asks a replaceable picker for a folder, takes over the
 * answer, and treats an empty answer as a cancel.
 */
#include <gtest/gtest.h>

#include "components/styled_listbox/file_folder_open_dlg_u.h"
#include "platform/ui/ui_services.h"

namespace cv7 {
namespace {

TEST(FolderChooser, AChoiceFillsTheEditAndACancelChangesNothing) {
  // The two answers are served in order. The service owns the picker, so this raw pointer is good
  // only until SetFolderPicker is called again below.
  auto* picker = new TScriptedFolderPicker({u"/data/texts", u""});
  auto before = SetFolderPicker(std::unique_ptr<IFolderPicker>(picker));
  TForm form(nullptr, u"F");
  TMyOpenFolderDialog& edit = form.Create<TMyOpenFolderDialog>(u"Folder");
  edit.Text = u"/data";
  int pressed = 0, chosen = 0;
  edit.OnButtonPressing = [&](TMyOpenFolderDialog&) { ++pressed; };
  edit.OnFolderChosen = [&](TMyOpenFolderDialog&) { ++chosen; };
  edit.BtnClick();
  EXPECT_EQ(edit.Text, u"/data/texts");
  EXPECT_EQ(edit.Folder(), u"/data/texts");
  ASSERT_EQ(picker->asked.size(), 1u);
  EXPECT_EQ(picker->asked[0].title, u"Select a folder");
  EXPECT_EQ(picker->asked[0].ok_label, u"Select");
  EXPECT_EQ(picker->asked[0].suggested, u"/data");
  edit.Text = u"typed by hand";
  edit.BtnClick();  // cancelled
  EXPECT_EQ(edit.Text, u"typed by hand");
  // Folder keeps the last folder chosen through the picker; text typed into the edit does not
  // alter it.
  EXPECT_EQ(edit.Folder(), u"/data/texts");
  // A cancelled press still counts as a press, but only a real choice raises OnFolderChosen.
  EXPECT_EQ(pressed, 2);
  EXPECT_EQ(chosen, 1);
  EXPECT_TRUE(edit.IsA(TComponentKind::Edit));
  SetFolderPicker(nullptr);
  EXPECT_EQ(ChosenFolder(u"t", u"ok", u"/"), u"");  // the headless picker
}

}  // namespace
}  // namespace cv7
