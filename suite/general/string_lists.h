// String lists with the package's own stream form. Notes, extra lists and
// related-cluster lists are all kept in this form.
//
// Stream form: int32 -1 (the layout version 1, negated), int32 count, then
// count AStrings (int32 n + n UTF-16 units each).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base_types.h"
#include "platform/stream.h"

namespace cv7 {

class TMyStreamableStringlist {
 public:
  static constexpr std::int32_t kStreamVersion = 1;

  TMyStreamableStringlist() = default;
  virtual ~TMyStreamableStringlist() = default;

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  std::int32_t Add(WideView text);
  void Insert(std::int32_t index, WideView text);
  void Delete(std::int32_t index);
  virtual void Clear() { items_.clear(); }
  // Index errors are assertions.
  const WideString& Strings(std::int32_t index) const;
  void SetStrings(std::int32_t index, WideView text);
  const WideString& operator[](std::int32_t index) const { return Strings(index); }
  // First exact match, or -1.
  virtual std::int32_t IndexOf(WideView text) const;
  void AddStrings(const TMyStreamableStringlist& other);

  // The lines joined, each ended by "\n"; an empty list gives "".
  WideString Text() const;
  // Replaces the lines by those of text, split at "\r\n", "\n" or "\r"; a
  // final line break adds no empty line.
  void SetText(WideView text);

  const std::vector<WideString>& Items() const { return items_; }

  // Exceptions from the stream pass to the caller.
  void SaveToStream(TStream& stream) const;
  // False (list unchanged) on an unknown layout, a bad count or a short
  // stream; counts are checked before anything is allocated.
  bool LoadFromStream(TStream& stream);

 protected:
  std::vector<WideString> items_;
};

// The same list under another name, used for lists that are saved with
// their owner (related clusters and the like).
class TMySaveStringList : public TMyStreamableStringlist {};

// A string list whose sorting and searching follow a locale.
class TLanguageStringlist : public TMyStreamableStringlist {
 public:
  explicit TLanguageStringlist(LCID locale = 0) : locale_(locale) {}
  LCID Locale() const { return locale_; }
  void SetLocale(LCID locale) { locale_ = locale; }
  // Sorts by the locale's collation (stable for equal strings).
  void Sort();
  // First string equal to text under the locale's collation, or -1.
  std::int32_t IndexOfLocale(WideView text) const;

 private:
  LCID locale_;
};

}  // namespace cv7
