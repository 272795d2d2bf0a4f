// Opening a text file in the user's text editor.
//
// Nothing here starts a program: which editor to run, and how, is the
// host's decision. A host that can open files installs an opener; without
// one the request is logged and refused.
#pragma once

#include <functional>

#include "platform/base_types.h"

namespace cv7 {

// Opens file (or, when file is empty, the editor on its own in folder) and
// answers whether the editor started. owner is the window the request came
// from (0 for none).
using TTextEditorOpener = std::function<bool(HWND owner, WideView file, WideView folder)>;

// Installs an opener (an empty one restores the default, which logs and
// answers false) and answers the previous one.
TTextEditorOpener SetTextEditorOpener(TTextEditorOpener opener);

// Opens a file in the text editor: an existing file is handed to the opener
// with an empty folder; an empty or missing file name opens the editor in
// folder. False when the opener refuses or fails (a failure is logged).
bool OpenInNotepad(HWND owner, WideView file, WideView folder);

}  // namespace cv7
