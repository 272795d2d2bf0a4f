// XML element names made from any text.
#pragma once

#include "platform/base_types.h"

namespace cv7 {

// The text with every character other than the letters A to Z and a to z
// removed. What is left can neither escape a name nor a file path.
WideString LegalXMLElementTypeNamefromString(WideView text);

}  // namespace cv7
