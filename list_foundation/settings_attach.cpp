/*
 * Selects the tool, attaches its shared settings, resets them when the controller finds no window
 * registered, and only then takes the log file name, so the name comes from the attached settings.
 */
#include "list_foundation/settings_attach.h"

#include <filesystem>
#include <string_view>

#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

bool AttachSettingsBuffer(Byte tool) {
  SetCurrentTool(tool);
  if (!SetupRavelbankSharing(tool)) return false;
  if (tool == tool_controller && GetShellWnd() == 0) SetAllDefaults();
  SetLogFilename(PathFromWide(GetLogFilename()));
  return true;
}

void DetachSettingsBuffer() { AddToLogFile(std::string_view("quit TEXTBUF"), true); }

}  // namespace cv7
