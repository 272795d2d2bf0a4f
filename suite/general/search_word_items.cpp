/*
 * Turns typed search words into compiled patterns and keeps them as an editable set with hit
 * counts, file loading and a binary stream form. Text is cut into alternatives, then each
 * alternative into its context part, its words and their elements, folded by the rules of the
 * set's language. A set keeps the text of an item beside its pattern, so a change of locale can
 * parse the text again. Steps that parse work on local copies and move them in once everything has
 * parsed; generation_ then goes up, which shows an index built earlier to be out of date.
 */
#include "suite/general/search_word_items.h"

#include <algorithm>

#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "platform/unicode.h"
#include "suite/general/useful_classes.h"

namespace cv7 {

// --- syntax -------------------------------------------------------------------------------------

TSearchSyntax TSearchSyntax::FromArray(const std::array<char16_t, 6>& chars) {
  TSearchSyntax s;
  char16_t* fields[6] = {&s.any_run, &s.one_char, &s.any_word, &s.alternative, &s.number, &s.literal};
  // A zero leaves the default character of that role in place, so a caller can override some roles
  // and not others.
  for (int i = 0; i < 6; ++i)
    if (chars[i] != 0) *fields[i] = chars[i];
  return s;
}

// The order must stay that of the fields array in FromArray: the stream form writes this array and
// rebuilds the syntax from it.
std::array<char16_t, 6> TSearchSyntax::AsArray() const {
  return {any_run, one_char, any_word, alternative, number, literal};
}

TSearchCaseFold::TSearchCaseFold(LCID lcid) {
  const std::uint16_t language = PrimaryLanguageOf(ResolveLCID(lcid));
  turkic_ = language == 0x1F || language == 0x2C;  // Turkish, Azeri
  for (char16_t c = 0; c < 128; ++c) ascii_[c] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (turkic_) ascii_[u'I'] = u'\u0131';
}

char16_t TSearchCaseFold::FoldWide(char16_t c) const {
  if (turkic_ && c == u'\u0130') return u'i';
  // Half of a surrogate pair has no case of its own, so it passes through unchanged.
  if (IsSurrogate(c)) return c;
  return LowerCaseChar(c);
}

// --- parsing ------------------------------------------------------------------------------------

namespace {

// Derived from the parsed pattern each time, also when a set is read from a stream, so the flags
// cannot disagree with the text.
std::uint8_t FormatFlagsOf(const TSearchPattern& p) {
  return static_cast<std::uint8_t>((p.has_wildcards ? kSWFlagWildcards : 0) | (p.has_tags ? kSWFlagTags : 0) |
                                   (p.own_context.empty() ? 0 : kSWFlagOwnContext));
}

bool IsWhite(char16_t c) { return c <= u' ' || c == u'\u00A0' || c == u'\u2028' || c == u'\u2029'; }

// Parses the elements from text[i] up to end into out; a tag (from "<" to
// ">") goes to tag. False on a lone literal character or an open tag.
bool ParseWordElements(WideView text, const TSearchSyntax& s, const TSearchCaseFold& fold, TWordPattern& w,
                       bool& wildcards) {
  bool in_tag = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // Chosen before this character can open or close a tag, which is why the two bracket branches
    // below push to w.tag by name.
    std::vector<TPatternElem>& target = in_tag ? w.tag : w.word;
    // Tested before every other role, so an escaped character is matched as itself, whatever it
    // would mean otherwise. It is still folded, and at the end of the word there is nothing to
    // escape, which fails the parse.
    if (c == s.literal) {
      if (i + 1 >= text.size()) return false;
      target.push_back({TPatternElemKind::Char, fold.Fold(text[++i])});
      continue;
    }
    if (c == kSearchTagOpen && !in_tag) {
      if (w.has_tag) return false;  // one tag per word
      in_tag = true;
      w.has_tag = true;
      w.tag.push_back({TPatternElemKind::Char, c});
      continue;
    }
    // A closing bracket outside a tag, like a second opening one inside a tag, misses these
    // branches and ends up as an ordinary character.
    if (c == kSearchTagClose && in_tag) {
      in_tag = false;
      w.tag.push_back({TPatternElemKind::Char, c});
      continue;
    }
    if (c == s.any_word) return false;  // stands alone only
    if (c == s.any_run) {
      target.push_back({TPatternElemKind::AnyRun, 0});
      wildcards = true;
    } else if (c == s.one_char) {
      target.push_back({TPatternElemKind::OneChar, 0});
      wildcards = true;
    } else if (c == s.number) {
      target.push_back({TPatternElemKind::Digits, 0});
      wildcards = true;
    } else {
      target.push_back({TPatternElemKind::Char, fold.Fold(c)});
    }
  }
  return !in_tag;
}

// The words of a phrase: split at white space outside tags.
bool SplitPhraseWords(WideView text, const TSearchSyntax& s, std::vector<WideView>& out) {
  // The words put in out are views into text, so they hold only while the caller's text stays in
  // place.
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsWhite(text[i])) ++i;
    if (i >= text.size()) break;
    const std::size_t start = i;
    bool in_tag = false;
    for (; i < text.size(); ++i) {
      const char16_t c = text[i];
      // Steps over the escaped character as well, so an escaped blank does not end the word and an
      // escaped bracket does not open a tag.
      if (c == s.literal) {
        ++i;
        continue;
      }
      // White space inside a tag belongs to it: `<chapter *>` stays one word.
      if (c == kSearchTagOpen) in_tag = true;
      if (c == kSearchTagClose) in_tag = false;
      if (!in_tag && IsWhite(c)) break;
    }
    // A literal character at the very end moves i one past the size (text of 3, literal at 2: i
    // becomes 4), hence the min. ParseWordElements then refuses the word.
    out.push_back(text.substr(start, std::min(i, text.size()) - start));
  }
  return !out.empty();
}

}  // namespace

bool SplitSearchAlternatives(WideView text, const TSearchSyntax& s, std::vector<WideString>& out) {
  std::vector<WideString> pieces;
  // A flag in spite of its name: a repeated opening bracket leaves it at 1. Only context_depth
  // counts, and nesting beyond one level is refused.
  int tag_depth = 0;
  int context_depth = 0;
  std::size_t start = 0;
  // Cuts the piece from start up to end and steps over the separator. With / as the alternative
  // character, cat/dog closes at 3 and at 7, giving cat and dog. Literal characters stay in the
  // pieces because ParseSearchPattern has to see them again.
  auto close_piece = [&](std::size_t end) {
    pieces.emplace_back(TrimView(text.substr(start, end - start)));
    start = end + 1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == s.literal) {
      ++i;
      continue;
    }
    if (c == kSearchTagOpen) tag_depth = 1;
    if (c == kSearchTagClose) tag_depth = 0;
    if (c == kOwnContextOpen) ++context_depth;
    if (c == kOwnContextClose) --context_depth;
    if (context_depth < 0 || context_depth > 1) return false;
    if (c == s.alternative && tag_depth == 0 && context_depth == 0) close_piece(i);
  }
  if (tag_depth != 0 || context_depth != 0) return false;
  close_piece(text.size());
  // One empty or overlong piece refuses the whole text, so a doubled or trailing separator fails,
  // and so does empty text, which yields a single empty piece.
  for (const WideString& p : pieces)
    if (p.empty() || p.size() > kMaxSearchWordLength) return false;
  out = std::move(pieces);
  return true;
}

bool ParseSearchPattern(WideView text, const TSearchSyntax& s, const TSearchCaseFold& fold, TSearchPattern& out) {
  TSearchPattern p;
  WideView main = TrimView(text);
  // A context part closes the item: "word {one, two}".
  const bool escaped_close = main.size() >= 2 && main[main.size() - 2] == s.literal;
  // The context part is looked for only when the item ends in an unescaped closing brace;
  // otherwise braces are left to the word parser.
  if (!main.empty() && main.back() == kOwnContextClose && !escaped_close) {
    std::size_t open = WideView::npos;
    for (std::size_t i = 0; i < main.size(); ++i) {
      if (main[i] == s.literal) {
        ++i;
        continue;
      }
      if (main[i] == kOwnContextOpen) {
        open = i;
        break;
      }
    }
    if (open == WideView::npos) return false;
    // Leaves out both braces. In "word {one, two}" the size is 15 and open is 5, so 8 characters
    // from 6 on remain: "one, two".
    WideView inside = main.substr(open + 1, main.size() - open - 2);
    main = TrimView(main.substr(0, open));
    std::size_t from = 0;
    // Runs one step past the last character so that the final part is closed without a separator
    // after it.
    for (std::size_t i = 0; i <= inside.size(); ++i) {
      if (i < inside.size() && inside[i] == s.literal) {
        ++i;
        continue;
      }
      if (i == inside.size() || inside[i] == kOwnContextSeparator) {
        WideView one = TrimView(inside.substr(from, i - from));
        TSearchPattern check;
        // Each part must be a valid pattern without a context part of its own. The pattern is
        // parsed just for this test; what is kept is the trimmed text.
        if (one.empty() || !ParseSearchPattern(one, s, fold, check) || !check.own_context.empty()) return false;
        p.own_context.emplace_back(one);
        from = i + 1;
      }
    }
  }
  std::vector<WideView> words;
  if (main.empty() || !SplitPhraseWords(main, s, words)) return false;
  bool some_fixed_word = false;
  for (WideView wv : words) {
    TWordPattern w;
    // The any-word character is accepted as a word by itself, but not as the whole phrase; inside
    // a longer word ParseWordElements rejects it unless escaped.
    if (wv.size() == 1 && wv[0] == s.any_word) {
      if (words.size() == 1) return false;
      w.any_word = true;
      p.has_wildcards = true;
      p.words.push_back(std::move(w));
      continue;
    }
    if (!ParseWordElements(wv, s, fold, w, p.has_wildcards)) return false;
    // A tag alone is a valid word: its word elements are empty but has_tag is set.
    if (w.word.empty() && !w.has_tag) return false;
    for (const TPatternElem& e : w.word) {
      if (e.kind != TPatternElemKind::Char) w.plain = false;
      if (e.kind == TPatternElemKind::Char) w.folded.push_back(e.c);
    }
    // The folded text stands for the word only if every element is a fixed character. With * as
    // the any-run character, cat* collects "cat" above and must drop it here, or it would pass for
    // the plain word cat.
    if (!w.plain) w.folded.clear();
    p.has_tags = p.has_tags || w.has_tag;
    some_fixed_word = true;
    p.words.push_back(std::move(w));
  }
  // A phrase made up of any-word characters alone has nothing fixed to search for.
  if (!some_fixed_word) return false;
  // Assigned last, so a failed parse leaves the caller's pattern untouched.
  out = std::move(p);
  return true;
}

bool ContainsPairedTagMarkup(WideView text, const std::array<char16_t, 12>& tag_chars) {
  // Starters are in places 0 to 5 and the ender of each six places on; a pair with a zero on
  // either side is unused.
  for (std::size_t pair = 0; pair < 6; ++pair) {
    const char16_t starter = tag_chars[pair];
    const char16_t ender = tag_chars[pair + 6];
    if (starter == 0 || ender == 0) continue;
    // Trying the first starter is enough: an ender behind a later starter is also behind the
    // first. The search resumes at open + 1, so a pair with the same character on both sides needs
    // two of them.
    const std::size_t open = text.find(starter);
    if (open != WideView::npos && text.find(ender, open + 1) != WideView::npos) return true;
  }
  return false;
}

// --- the sets -----------------------------------------------------------------------------------

TBaseSearchItems::TBaseSearchItems(Byte kind, const std::array<char16_t, 6>& syntax_chars, LCID lcid)
    : kind_(kind), syntax_(TSearchSyntax::FromArray(syntax_chars)), lcid_(lcid), fold_(lcid) {}

TBaseSearchItems::~TBaseSearchItems() = default;

TBaseSearchItems::TItem& TBaseSearchItems::At(std::int32_t index) {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

const TBaseSearchItems::TItem& TBaseSearchItems::At(std::int32_t index) const {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

const TSearch_word_format_rec& TBaseSearchItems::GetSWR(std::int32_t index) const { return At(index).rec; }
const TSearchPattern& TBaseSearchItems::GetPattern(std::int32_t index) const { return At(index).pattern; }

void TBaseSearchItems::SetLocale(LCID lcid) {
  if (lcid == lcid_) return;
  const TSearchCaseFold fold(lcid);
  // Every text is parsed with the new folding before anything is replaced, so patterns of two
  // locales never mix in one set.
  std::vector<TSearchPattern> refolded(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (!ParseSearchPattern(items_[i].rec.text, syntax_, fold, refolded[i])) return;  // cannot happen
  lcid_ = lcid;
  fold_ = fold;
  for (std::size_t i = 0; i < items_.size(); ++i) items_[i].pattern = std::move(refolded[i]);
  ++generation_;
}

bool TBaseSearchItems::ParsedItems(WideView text, std::int32_t hits_wanted, std::vector<TItem>& out) const {
  // Items are appended to out as they parse, and a failure can leave earlier alternatives there.
  // Callers therefore pass a local vector and discard it on false.
  std::vector<WideString> alternatives;
  if (!SplitSearchAlternatives(text, syntax_, alternatives)) return false;
  for (WideString& a : alternatives) {
    TItem item;
    if (!ParseSearchPattern(a, syntax_, fold_, item.pattern)) return false;
    item.rec.text = std::move(a);
    // A negative limit becomes 0, which LimitReached takes as no limit.
    item.rec.hits_wanted = std::max<std::int32_t>(0, hits_wanted);
    // Counted from the parsed words, not from the blanks typed: "cup  of tea" gives 2, and blanks
    // inside a tag do not count.
    item.rec.spaces_in_sw = static_cast<std::int32_t>(item.pattern.words.size()) - 1;
    item.rec.flags = FormatFlagsOf(item.pattern);
    out.push_back(std::move(item));
  }
  return true;
}

bool TBaseSearchItems::PutSWR(std::int32_t index, const TSearch_word_format_rec& rec) {
  TItem& item = At(index);
  // Text is parsed again only if it changed, and it must give exactly one item, so text with
  // alternatives is refused and the old item stays. The caller's spaces_in_sw and flags are
  // ignored, as both follow from the text.
  if (rec.text != item.rec.text) {
    std::vector<TItem> parsed;
    if (!ParsedItems(rec.text, rec.hits_wanted, parsed) || parsed.size() != 1) return false;
    item.pattern = std::move(parsed[0].pattern);
    item.rec.text = rec.text;
    item.rec.spaces_in_sw = parsed[0].rec.spaces_in_sw;
    item.rec.flags = parsed[0].rec.flags;
  }
  item.rec.hits_wanted = std::max<std::int32_t>(0, rec.hits_wanted);
  item.rec.hits_found = rec.hits_found;
  ++generation_;
  item.rec.number = rec.number;
  return true;
}

bool TBaseSearchItems::AddedSearchWords(WideView text, std::int32_t hits_wanted) {
  std::vector<TItem> parsed;
  // All or nothing: one bad alternative keeps the others out of the set too.
  if (!ParsedItems(text, hits_wanted, parsed) || parsed.empty()) return false;
  for (TItem& item : parsed) items_.push_back(std::move(item));
  ++generation_;
  return true;
}

void TBaseSearchItems::Clear() {
  items_.clear();
  ++generation_;
}

bool TBaseSearchItems::LoadFromFile(const std::filesystem::path& name, std::int32_t n) {
  std::error_code ec;
  // The error_code form makes a failed file query answer false instead of throwing.
  if (!std::filesystem::is_regular_file(name, ec)) return false;
  TMemoryStream bytes_stream;
  if (!bytes_stream.LoadFromFile(name, kMaxSearchWordFileBytes)) return false;
  const std::vector<std::uint8_t>& b = bytes_stream.Bytes();
  WideString text;
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    // The two mark bytes are left out and an odd last byte is dropped: 7 bytes give (7 - 2) / 2 =
    // 2 units. The bytes are combined by hand, so the result does not depend on the machine's byte
    // order.
    text.resize((b.size() - 2) / 2);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(b[2 + 2 * i] | (b[3 + 2 * i] << 8));
  } else if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    text.resize((b.size() - 2) / 2);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>((b[2 + 2 * i] << 8) | b[3 + 2 * i]);
  } else {
    std::string_view bytes(reinterpret_cast<const char*>(b.data()), b.size());
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // Without a UTF-16 mark, the bytes count as UTF-8 if they are valid as such; otherwise they
    // are converted through code page 0.
    text = IsValidUtf8(bytes) ? Utf8ToUtf16(bytes) : CodePageToWide(0, bytes);
  }
  std::vector<TItem> parsed;
  for (const WideString& line : SplitLines(text)) {
    if (TrimView(line).empty()) continue;
    // Each line may hold several alternatives, and each item gets the limit n. A single bad line
    // refuses the file, with the set still unchanged because parsed is local.
    if (!ParsedItems(line, n, parsed)) return false;
  }
  if (parsed.empty()) return false;
  for (TItem& item : parsed) items_.push_back(std::move(item));
  ++generation_;
  return true;
}

void TBaseSearchItems::ClearHits() {
  // Hit counts play no part in the patterns, so generation_ stays as it is here and in SetHits.
  for (TItem& item : items_) item.rec.hits_found = 0;
}

void TBaseSearchItems::SetHits(const std::vector<std::int32_t>& hits) {
  // Items beyond the end of hits get 0, and surplus counts are ignored.
  for (std::size_t i = 0; i < items_.size(); ++i) items_[i].rec.hits_found = i < hits.size() ? hits[i] : 0;
}

bool TBaseSearchItems::NoteStoredHit(std::int32_t index) {
  // Counts first and tests afterwards: with hits_wanted 3, the third stored hit is the one that
  // answers true.
  ++At(index).rec.hits_found;
  return LimitReached(index);
}

bool TBaseSearchItems::LimitReached(std::int32_t index) const {
  const TSearch_word_format_rec& r = At(index).rec;
  return r.hits_wanted > 0 && r.hits_found >= r.hits_wanted;
}

WideString TBaseSearchItems::AllWordsAsText() const {
  WideString out;
  for (const TItem& item : items_) {
    // The same character separates alternatives on input, so the joined text has the form
    // AddedSearchWords takes.
    if (!out.empty()) out.push_back(syntax_.alternative);
    out += item.rec.text;
  }
  return out;
}

bool TBaseSearchItems::AnyWithTags() const {
  return std::any_of(items_.begin(), items_.end(), [](const TItem& i) { return i.pattern.has_tags; });
}

// --- stream form --------------------------------------------------------------------------------

void TBaseSearchItems::SaveToStream(TStream& stream) const {
  // The order and widths written here must match ReadFromStream field by field; a change on one
  // side needs the same on the other, and in kHeaderBytes.
  stream.WriteInt32(kSearchItemsStreamVersion);
  for (char16_t c : syntax_.AsArray()) stream.WriteValue<std::uint16_t>(c);
  stream.WriteValue<std::uint32_t>(lcid_);
  stream.WriteByte(kind_);
  stream.WriteByte(AllRequired ? 1 : 0);
  stream.WriteByte(ExactPosition ? 1 : 0);
  // Fills the kind and the two options up to four bytes; the reader skips it.
  stream.WriteByte(0);
  stream.WriteInt32(RestrictTo);
  stream.WriteInt32(Count());
  for (const TItem& item : items_) {
    // Zeroed first, so bytes of the block that no field covers are written as 0.
    std::array<std::uint8_t, TSearch_word_format_rec::kSize> block{};
    auto put32 = [&block](std::size_t at, std::int32_t v) {
      // Lowest byte first: 0x12345678 becomes 78 56 34 12. The cast to unsigned makes the shift of
      // a negative value well defined.
      for (int k = 0; k < 4; ++k) block[at + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
    };
    // Counted in UTF-16 units, not bytes; the text itself follows the fixed block.
    put32(TSearch_word_format_rec::kTextLengthOffset, static_cast<std::int32_t>(item.rec.text.size()));
    put32(TSearch_word_format_rec::kHitsWantedOffset, item.rec.hits_wanted);
    put32(TSearch_word_format_rec::kHitsFoundOffset, item.rec.hits_found);
    put32(TSearch_word_format_rec::kSpacesOffset, item.rec.spaces_in_sw);
    block[TSearch_word_format_rec::kFlagsOffset] = item.rec.flags;
    put32(TSearch_word_format_rec::kNumberOffset, item.rec.number);
    stream.WriteBytes(block);
    for (char16_t c : item.rec.text) stream.WriteValue<std::uint16_t>(c);
  }
}

bool TBaseSearchItems::ReadFromStream(TStream& stream) {
  // Version 4, six syntax characters 12, locale 4, four single bytes 4, RestrictTo 4 and count 4,
  // together 32 bytes.
  constexpr std::int64_t kHeaderBytes = 4 + 12 + 4 + 4 + 4 + 4;
  if (!stream.CountFits(1, kHeaderBytes)) return false;
  if (stream.ReadInt32() != kSearchItemsStreamVersion) return false;
  std::array<char16_t, 6> chars{};
  for (char16_t& c : chars) c = stream.ReadValue<std::uint16_t>();
  const LCID lcid = stream.ReadValue<std::uint32_t>();
  const Byte kind = stream.ReadByte();
  const bool all_required = stream.ReadByte() != 0;
  const bool exact = stream.ReadByte() != 0;
  stream.ReadByte();
  const std::int32_t restrict_to = stream.ReadInt32();
  const std::int32_t count = stream.ReadInt32();
  // The stream must hold the same kind of set as this one. The count is checked against the stream
  // before the loop relies on it.
  if (kind != kind_ || count < 0 || !stream.CountFits(count, TSearch_word_format_rec::kSize)) return false;
  // FromArray would silently put a default in place of a zero, and the texts would then be parsed
  // with a syntax they were not written in.
  for (char16_t c : chars)
    if (c == 0) return false;
  const TSearchSyntax syntax = TSearchSyntax::FromArray(chars);
  const TSearchCaseFold fold(lcid);
  std::vector<TItem> read;
  for (std::int32_t i = 0; i < count; ++i) {
    std::array<std::uint8_t, TSearch_word_format_rec::kSize> block{};
    if (!stream.TryReadBuffer(block.data(), static_cast<std::int64_t>(block.size()))) return false;
    auto get32 = [&block](std::size_t at) {
      std::uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(block[at + k]) << (8 * k);
      return static_cast<std::int32_t>(v);
    };
    const std::int32_t len = get32(TSearch_word_format_rec::kTextLengthOffset);
    // Checked before the resize, so a damaged length cannot ask for more text than the limit
    // allows.
    if (len <= 0 || static_cast<std::size_t>(len) > kMaxSearchWordLength || !stream.CountFits(len, 2)) return false;
    TItem item;
    item.rec.text.resize(static_cast<std::size_t>(len));
    for (char16_t& c : item.rec.text) c = stream.ReadValue<std::uint16_t>();
    std::vector<WideString> one;
    // The text must be exactly one alternative and already trimmed: splitting trims, so a text
    // with blanks around it differs from one[0] and is refused.
    if (!SplitSearchAlternatives(item.rec.text, syntax, one) || one.size() != 1 || one[0] != item.rec.text ||
        !ParseSearchPattern(item.rec.text, syntax, fold, item.pattern))
      return false;
    item.rec.hits_wanted = std::max<std::int32_t>(0, get32(TSearch_word_format_rec::kHitsWantedOffset));
    item.rec.hits_found = get32(TSearch_word_format_rec::kHitsFoundOffset);
    // Spaces and flags are worked out again from the pattern; the values in the block are not
    // read.
    item.rec.spaces_in_sw = static_cast<std::int32_t>(item.pattern.words.size()) - 1;
    item.rec.flags = FormatFlagsOf(item.pattern);
    item.rec.number = get32(TSearch_word_format_rec::kNumberOffset);
    read.push_back(std::move(item));
  }
  // Reached only when every item has parsed; an earlier return leaves the set as it was, though
  // the stream has moved on. Syntax, locale and folding change together with the items because the
  // patterns were built with them.
  syntax_ = syntax;
  lcid_ = lcid;
  fold_ = fold;
  AllRequired = all_required;
  ExactPosition = exact;
  RestrictTo = restrict_to;
  items_ = std::move(read);
  ++generation_;
  return true;
}

std::unique_ptr<TBaseSearchItems> NewSearchItems(Byte kind, const std::array<char16_t, 6>& syntax_chars, LCID lcid) {
  switch (kind) {
    case search_item_search_words:
      return std::make_unique<TSearchWordItems>(syntax_chars, lcid);
    case search_item_tag_context_words:
      return std::make_unique<TTagContextWordItems>(syntax_chars, lcid);
    case search_item_exclusion_words:
      return std::make_unique<TExclusionWordItems>(syntax_chars, lcid);
    case search_item_context_words:
      return std::make_unique<TContextWordItems>(syntax_chars, lcid);
    default:
      // Callers have to test for null, since an unknown kind gives no set.
      return nullptr;
  }
}

}  // namespace cv7
