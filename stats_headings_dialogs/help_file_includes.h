// Help topic names by number, from a help map file whose lines read
// "TopicName = 1234".
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/base_types.h"

namespace cv7 {

// The name of the first line whose number (the digits after its first "=",
// blanks skipped) equals `number`: the line's leading characters up to the
// first blank, control character or "=". Empty when no line matches or the
// file cannot be read. The file may be UTF-8, UTF-16 (with its byte-order
// mark) or single-byte text in code page 1252.
WideString NameFromNumber(std::int32_t number, const std::filesystem::path& file_name);

// The same over text already in memory.
WideString NameFromNumberInText(std::int32_t number, WideView text);

}  // namespace cv7
