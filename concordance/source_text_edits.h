// Writing back into the texts a concordance came from: a tag at each hit
// (of a set, or of the search word), or a multi-word hit joined into one
// token. Used by TConcordanceList::ModifySourceTexts.
//
// Nothing is lost: a text is edited only when it is a regular file (not a
// symbolic link) among the chosen texts, its size equals the line's
// byte_size_of_file and its bytes at byte_position are the hit in the
// text's own encoding (UTF-16 with its byte-order mark, UTF-8, or the
// list's code page); otherwise the line is skipped and logged. Before the
// first change in a run the text is copied to its full name + ".original"
// (an existing copy is the first backup and is never overwritten); no text
// is changed without that copy. Every edit touches only the bytes it
// inserts or the blanks it joins, and is written to a temporary file that
// replaces the text only once complete (permissions kept).
//
// Tag form: "<ut_" before a text unless it starts with "<", "/>" after it
// unless it ends with ">".
//
// The modification record (AddModificationRecord) is a UTF-16 text in the
// per-user state folder, one line per modification, fields separated by
// tabs: initials (or the user name), date stamp, file name, tag, action,
// position, then for a set two empty fields and the set's tag, for a
// search word the word and its marker; the line ends with a tab. The
// running number of a tag is the number of lines already recorded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "list_foundation/work_base.h"

namespace cv7 {

// The action (TModifySourceTexts of the base list).
inline constexpr TModifySourceTexts mst_none = 0;
inline constexpr TModifySourceTexts mst_set = 1;
inline constexpr TModifySourceTexts mst_search_word = 2;
inline constexpr TModifySourceTexts mst_undo = 3;

// "", "SET", "SEARCHWORD", "UNDO".
WideString ModificationActionName(TModifySourceTexts action);
// The current local time as "yyyymmddhhnn".
WideString CurrentDateTimeStamp();
WideString WrappedAsTag(WideView text);

// The encoding a text's bytes are in, for its edits.
enum class TSourceTextEncoding : Byte { utf16le, utf8, code_page };

struct TEncodedText {
  TSourceTextEncoding encoding = TSourceTextEncoding::code_page;
  std::uint16_t code_page = 0;
  std::string Encode(WideView text) const;
};

// Within a stretch of encoded bytes, every blank outside markup tags ("<"
// opens, ">" closes) becomes the joiner (one unit in the encoding). Answers
// the number of blanks joined; false-like 0 when none. joiner must encode
// to exactly one unit (checked by the caller).
std::int32_t JoinBlanksInStretch(std::string& stretch, const TEncodedText& encoding, const std::string& joiner);

// One run of modifications: which texts were backed up, and where the
// record is kept.
class TSourceTextEditor {
 public:
  explicit TSourceTextEditor(std::filesystem::path record_file = DefaultRecordFile());
  static std::filesystem::path DefaultRecordFile();

  // Copies the text to name + ".original" once per run; true when such a
  // copy exists afterwards (made now or kept from before).
  bool BackupSourceTextOnce(const std::filesystem::path& file);
  // Checks a text before an edit (see the file comment); the encoding of a
  // good one goes to encoding.
  bool CheckedHit(const std::filesystem::path& file, std::int64_t expected_size, std::int64_t byte_position,
                  WideView hit, std::uint16_t code_page, TEncodedText& encoding) const;
  // Inserts the tag form of text at the byte position; answers the bytes
  // inserted (0 on failure, text unchanged).
  std::int64_t InsertTag(const std::filesystem::path& file, WideString& text, std::int64_t byte_position,
                         const TEncodedText& encoding);
  // Joins the blanks of the hit's bytes; answers whether any was joined.
  bool JoinHit(const std::filesystem::path& file, std::int64_t byte_position, std::int64_t hit_bytes,
               const TEncodedText& encoding, char16_t joiner);
  // Appends a record line and answers the modification's tag (tag form).
  WideString AddModificationRecord(WideView set_or_search_word, WideView file_name, WideView initials, WideView stamp,
                                   WideView marker, std::int64_t position, TModifySourceTexts action);

 private:
  std::filesystem::path record_file_;
  std::set<std::filesystem::path> backed_up_;
};

}  // namespace cv7
