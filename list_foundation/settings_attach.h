// Attaching the library to the settings buffer when it is loaded.
//
// The library's load routine calls AttachSettingsBuffer once, before
// anything reads a setting, and its unload routine DetachSettingsBuffer.
// Nothing here runs from a static constructor.
#pragma once

#include "platform/base_types.h"

namespace cv7 {

// Makes tool the current tool and attaches the settings buffer for it. When
// the tool is the controller (4) and no controller window is registered yet,
// every setting is put back to its default first. The program log's file
// name is then taken from the buffer. False, with nothing but the current
// tool changed, when the buffer refuses the tool number.
bool AttachSettingsBuffer(Byte tool);

// Logs "quit TEXTBUF" when logging is on.
void DetachSettingsBuffer();

}  // namespace cv7
