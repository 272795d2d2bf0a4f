// HTML character references: the process-wide list of named entities and the
// replacement of references in a text by the characters they stand for.
//
// Entity file (read with TSimpleUserTextFileReader, so UTF-16, UTF-8 or
// single-byte text): one entity per entry, the reference as written, a tab
// (or, when there is none, a space) and the character, either as a decimal
// number or as the character itself:
//   &eacute;<TAB>233
//   &copy; ©
//   ; a comment line
// An entry that does not begin with '&', has nothing before the tab or space,
// or names no character from U+0001 to U+10FFFF (surrogate codes excluded)
// is skipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "platform/base_types.h"
#include "text_input/simple_user_entry_file_u.h"

namespace cv7 {

struct TEntity_rec {
  std::int32_t char_num = 0;  // the character's code point
  std::int32_t len = 0;       // length of human in UTF-16 units
  WideString human;           // the reference as written, "&lt;"
};

class TEntityRecHolder {
 public:
  explicit TEntityRecHolder(TEntity_rec rec);  // len is set from human
  TEntity_rec data;
};

// The user's entity file name, looked for in the user's read-write folder.
inline constexpr std::u16string_view kUserEntityFileName = u"html_entities.txt";

class TEntityRecList : public TSimpleUserTextFileReader {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  const TEntityRecHolder& Items(std::int32_t index) const;  // assertion out of range
  void Clear();
  // Appends an entity; false (nothing added) when human is empty or does not
  // begin with '&', or char_num is not a character code.
  bool Add(WideView human, std::int32_t char_num);
  // Empties the list and adds "&gt;" 62, "&lt;" 60 and "&ast;" 42.
  void LoadUpDefaults();
  // Replaces the list by the entities of the file. When the file is missing
  // or cannot be read the list stays as it was and the answer is false.
  bool LoadedFromFile(const std::filesystem::path& file_name);

  // The character of the first entity whose reference equals reference,
  // case ignored; -1 when none does.
  std::int32_t CharFor(WideView reference) const;
  // Length of the longest reference in the list.
  std::size_t LongestReference() const { return longest_; }

 protected:
  void AddIfFormatOK(WideView entry) override;

 private:
  std::vector<TEntityRecHolder> items_;
  std::unordered_map<WideString, std::int32_t> by_folded_reference_;
  std::size_t longest_ = 0;
};

// The process-wide list, made with the three defaults on first use.
TEntityRecList& GlobalEntityList();
// Reads kUserEntityFileName from folder into the process-wide list: its
// entities come first (so they win), followed by the three defaults. False,
// list unchanged, when the file is missing or unreadable.
bool LoadUserHTMLEntities(const std::filesystem::path& folder);

// Replaces the character references of text in place, in one pass:
//   "&#" decimal digits or "&#x" / "&#X" hexadecimal digits, with an
//   optional ';': the character (above U+FFFF as a surrogate pair); a number
//   of 0, above U+10FFFF or of a surrogate, or no digits at all, leaves the
//   reference as it is;
//   "&" + text up to and including the first space or ';' (or to the end):
//   the first entity of the list with that reference, case ignored, else the
//   '&' stays and the pass goes on after it.
// A final '&' is kept. Answers the new length; the text never grows.
std::int32_t ReplaceHTMLEntities(char16_t* text, std::int32_t length, const TEntityRecList& list);
// The same on a zero-terminated text, which is terminated at its new end.
std::int32_t ReplaceHTMLEntities(char16_t* text, const TEntityRecList& list);
std::int32_t ReplaceHTMLEntities(char16_t* text);  // with GlobalEntityList()
void ReplaceHTMLEntities(WideString& text, const TEntityRecList& list);
void ReplaceHTMLEntities(WideString& text);

}  // namespace cv7
