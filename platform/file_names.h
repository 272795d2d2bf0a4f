// The parts of the suite's file names, as text.
//
// Two cuts, kept apart because the suite uses both. A path is cut at '/'
// only: the one folder separator here ('\' and '|' are ordinary characters
// of a file name on Linux). The name part of a text that a list, a batch
// or a per-text result is named after is cut at '\' and '|' too: such a
// name may come from another system or name an entry of a zip archive
// ("corpus.zip|a.txt"), and the result must never carry a folder part.
#pragma once

#include "platform/base_types.h"

namespace cv7 {

// After the last '/', '\' or '|' (the whole name when there is none).
WideView NamePart(WideView name);

// name without the extension of its name part: up to the last '.' of that
// part (a leading one too); the whole name when the part has none.
WideView WithoutExtension(WideView name);

// The folder of a path: before its last '/' ("/" for a file at the root;
// empty when there is no '/').
WideView PathFolder(WideView path);

// After a path's last '/' (the whole path when there is none).
WideView PathFileName(WideView path);

// path with the extension of its last part ('.' and what follows) replaced
// by ext, which carries its own '.'; ext is added when there is none.
WideString ChangePathExtension(WideView path, WideView ext);

// Whether a path's last part has an extension: a '.' with something after.
bool PathHasExtension(WideView path);

}  // namespace cv7
