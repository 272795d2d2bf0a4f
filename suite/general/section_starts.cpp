/*
 * Keeps tag texts with their byte positions in one growing vector and carries that vector to and
 * from streams and files. Adding and taking over append at the end, so the list must be sorted
 * again before a position is looked up. The file form puts four marker bytes before the stream
 * form, and loading replaces the list only once every section has been read.
 */
#include "suite/general/section_starts.h"

#include <algorithm>
#include <cstring>

#include "platform/safe_file.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/stream_forms.h"
#include "suite/general/useful_classes.h"

namespace cv7 {

namespace {
constexpr char kFileMagic[4] = {'C', 'V', 'S', 'S'};
constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 32;
}  // namespace

void TSectionStartsList::Add(WideView text, std::int64_t position) {
  items_.push_back(TSectionStart{WideString(text), position});
}

const TSectionStart& TSectionStartsList::Items(std::int32_t index) const {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

void TSectionStartsList::SortByPosition() {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const TSectionStart& a, const TSectionStart& b) { return a.position < b.position; });
}

// The search finds the first section starting after position, and the one before it is the answer.
// With starts 10, 20, 20 and 30, position 20 gives 3 - 1 = 2, the later of the equal pair, and
// position 5 gives 0 - 1 = -1.
std::int32_t TSectionStartsList::IndexAtOrBefore(std::int64_t position) const {
  auto it = std::upper_bound(items_.begin(), items_.end(), position,
                             [](std::int64_t p, const TSectionStart& s) { return p < s.position; });
  return static_cast<std::int32_t>(it - items_.begin()) - 1;
}

void TSectionStartsList::TakeOver(TSectionStartsList& source) {
  // Without this test a list given to itself would be emptied by the clear below.
  if (&source == this) return;
  items_.insert(items_.end(), std::make_move_iterator(source.items_.begin()),
                std::make_move_iterator(source.items_.end()));
  source.items_.clear();
}

void TSectionStartsList::SaveToStream(TStream& stream) const {
  stream.WriteInt32(-kStreamVersion);
  stream.WriteInt32(Count());
  for (const auto& s : items_) {
    stream.WriteValue<std::int64_t>(s.position);
    WriteAString(stream, s.text);
  }
}

bool TSectionStartsList::LoadFromStream(TStream& stream) {
  try {
    if (stream.ReadInt32() != -kStreamVersion) return false;
    std::int32_t n = stream.ReadInt32();
    // Tested before the reserve, so that a damaged count cannot ask for a huge allocation.
    if (!stream.CountFits(n, 12)) return false;  // 8-byte position + 4-byte length at least
    std::vector<TSectionStart> read;
    read.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      TSectionStart s;
      s.position = stream.ReadValue<std::int64_t>();
      s.text = ReadAString(stream);
      read.push_back(std::move(s));
    }
    items_ = std::move(read);
    return true;
  } catch (const std::exception&) {
    LogCaughtFailure("reading a list of section starts");
    return false;
  }
}

bool TSectionStartsList::SaveToFile(const std::filesystem::path& name) const {
  return ReplaceFileWith(name, [this](TStream& s) {
    s.WriteBuffer(kFileMagic, 4);
    SaveToStream(s);
    return true;
  });
}

bool TSectionStartsList::ReadFromFile(const std::filesystem::path& name) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(name, bytes, kMaxFileBytes)) return false;
  if (bytes.size() < 4 || std::memcmp(bytes.data(), kFileMagic, 4) != 0) return false;
  TMemoryStream stream(std::move(bytes));
  // Steps past the marker, so that the layout version is the next value read.
  stream.SetPosition(4);
  return LoadFromStream(stream);
}

}  // namespace cv7
