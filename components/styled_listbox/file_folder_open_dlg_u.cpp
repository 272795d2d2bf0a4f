/*
 * Passes the typed path to the shared folder picker and stores a non-empty answer before the text
 * and callback that use it.
 */
#include "components/styled_listbox/file_folder_open_dlg_u.h"

#include "platform/ui/ui_services.h"
#include "suite/general/resource_strings.h"

namespace cv7 {

WideString ChosenFolder(WideView title, WideView ok_button_label, WideView suggested) {
  return FolderPicker().Choose(title, ok_button_label, suggested);
}

bool TMyOpenFolderDialog::ChosenExistingFileOrFolder(WideView suggested) {
  const WideString chosen = ChosenFolder(_CVSelectFolder, _CVSelect, suggested);
  if (chosen.empty()) return false;
  ffolder = chosen;
  return true;
}

void TMyOpenFolderDialog::BtnClick() {
  // Runs before Text is read, so a handler can still change where the picker opens.
  if (OnButtonPressing) OnButtonPressing(*this);
  if (!ChosenExistingFileOrFolder(Text)) return;
  Text = ffolder;
  if (OnFolderChosen) OnFolderChosen(*this);
}

}  // namespace cv7
