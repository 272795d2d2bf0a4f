// Integer lists with a stream form, and the locale comparers.
//
// TCVLongintList stream:        int32 count, then count int32 values
// TCVActiveLongintList stream:  int32 active index (-1 none), then the
//                               TCVLongintList form
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base_types.h"
#include "platform/stream.h"

namespace cv7 {

// Raises EAssertionFailed "trying to get data index %d (Count = %d)".
[[noreturn]] void IndexOutOfRange(std::int64_t index, std::int64_t count);

class TCVLongintList {
 public:
  TCVLongintList() = default;
  virtual ~TCVLongintList() = default;

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  // Appends a value and answers its index.
  std::int32_t AddOne(std::int32_t value);
  void Insert(std::int32_t index, std::int32_t value);
  // Index errors are assertions.
  std::int32_t GetAValue(std::int32_t index) const;
  void SetAValue(std::int32_t index, std::int32_t value);
  void Delete(std::int32_t index);
  // First index of value, or -1.
  std::int32_t IndexOf(std::int32_t value) const;
  virtual void Clear() { items_.clear(); }
  void Sort();  // ascending

  const std::vector<std::int32_t>& Values() const { return items_; }

  // Writes the stream form; exceptions from the stream pass to the caller.
  virtual void SaveToStream(TStream& stream) const;
  // Reads the stream form; false (list unchanged) on a bad count or a short
  // stream. The count is checked against the bytes left before allocating.
  virtual bool LoadFromStream(TStream& stream);

 protected:
  std::vector<std::int32_t> items_;
};

// An integer list with one current entry.
class TCVActiveLongintList : public TCVLongintList {
 public:
  // The current index, -1 when none.
  std::int32_t ActiveIndex() const { return active_; }
  // Index -1 clears; any other index outside the list is an assertion.
  void SetActiveIndex(std::int32_t index);
  // The current value; an assertion when there is none.
  std::int32_t ActiveValue() const;
  // Makes the first entry holding value current; false when it is absent.
  bool SetActiveValue(std::int32_t value);
  void Clear() override;

  void SaveToStream(TStream& stream) const override;
  bool LoadFromStream(TStream& stream) override;

 private:
  std::int32_t active_ = -1;
};

// Locale comparison of zero-terminated texts on the shared collators: -1, 0
// or 1. Null counts as empty. ComparePAnsichar takes single-byte text in the
// system code page.
int ComparePWidechar(LCID locale, const char16_t* a, const char16_t* b);
int ComparePAnsichar(LCID locale, const char* a, const char* b);
// Two strings under the user's default locale: -1, 0 or 1.
int Compare2Strings(WideView a, WideView b);

}  // namespace cv7
