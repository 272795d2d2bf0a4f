// The dispatcher: window handles of controls and the delivery of the
// messages sent or posted to them.
//
// The first control handle installs the dispatcher as the message bus's
// receiver, keeping the receiver it found: messages for a control's handle
// go to that control's WndProc at once (a posted message too, never
// queued), any other message to the receiver before it.
#pragma once

#include "platform/base_types.h"

namespace cv7 {

class TControl;

// A fresh handle for control, registered on the bus and with the dispatcher.
HWND DispatcherAllocateHandle(TControl* control);
// Forgets the handle (on the bus too).
void DispatcherReleaseHandle(HWND handle);
// The control behind a handle, or null.
TControl* DispatcherFindControl(HWND handle);

}  // namespace cv7
