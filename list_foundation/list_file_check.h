// The 57-byte check record at the start of every list file of the suite:
// the tool's signature, the caller's window geometry and the list-type name.
// A results holder writes it at the head of its whole file
// (text_input/work_derived.h describes the header that follows it); a list
// saved on its own, such as the statistics list, writes one for itself.
//
// | offset | size | field                                                  |
// |--------|------|--------------------------------------------------------|
// | 0      | 4    | tool signature (CurrentSignature of the tool)          |
// | 4      | 4    | minus the caller's pixels per inch (0 when not given)  |
// | 8      | 4    | client height of the caller's window                   |
// | 12     | 4    | client width                                           |
// | 16     | 1    | length of the list-type name (0..40)                   |
// | 17     | 40   | list-type name (list_signature32), zero-filled         |
// | 56     | -    | last byte of the name area: 9 = extra-stuff follows    |
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base_types.h"
#include "suite/settings/raw_record.h"

namespace cv7 {

struct TCheckSignature : RawRecord<57> {
  CV7_FIELD(Signature, I32, std::int32_t, 0)
  // Stored negated: -pixels per inch (0 when the caller gave none).
  CV7_FIELD(DPI, I32, std::int32_t, 4)
  CV7_FIELD(Height, I32, std::int32_t, 8)
  CV7_FIELD(Width, I32, std::int32_t, 12)
  CV7_FIELD(NameLength, U8, std::uint8_t, 16)
  CV7_FIELD(Marker, U8, std::uint8_t, 56)

  static constexpr std::size_t kName = 16;          // length byte, then the text
  static constexpr std::size_t kNameCapacity = 40;  // bytes 17..56
  static constexpr std::uint8_t kExtraStuffMarker = 9;

  // The stored list-type name (as many bytes as the length byte says, at
  // most 40; a 40-byte name ends in the marker once a save has set it).
  AnsiString ListTypeName() const { return ShortString(kName, kNameCapacity); }
  // Length byte and name, cut to 40; the rest of the area zeroed.
  void SetListTypeName(std::string_view name) { SetShortString(kName, kNameCapacity, name); }
  bool HasExtraStuff() const { return Marker() == kExtraStuffMarker; }
};
static_assert(sizeof(TCheckSignature) == 57);

}  // namespace cv7
