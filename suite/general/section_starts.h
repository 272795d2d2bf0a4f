// Section starts: the section and media tags found in texts, each with the
// byte position in the corpus where it starts.
//
// Stream form: int32 -1 (layout version 1, negated), int32 count, then per
// section: int64 byte position, AString text.
// File form (".markup"): the four bytes "CVSS", then the stream form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/base_types.h"
#include "platform/stream.h"

namespace cv7 {

struct TSectionStart {
  WideString text;
  std::int64_t position = 0;
};

class TSectionStartsList {
 public:
  static constexpr std::int32_t kStreamVersion = 1;

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  void Add(WideView text, std::int64_t position);
  // Index errors are assertions.
  const TSectionStart& Items(std::int32_t index) const;
  void Clear() { items_.clear(); }
  // Orders by position; equal positions keep their order.
  void SortByPosition();
  // Index of the last section starting at or before position (the list
  // sorted by position), or -1.
  std::int32_t IndexAtOrBefore(std::int64_t position) const;
  // Moves every section of source to the end of this list; source is left
  // empty.
  void TakeOver(TSectionStartsList& source);

  const std::vector<TSectionStart>& Sections() const { return items_; }

  void SaveToStream(TStream& stream) const;
  // False (list unchanged) on an unknown layout, a bad count or a short stream.
  bool LoadFromStream(TStream& stream);
  // The file is replaced safely; false when it could not be written.
  bool SaveToFile(const std::filesystem::path& name) const;
  bool ReadFromFile(const std::filesystem::path& name);

 private:
  std::vector<TSectionStart> items_;
};

}  // namespace cv7
