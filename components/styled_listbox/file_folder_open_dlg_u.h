// Choosing a folder through an edit box with a button beside it: typing a
// path works, and the button opens the folder picker (the platform/ui
// FolderPicker service) at the typed path. Being an edit, its text is kept
// by the form settings like any plain edit's.
#pragma once

#include <functional>

#include "platform/ui/controls.h"

namespace cv7 {

// The folder chosen, or "" when the user cancelled.
WideString ChosenFolder(WideView title, WideView ok_button_label, WideView suggested);

class TMyOpenFolderDialog : public TEdit {
 public:
  TMyOpenFolderDialog(TComponent* owner, WideView name) : TEdit(owner, name) {}
  // The folder last chosen through the button (kept when the text is edited).
  const WideString& Folder() const { return ffolder; }
  std::function<void(TMyOpenFolderDialog&)> OnButtonPressing;
  std::function<void(TMyOpenFolderDialog&)> OnFolderChosen;
  // The button: OnButtonPressing, the picker at the current text, and on a
  // choice the text, Folder and OnFolderChosen. A cancel changes nothing.
  void BtnClick();
  // The picker titled "Select a folder" with the button "Select"; true
  // (and Folder set) when a folder came back.
  bool ChosenExistingFileOrFolder(WideView suggested);

 private:
  WideString ffolder;
};

using TMyOpenFileDialog = TMyOpenFolderDialog;

}  // namespace cv7
