// The text side of stop, lemma and match list files: finding the encoding,
// cutting the text into lines and reading one line of each list kind.
//
// A list file is plain text. Its encoding is found from its first bytes:
//   EF BB BF   UTF-8 with signature (the signature is dropped)
//   FF FE      UTF-16 little-endian
//   FE FF      UTF-16 big-endian
//   otherwise  UTF-8 when every byte sequence is well-formed UTF-8, else the
//              given single-byte or multi-byte code page (0: the system
//              code page).
// Lines end at LF, CR LF or a lone CR. Each line is trimmed of white space
// at both ends; empty lines and lines whose first character is ';' or whose
// first two characters are "//" are comments and carry no item.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

enum class TListTextEncoding : Byte { Utf8, Utf8WithSignature, Utf16LE, Utf16BE, CodePage };

// The text of a list file as UTF-16. In UTF-16 files an odd last byte
// (half a code unit) is ignored. Ill-formed UTF-8 cannot reach the UTF-8
// path (such files are read in the code page); unpaired UTF-16 surrogates
// are kept as they are.
WideString DecodedListText(std::string_view bytes, std::uint16_t code_page,
                           TListTextEncoding* found = nullptr);

// Walks the lines of a decoded text without copying them.
class TListLineScanner {
 public:
  explicit TListLineScanner(WideView text) : text_(text) {}
  // The next line (without its line break); false at the end of the text.
  // A text that ends with a line break has no empty line after it.
  bool Next(WideView& line);

 private:
  WideView text_;
  std::size_t pos_ = 0;
};

// The number of lines TListLineScanner gives for the text.
std::int32_t CountListLines(WideView text);

// The line without white space (and stray U+FEFF) at either end.
WideView TrimmedListText(WideView text);
// True for a trimmed line that carries no item: empty, ";..." or "//...".
bool IsListComment(WideView trimmed_line);

// A word carries affixes when it holds a tag: a '<' with a '>' after it.
bool HasListAffixes(WideView word);

// One lemma line "HEAD -> form1, form2, ...": the head is the trimmed text
// before the first "->", the forms the trimmed pieces between commas after
// it; empty pieces are passed over. A line without "->", with an empty head
// or without any form is malformed (false).
bool ParsedLemmaLine(WideView line, WideView& head, std::vector<WideView>& forms);

// What a match-list item stands for.
enum class TMatchPatternKind : Byte {
  Exact,       // "word": the word itself
  Prefix,      // "un*": words beginning with "un"
  Suffix,      // "*ing": words ending with "ing"
  Infix,       // "*an*": words holding "an"
  Number,      // "#...": words holding a digit, and the number mark "#"
  Everything,  // "*" or "**": every word
};
struct TMatchPattern {
  TMatchPatternKind kind = TMatchPatternKind::Exact;
  WideView core;  // the item without its leading and trailing '*'
};
TMatchPattern ClassifiedMatchItem(WideView item);
bool MatchesPattern(const TMatchPattern& pattern, WideView word);

}  // namespace cv7
