/*
 * Turns the raw bytes of a word-list file into UTF-16 and cuts that text into lines, trimmed
 * items, lemma heads with their forms, and match patterns. DecodedListText settles the encoding
 * first; TListLineScanner then walks the decoded text, and trimming has to come before the comment
 * test, which looks only at the first characters. The views handed out point into the caller's
 * text, so that text must outlive the lines, heads, forms and pattern cores taken from it.
 */
#include "suite/lemmatiser/lemma_list_text.h"

#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/unicode.h"

namespace cv7 {

namespace {

WideString Utf16FromBytes(std::string_view bytes, bool big_endian) {
  const std::size_t units = bytes.size() / 2;  // an odd last byte is ignored
  WideString out(units, u'\0');
  // Reading through unsigned char keeps bytes above 0x7F from turning negative before the shift.
  // The bytes 41 00 give 0x0041 little-endian and 0x4100 big-endian.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < units; ++i) {
    const unsigned a = p[2 * i], b = p[2 * i + 1];
    out[i] = static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  }
  return out;
}

bool IsTrimmable(char16_t c) { return c == 0xFEFF || (CharType1(c) & (C1_SPACE | C1_BLANK)) != 0; }

}  // namespace

WideString DecodedListText(std::string_view bytes, std::uint16_t code_page, TListTextEncoding* found) {
  TListTextEncoding encoding;
  WideString text;
  // Signatures are tested before IsValidUtf8, because EF BB BF is itself well-formed UTF-8 and
  // would otherwise stay in the text as a leading U+FEFF.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    encoding = TListTextEncoding::Utf8WithSignature;
    text = Utf8ToUtf16(bytes.substr(3));
  } else if (bytes.starts_with("\xFF\xFE")) {
    encoding = TListTextEncoding::Utf16LE;
    text = Utf16FromBytes(bytes.substr(2), false);
  } else if (bytes.starts_with("\xFE\xFF")) {
    encoding = TListTextEncoding::Utf16BE;
    text = Utf16FromBytes(bytes.substr(2), true);
  } else if (IsValidUtf8(bytes)) {
    encoding = TListTextEncoding::Utf8;
    text = Utf8ToUtf16(bytes);
  } else {
    encoding = TListTextEncoding::CodePage;
    text = CodePageToWide(code_page, bytes);
  }
  if (found) *found = encoding;
  return text;
}

bool TListLineScanner::Next(WideView& line) {
  if (pos_ >= text_.size()) return false;
  std::size_t end = pos_;
  while (end < text_.size() && text_[end] != u'\n' && text_[end] != u'\r') ++end;
  line = text_.substr(pos_, end - pos_);
  pos_ = end;
  if (pos_ < text_.size()) {
    // CR LF is stepped over as one break, so "a\r\nb" gives two lines and not three with an empty
    // one between.
    if (text_[pos_] == u'\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\n') ++pos_;
    ++pos_;
  }
  return true;
}

std::int32_t CountListLines(WideView text) {
  std::int64_t n = 0;
  TListLineScanner scanner(text);
  WideView line;
  while (scanner.Next(line)) ++n;
  return n > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(n);
}

WideView TrimmedListText(WideView text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsTrimmable(text[b])) ++b;
  while (e > b && IsTrimmable(text[e - 1])) --e;
  return text.substr(b, e - b);
}

bool IsListComment(WideView trimmed_line) {
  return trimmed_line.empty() || trimmed_line.front() == u';' || trimmed_line.starts_with(u"//");
}

bool HasListAffixes(WideView word) {
  const std::size_t open = word.find(u'<');
  return open != WideView::npos && word.find(u'>', open + 1) != WideView::npos;
}

bool ParsedLemmaLine(WideView line, WideView& head, std::vector<WideView>& forms) {
  forms.clear();
  const std::size_t arrow = line.find(u"->");
  if (arrow == WideView::npos) return false;
  head = TrimmedListText(line.substr(0, arrow));
  if (head.empty()) return false;
  WideView rest = line.substr(arrow + 2);
  while (true) {
    // When no comma is left, comma is npos and substr takes the whole remainder, so "a,,b" gives
    // the forms a and b.
    const std::size_t comma = rest.find(u',');
    const WideView piece = TrimmedListText(rest.substr(0, comma));
    if (!piece.empty()) forms.push_back(piece);
    if (comma == WideView::npos) break;
    rest = rest.substr(comma + 1);
  }
  return !forms.empty();
}

TMatchPattern ClassifiedMatchItem(WideView item) {
  TMatchPattern p;
  // The '#' test comes before the star tests, so "#*" is a Number. Its core keeps the whole item,
  // which MatchesPattern does not read for that kind.
  if (item.starts_with(u'#')) {
    p.kind = TMatchPatternKind::Number;
    p.core = item;
    return p;
  }
  const bool open_start = item.starts_with(u'*');
  WideView core = open_start ? item.substr(1) : item;
  const bool open_end = core.ends_with(u'*');
  if (open_end) core.remove_suffix(1);
  // For "*" the only star is already gone, so core is empty and open_end is false; open_start
  // alone then makes it Everything. An empty item has no star and stays Exact.
  p.core = core;
  if (core.empty() && (open_start || open_end))
    p.kind = TMatchPatternKind::Everything;
  else if (open_start && open_end)
    p.kind = TMatchPatternKind::Infix;
  else if (open_start)
    p.kind = TMatchPatternKind::Suffix;
  else if (open_end)
    p.kind = TMatchPatternKind::Prefix;
  else
    p.kind = TMatchPatternKind::Exact;
  return p;
}

bool MatchesPattern(const TMatchPattern& pattern, WideView word) {
  switch (pattern.kind) {
    case TMatchPatternKind::Exact:
      return word == pattern.core;
    case TMatchPatternKind::Prefix:
      return word.starts_with(pattern.core);
    case TMatchPatternKind::Suffix:
      return word.ends_with(pattern.core);
    case TMatchPatternKind::Infix:
      return word.find(pattern.core) != WideView::npos;
    case TMatchPatternKind::Number:
      for (char16_t c : word)
        if (c == u'#' || (CharType1(c) & C1_DIGIT) != 0) return true;
      return false;
    case TMatchPatternKind::Everything:
      return true;
  }
  return false;
}

}  // namespace cv7
