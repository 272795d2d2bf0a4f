// The message globals of one test kept away from the others. Tests of the
// suite's messages script the dialog service (ScriptedDialogService, with
// queued answers or a hook) and hold one DialogGlobals for their lifetime,
// usually as a member of their fixture.
#pragma once

#include <filesystem>

#include "platform/base_types.h"
#include "platform/unicode.h"
#include "suite/general/wdef.h"

namespace cv7 {

// Clears the time-out and busy flags and points the never-show folder
// (Global_user_ReadWrite_folder, where "don't show again" markers live) at
// marker_folder; an empty path means no folder, so no marker is read or
// written. Puts all three back as they were when it goes.
class DialogGlobals {
 public:
  explicit DialogGlobals(const std::filesystem::path& marker_folder)
      : saved_folder_(Global_user_ReadWrite_folder),
        saved_timed_out_(Global_TimedOut),
        saved_busy_(Global_ErrorMessageBusy.load()) {
    Global_user_ReadWrite_folder = marker_folder.empty() ? WideString() : Utf8ToUtf16(marker_folder.string());
    Global_TimedOut = false;
    Global_ErrorMessageBusy = false;
  }
  ~DialogGlobals() {
    Global_user_ReadWrite_folder = saved_folder_;
    Global_TimedOut = saved_timed_out_;
    Global_ErrorMessageBusy = saved_busy_;
  }
  DialogGlobals(const DialogGlobals&) = delete;
  DialogGlobals& operator=(const DialogGlobals&) = delete;

 private:
  WideString saved_folder_;
  bool saved_timed_out_;
  bool saved_busy_;
};

}  // namespace cv7
