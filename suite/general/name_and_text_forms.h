// Two small forms the moving-window report uses: a file name with a piece
// inserted before its extension, and a long text cut into lines.
#pragma once

#include <cstddef>

#include "platform/base_types.h"

namespace cv7 {

// The name with insertion put before the extension of its last component:
// ("/c/x.txt", "_moving_window") gives "/c/x_moving_window.txt"; a name
// without an extension gets the insertion at its end. A dot that starts the
// last component (".profile") is not an extension.
WideString FilenameWithInsertion(WideView name, WideView insertion);

// The text cut into pieces of at most n characters (n below 1 counts as 1).
// A piece ends just after the last break character within its n characters
// when there is one, else after n characters. The pieces are joined by a
// line break (CR LF) and the lead text, so each later piece starts on a line
// of its own after the lead (a tab, say). A text of n or fewer characters is
// returned as it is.
WideString StringInNCharacterChunks(WideView text, std::ptrdiff_t n, WideView lead, char16_t break_char);

}  // namespace cv7
