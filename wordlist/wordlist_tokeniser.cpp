// The tokeniser of the word list (TWordlistTree::Processed_Buffer) and the
// word list's buffer processor.
#include <algorithm>
#include <array>

#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "suite/general/kind_scan.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "suite/settings/ravelbank.h"
#include "text_input/tag_handling_general.h"
#include "wordlist/wordlist_tree.h"

namespace cv7 {

// What a scan found from a position: a token, a marker, or a token ended
// by a marker. Positions are indexes of the buffer.
struct TWordlistToken {
  std::int32_t start = -1;  // the token's first character; -1: a marker alone
  std::int32_t end = 0;     // the character that ended the token (n when the buffer did)
  std::int32_t next = 0;    // where the next search begins: past the ender
  int code = 0;             // the marker found (alone or as the ender); 0 none
  std::int32_t blanked = 0;
  std::int32_t tag_chars = 0;
  std::int32_t first_blank = -1;
  bool number = false;         // a digit anywhere in the token
  bool punct_follows = false;  // the ender is punctuation
};

namespace {

constexpr Byte kWLStopListKind = 2;
constexpr char16_t kNumberWord[] = u"#";
// Which of the plain tokens found ahead (0: the next one to be counted)
// has its record asked for, and which a long word's key. Its table place
// was asked for when it was found, up to eight ahead; the key's place is
// known only once the record has come in.
constexpr std::uint32_t kRecordAhead = 8;
constexpr std::uint32_t kKeyAhead = 0;

// Kinds that can matter to the search for a token's start (anything else
// is passed over), and the kind pattern of a plain letter inside a token.
constexpr Word kStartBits = kWLKindMarkerBit | kWLKindTagBit | C1_DIGIT | C1_ALPHA;
constexpr Word kLetterBits = kWLKindMarkerBit | kWLKindTagBit | C1_DIGIT | C1_ALPHA | C1_DEFINED;
constexpr Word kPlainLetter = C1_ALPHA | C1_DEFINED;

inline bool IsTagKind(Word k) { return (k & kWLKindTagBit) != 0 && (k & kWLKindMarkerBit) == 0; }

// A character that ends a token of plain letters and leaves nothing for
// the general steps to do: no marker, blank or tag, and nothing a token may
// go on with.
inline bool EndsPlainly(Word k) {
  if ((k & (kWLKindMarkerBit | kWLKindTagBit)) != 0) return false;
  return (k & C1_DEFINED) == 0 || ((k & (C1_DIGIT | C1_ALPHA)) == 0 && k != C1_DEFINED);
}

// A character a token goes on with that counts in its word length and
// nothing else: a letter, a digit (which makes the token a number) or an
// allowed middle character.
inline bool GoesOnPlainly(Word k) {
  if ((k & (kWLKindMarkerBit | kWLKindTagBit)) != 0 || (k & C1_DEFINED) == 0) return false;
  return (k & (C1_DIGIT | C1_ALPHA)) != 0 || k == C1_DEFINED;
}

// Runs a token on from position j to the first character that cannot
// continue it (or to n), counting what it holds; answers that position.
// An ender that is a marker gives its code, punctuation sets punct_follows.
inline std::int32_t RunTokenOn(const Word* kinds, std::int32_t j, std::int32_t n, TWordlistToken& t) {
  for (; (j = SkipKinds(kinds, j, n, kLetterBits, kPlainLetter)) < n; ++j) {
    const Word k = kinds[j];
    if (k == kWLKindBlanked) {
      if (t.first_blank < 0) t.first_blank = j;
      ++t.blanked;
      continue;
    }
    if (IsTagKind(k)) {
      ++t.tag_chars;
      continue;
    }
    if ((k & C1_DEFINED) != 0) {
      if ((k & C1_DIGIT) != 0) {
        t.number = true;
        continue;
      }
      if ((k & C1_ALPHA) != 0 || k == C1_DEFINED) continue;
    }
    if ((k & kWLKindMarkerBit) != 0)
      t.code = k & kWLMarkerCodeMask;
    else if ((k & C1_PUNCT) != 0)
      t.punct_follows = true;
    break;
  }
  return j;
}

// The next token or marker from position i of a buffer of n characters,
// read from the kinds alone. False when the rest of the buffer holds
// neither.
inline bool ScanToken(const Word* kinds, std::int32_t i, std::int32_t n, TWordlistToken& t) {
  // A token starts at a letter, a digit or a tag character; blanked-out
  // characters, further marker characters and anything undefined or
  // neither letter nor digit are passed over.
  for (; (i = SkipKinds(kinds, i, n, kStartBits, 0)) < n; ++i) {
    const Word k = kinds[i];
    if (k == kWLKindBlanked || k == kWLKindMarkerFurther) continue;
    if ((k & kWLKindMarkerBit) != 0) {
      t.code = k & kWLMarkerCodeMask;
      break;
    }
    if ((k & kWLKindTagBit) != 0) {
      t.start = i;
      t.tag_chars = 1;
      break;
    }
    if ((k & C1_DEFINED) == 0) continue;
    if ((k & C1_DIGIT) != 0) {
      t.start = i;
      t.number = true;
      break;
    }
    if ((k & C1_ALPHA) != 0) {
      t.start = i;
      break;
    }
  }
  if (i >= n) return false;
  t.end = i;
  if (t.start >= 0) {
    t.end = RunTokenOn(kinds, i + 1, n, t);
    i = t.end;
  }
  t.next = i + 1;
  return true;
}

// Where a token's tag and word lie: a "<" at the token's first character
// starts a tag that a later ">" closes (the word follows it); a "<" further
// on ends the search with a tag of one character there.
struct TTagSplit {
  std::int32_t word_start = 0;
  std::int32_t tag_pos = -1;  // -1: no tag
  std::int32_t tag_len = 0;
  bool closed = false;         // the tag at the start was closed by ">"
  bool later_bracket = false;  // a "<" after the first character
};

template <typename CharT>
TTagSplit SplitOffTag(const CharT* buf, std::int32_t start, std::int32_t end, std::int32_t tag_chars,
                      std::int32_t word_length, std::int32_t text_end) {
  TTagSplit s;
  s.word_start = start;
  if (tag_chars == 0) return s;
  const std::int32_t examined = std::min(tag_chars + word_length, end - start);
  std::int32_t count = 0;
  for (std::int32_t e = 0; e < examined; ++e) {
    const auto c = static_cast<char16_t>(buf[start + e]);
    ++count;
    if (c == u'<') {
      if (e == 0) {
        count = 1;
        s.tag_pos = start;
        continue;
      }
      s.later_bracket = true;
      s.tag_pos = start + e;
      count = 1;
      break;
    }
    if (c == u'>' && s.tag_pos == start) {
      s.closed = true;
      s.word_start = start + e + 1;
      break;
    }
  }
  if (s.tag_pos >= 0) s.tag_len = std::max(0, std::min(count, text_end - s.tag_pos));
  return s;
}

}  // namespace

void TWordlistTree::ApplyMarker(int code, bool& in_heading) {
  auto& wd = Clearables.wd_contagems;
  const std::int32_t n = wd[0];
  // Markers of this buffer, by code 14..21.
  auto found = [this](int c) { return Arr_OfTextMarkersFound[static_cast<std::size_t>(c - kMarkSentenceStart)]; };
  auto close_unit = [&](TTextUnit unit, bool add) {
    if (add) AddUnitLength(n - wd[unit], unit);
    wd[unit] = n;
  };
  switch (code) {
    case kMarkSentenceStart:
      // A start closes the previous unit only where the text marks no ends.
      if (found(kMarkSentenceEnd) == 0) {
        MyYieldProcess();
        close_unit(unit_sentence, !in_heading);
      }
      break;
    case kMarkSentenceEnd:
      MyYieldProcess();
      close_unit(unit_sentence, !in_heading);
      break;
    case kMarkParagraphStart:
      if (found(kMarkParagraphEnd) == 0) {
        MyYieldProcess();
        close_unit(unit_paragraph, true);
      }
      break;
    case kMarkParagraphEnd: close_unit(unit_paragraph, true); break;
    case kMarkHeadingStart:
      in_heading = true;
      if (found(kMarkHeadingEnd) == 0) {
        MyYieldProcess();
        close_unit(unit_heading, true);
      }
      break;
    case kMarkHeadingEnd:
      close_unit(unit_heading, true);
      in_heading = false;
      break;
    case kMarkSectionStart:
      if (found(kMarkSectionEnd) == 0) {
        MyYieldProcess();
        close_unit(unit_section, true);
      }
      break;
    case kMarkSectionEnd: close_unit(unit_section, true); break;
    default: break;
  }
}

template <typename CharT>
std::span<const char16_t> TWordlistTree::TreeUnits(const CharT* text, std::size_t len,
                                                   std::vector<char16_t>& scratch) {
  if constexpr (sizeof(CharT) == 2) {
    return {reinterpret_cast<const char16_t*>(text), len};
  } else if (using_Unicode == 1) {
    // A single-byte buffer reaching a UTF-16 tree: its words are converted.
    const WideString wide =
        CodePageToWide(static_cast<std::uint16_t>(temp_codepage),
                       std::string_view(reinterpret_cast<const char*>(text), len));
    scratch.assign(wide.begin(), wide.end());
    return {scratch.data(), scratch.size()};
  } else {
    scratch.resize(len);
    for (std::size_t i = 0; i < len; ++i) scratch[i] = static_cast<char16_t>(text[i]);
    return {scratch.data(), scratch.size()};
  }
}

bool TWordlistTree::Processed_Buffer(const void* buffer, const Word* kinds, std::int32_t length,
                                     std::int64_t chunk_byte_position, bool is_unicode, bool text_goes_on) {
  const bool has_text = buffer != nullptr && kinds != nullptr && length > 0;
  EnsureLookups();
  // An open token ends where it stands when its text ends without more of
  // it, or when a buffer of the other unit type follows (never within one
  // text).
  if (open_token_.open && (has_text ? open_token_.unicode != is_unicode : !text_goes_on)) CloseOpenToken();
  if (has_text) {
    if (is_unicode && using_Unicode != 1)
      ConvertToUnicode(true);
    else if (!is_unicode && using_Unicode < 0)
      SetUnicode(false);
    if (is_unicode)
      ProcessUnits(static_cast<const char16_t*>(buffer), kinds, length, chunk_byte_position, text_goes_on);
    else
      ProcessUnits(static_cast<const std::uint8_t*>(buffer), kinds, length, chunk_byte_position, text_goes_on);
  }
  fOverall_Stats.types = TypesCount();
  return true;
}

// --- the steps every counted token takes ---------------------------------------------------
// The plain path and the general one both go through these, so that the two
// cannot count a token differently; they are inline to keep the plain path
// as fast as a loop written out by hand.
#define CV7_ALWAYS_INLINE [[gnu::always_inline]] inline

CV7_ALWAYS_INLINE bool TWordlistTree::StartRunningWord() {
  if (panic_mode.load() >= 2) return false;
  ++*running_words_;
  return true;
}

CV7_ALWAYS_INLINE void TWordlistTree::TakeIntoTypeTokenChunk(std::int32_t basis) {
  if (++Clearables.token_counter == basis) CloseTypeTokenChunk();
}

CV7_ALWAYS_INLINE bool TWordlistTree::KeptAtMinimumLength(std::int32_t word_length, std::int32_t min_len,
                                                          bool word_of_text) {
  if (word_length < min_len) {
    if (word_of_text) --Clearables.wd_contagems[0];
    --*running_words_;
    return false;
  }
  if (word_length <= kMaxWordLengthCounted) ++ftemp_stats.word_lengths[static_cast<std::size_t>(word_length)];
  return true;
}

template <typename U>
CV7_ALWAYS_INLINE void TWordlistTree::CountWordInBuffer(const U* buf, std::size_t from, std::size_t len,
                                                        std::size_t buffer_length, std::int64_t byte_position) {
  const TWordKey key = KeyOfWordInBuffer(buf, from, len, buffer_length);
  CountKeyedWord(buf + from, len, key, byte_position);
}

template <typename U>
CV7_ALWAYS_INLINE TWordlistTree::TWordKey TWordlistTree::KeyOfWordInBuffer(const U* buf, std::size_t from,
                                                                           std::size_t len,
                                                                           std::size_t buffer_length) {
  // The hash is taken from the packing before the length joins it, so it
  // is the hash of the word's units however the word is keyed.
  TWordKey key;
  if constexpr (sizeof(U) == 1) {
    if (len - 1 < wordlist_hash::kPackedWordBytes) {
      key.packed = wordlist_hash::PackShortBytesInBuffer(buf, from, len, buffer_length);
      key.hash = wordlist_hash::FinalMix(wordlist_hash::HashShortBytes(key.packed, len));
      key.packed = wordlist_hash::WithLength(key.packed, len, true);
      return key;
    }
  } else {
    if (len - 1 < wordlist_hash::kPackedWordUnits) {
      key.packed = wordlist_hash::PackShortInBuffer(buf, from, len, buffer_length);
      key.hash = wordlist_hash::FinalMix(wordlist_hash::HashShort(key.packed, len));
      key.packed = wordlist_hash::WithLength(key.packed, len, false);
      return key;
    }
  }
  key.hash = HashWord(buf + from, len);
  return key;
}

template <typename U>
CV7_ALWAYS_INLINE void TWordlistTree::CountKeyedWord(const U* w, std::size_t len, const TWordKey& key,
                                                     std::int64_t byte_position) {
  if (len - 1 < wordlist_hash::kPackedUnitsOf<U>)
    CountShortWord(w, len, key.hash, key.packed, byte_position);
  else
    CountWord(w, len, key.hash, byte_position);
  MyYieldProcess();
}

// --- the general token ------------------------------------------------------------------------

struct TWordlistTree::TTokenRules {
  std::int32_t basis = 0;
  std::int32_t min_len = 0;
  std::int32_t max_len = 0;
  bool tagged_only = false;
  bool numbers_included = false;
  bool tag_is_word = false;
  bool exact_length = false;
  bool has_index = false;
  // The tree counts the buffer's units as they stand (UTF-16 buffers, and
  // single-byte buffers while the tree is single-byte).
  bool same_units = false;
  Byte tool = 0;
};

TWordlistTree::TTokenRules TWordlistTree::ReadTokenRules(bool unicode_buffer) const {
  const wordlist_settings_rec& ws = WLH.WordlistSettings();
  const textsett_rec32& ts = WLH.TextSettings();
  TTokenRules r;
  r.basis = ws.TypeTokenBasis();
  r.min_len = ws.MinWordLength();
  r.max_len = ws.MaxWordLength();
  r.tagged_only = ws.TaggedOnly();
  r.numbers_included = ts.NumbersIncluded();
  r.tag_is_word = ts.TagTreatment() == kTagTreatmentTagIsWord;
  r.exact_length = GetExactWordLength();
  r.has_index = WLH.HasIndexHandler();
  r.same_units = unicode_buffer || using_Unicode != 1;
  r.tool = WLH.ToolNumber();
  return r;
}

template <typename CharT>
bool TWordlistTree::InContinuousStopList(const CharT* text, std::size_t len, Byte tool) {
  std::vector<CharT>& z = StopScratch<CharT>();
  z.assign(text, text + len);
  z.push_back(CharT{0});
  return FoundInTheList(tool, z.data(), sizeof(CharT) == 2, kWLStopListKind);
}

template <typename CharT>
CV7_ALWAYS_INLINE void TWordlistTree::CountTokenText(const CharT* buf, const Word* kinds, std::int32_t n,
                                                     const TWordlistToken& t, std::int32_t word_length, bool as_number,
                                                     const TTokenRules& rules, std::int64_t chunk_byte_position) {
  constexpr auto kUnit = static_cast<std::int64_t>(sizeof(CharT));
  const std::int32_t text_end = t.first_blank >= 0 ? t.first_blank : t.end;
  const TTagSplit split = SplitOffTag(buf, t.start, t.end, t.tag_chars, word_length, text_end);
  if (split.later_bracket && sizeof(CharT) == 2) Yikes();
  if (split.closed) has_affixes = true;
  if (rules.tagged_only && (split.tag_pos < 0 || t.tag_chars == 0)) return;

  // The word's text: from its start, as far as its word-length characters
  // reach (tag characters among them stay in it), ending at the text end.
  std::int32_t p = split.word_start;
  if (t.tag_chars == 0) {
    // Without tag characters the word-length characters reach the text
    // end: blanked ones all lie at or after it.
    p = text_end;
  } else {
    for (std::int32_t counted = 0; p < text_end && counted < word_length; ++p)
      if (!IsTagKind(kinds[p])) ++counted;
  }
  const auto w_len = static_cast<std::size_t>(std::max(0, p - split.word_start));
  const bool too_long = word_length > rules.max_len && !rules.exact_length;
  const std::int64_t byte_position = t.start * kUnit + chunk_byte_position;

  // The common token: a word as it stands in the buffer, counted from the
  // buffer itself.
  if (rules.same_units && !rules.has_index && split.tag_pos < 0 && !as_number && !too_long) {
    CountWordInBuffer(buf, static_cast<std::size_t>(split.word_start), w_len, static_cast<std::size_t>(n),
                      byte_position + file_bytes_done);
    return;
  }

  std::span<const char16_t> w = TreeUnits(buf + split.word_start, w_len, word_scratch_);
  std::span<const char16_t> tag;
  if (split.tag_pos >= 0) tag = TreeUnits(buf + split.tag_pos, static_cast<std::size_t>(split.tag_len), tag_scratch_);
  if (as_number) w = {kNumberWord, 1};
  // Too long: the first maximum - 1 characters and "+".
  if (too_long) {
    const auto keep = static_cast<std::size_t>(std::max(rules.max_len - 1, 0));
    if (w.size() > keep) {
      if (w.data() != word_scratch_.data())
        word_scratch_.assign(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(keep));
      else
        word_scratch_.resize(keep);
      word_scratch_.push_back(u'+');
      w = {word_scratch_.data(), word_scratch_.size()};
    }
  }
  // Tag treatment 3: the tag is the word (a word without a tag stays itself).
  if (rules.tag_is_word && split.tag_pos >= 0) {
    w = tag;
    tag = {};
  }

  if (rules.has_index) {
    // A full stop made into a sentence end is still punctuation; a
    // punctuation mark followed by a sentence-end marker ends a sentence.
    TWordlistToken marked = t;
    if (t.code == kMarkSentenceEnd && t.end < n && buf[t.end] != CharT{'<'}) marked.punct_follows = true;
    if (t.code == 0 && t.punct_follows) {
      for (std::int32_t k = t.end + 1; k < n; ++k) {
        const Word kd = kinds[k];
        if ((kd & kWLKindMarkerBit) != 0) {
          if (kd != kWLKindMarkerFurther) marked.code = kd & kWLMarkerCodeMask;
          break;
        }
        if ((kd & (C1_ALPHA | C1_DIGIT | kWLKindTagBit)) != 0) break;
      }
    }
    HandTokenToIndex(w, tag, marked, word_length, split.tag_pos >= 0 ? split.tag_len : t.tag_chars, byte_position);
  }
  else
    CountKey(w, tag, byte_position + file_bytes_done);
  MyYieldProcess();
}

template <typename CharT>
bool TWordlistTree::CountGeneralToken(const CharT* buf, const Word* kinds, std::int32_t n, const TWordlistToken& t,
                                      const TTokenRules& rules, std::int64_t chunk_byte_position, bool& in_heading) {
  auto& wd = Clearables.wd_contagems;
  if (t.start >= 0) ++wd[0];
  // A marker, found alone or ending the token, closes its unit with the
  // token already in it.
  if (t.code != 0) ApplyMarker(t.code, in_heading);
  if (t.start < 0) return true;
  if (!StartRunningWord()) return false;

  // The token's text ends at its first blanked-out character; its word
  // length leaves out blanked and tag characters.
  const std::int32_t text_end = t.first_blank >= 0 ? t.first_blank : t.end;
  const auto word_length = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{t.end - t.start} - t.blanked - t.tag_chars + units_not_held_, INT32_MAX));
  // A word of the continuous stop list stays a running word, but is not a
  // word of the text.
  if (fcontinuous_stoplist_processing &&
      InContinuousStopList(buf + t.start, static_cast<std::size_t>(text_end - t.start), rules.tool)) {
    --wd[0];
    return true;
  }
  TakeIntoTypeTokenChunk(rules.basis);
  // Numbers become "#" and are not words of the text.
  const bool as_number = t.number && !rules.numbers_included;
  if (as_number) {
    --wd[0];
    ++Clearables.numbers_removed_count;
  }
  if (!KeptAtMinimumLength(word_length, rules.min_len, !as_number)) return true;
  CountTokenText(buf, kinds, n, t, word_length, as_number, rules, chunk_byte_position);
  return true;
}

void TWordlistTree::HandTokenToIndex(std::span<const char16_t> w, std::span<const char16_t> tag,
                                     const TWordlistToken& t, std::int32_t word_length, std::int32_t tag_chars,
                                     std::int64_t byte_position) {
  TIndexTokenArgs args;
  args.is_unicode = using_Unicode == 1;
  args.text = WideView(w.data(), w.size());
  args.tag = WideView(tag.data(), tag.size());
  args.word_length = word_length;
  args.defined_tag_chars = tag_chars;
  args.text_number = fOverall_Stats.text_number;
  args.byte_position = byte_position;
  args.running_words = *running_words_;
  args.this_files_entries = Clearables.this_files_entries;
  const bool larger_unit_ends = t.code == kMarkParagraphEnd || t.code == kMarkHeadingEnd || t.code == kMarkSectionEnd;
  args.boundary_flags = (t.punct_follows ? kBoundaryPunctuation : 0) |
                        (t.code == kMarkSentenceEnd ? kBoundarySentenceEnd : 0) |
                        (larger_unit_ends ? kBoundaryLargerUnitEnd : 0);
  if (!index_failed_ && !WLH.IndexHandleAWord(Clearables.valid_type_token_ratio_types, args)) index_failed_ = true;
}

// --- a token across buffers ---------------------------------------------------------------------

template <typename CharT>
void TWordlistTree::KeepTokenOpen(const CharT* buf, const Word* kinds, std::int32_t from, std::int32_t n,
                                  std::int64_t byte_position, const TTokenRules& rules) {
  open_token_.open = true;
  open_token_.unicode = sizeof(CharT) == 2;
  open_token_.byte_position = byte_position;
  open_token_.dropped = 0;
  open_token_.dropped_digit = false;
  open_token_.cut = 0;
  open_token_.trimmed = 0;
  OpenUnits<CharT>().assign(buf + from, buf + n);
  open_token_.kinds.assign(kinds + from, kinds + n);
  TrimOpenToken<CharT>(rules);
}

template <typename CharT>
void TWordlistTree::TrimOpenToken(const TTokenRules& rules) {
  std::vector<CharT>& units = OpenUnits<CharT>();
  std::vector<Word>& kinds = open_token_.kinds;
  if (units.size() <= kOpenTokenKept || open_token_.cut == 2) return;
  if (open_token_.cut == 0) {
    const bool plain = std::all_of(kinds.begin(), kinds.begin() + kOpenTokenKept, GoesOnPlainly);
    open_token_.cut = plain && !rules.exact_length && !fcontinuous_stoplist_processing ? 1 : 2;
    if (open_token_.cut == 2) return;
    open_token_.trimmed = kOpenTokenKept;
  }
  std::size_t to = open_token_.trimmed;
  for (std::size_t from = open_token_.trimmed; from < units.size(); ++from) {
    if (GoesOnPlainly(kinds[from])) {
      ++open_token_.dropped;
      open_token_.dropped_digit = open_token_.dropped_digit || (kinds[from] & C1_DIGIT) != 0;
      continue;
    }
    units[to] = units[from];
    kinds[to] = kinds[from];
    ++to;
  }
  units.resize(to);
  kinds.resize(to);
  open_token_.trimmed = to;
}

template <typename CharT>
std::int32_t TWordlistTree::GoOnWithOpenToken(const CharT* buf, const Word* kinds, std::int32_t n, bool text_goes_on,
                                              const TTokenRules& rules, bool& in_heading) {
  TWordlistToken rest;
  const std::int32_t j = n > 0 ? RunTokenOn(kinds, 0, n, rest) : 0;
  std::vector<CharT>& units = OpenUnits<CharT>();
  std::vector<Word>& token_kinds = open_token_.kinds;
  if (j > 0) {
    units.insert(units.end(), buf, buf + j);
    token_kinds.insert(token_kinds.end(), kinds, kinds + j);
    TrimOpenToken<CharT>(rules);
  }
  if (j >= n && text_goes_on) return n;

  // The token ends here. It is scanned and counted again from the start, as
  // one buffer whose last character is its ender (a marker or punctuation
  // after it counts as it would have).
  if (j < n) {
    units.push_back(buf[j]);
    token_kinds.push_back(kinds[j]);
  }
  const auto len = static_cast<std::int32_t>(units.size());
  units.push_back(CharT{0});
  token_kinds.insert(token_kinds.end(), 2, Word{0});
  open_token_.open = false;
  TWordlistToken t;
  ScanToken(token_kinds.data(), 0, len, t);
  t.number = t.number || open_token_.dropped_digit;
  units_not_held_ = open_token_.dropped;
  open_token_.dropped = 0;
  const bool counted =
      CountGeneralToken(units.data(), token_kinds.data(), len, t, rules, open_token_.byte_position, in_heading);
  units_not_held_ = 0;
  if (!counted) return -1;
  return std::min(j + 1, n);
}

void TWordlistTree::CloseOpenToken() {
  if (open_token_.unicode)
    ProcessUnits<char16_t>(nullptr, nullptr, 0, 0, false);
  else
    ProcessUnits<std::uint8_t>(nullptr, nullptr, 0, 0, false);
}

// --- the buffer -------------------------------------------------------------------------------

template <typename CharT>
void TWordlistTree::ProcessUnits(const CharT* buf, const Word* kinds, std::int32_t n, std::int64_t chunk_byte_position,
                                 bool text_goes_on) {
  constexpr auto kUnit = static_cast<std::int64_t>(sizeof(CharT));
  const TTokenRules rules = ReadTokenRules(sizeof(CharT) == 2);
  // The running-word count is read and written for every token: keep the
  // host's counter at hand for the whole buffer.
  struct RunningBinding {
    TWordlistTree& tree;
    ~RunningBinding() { tree.running_words_ = nullptr; }
  } binding{*this};
  running_words_ = &WLH.RunningWords();
  division_lo_ = division_hi_ = 0;  // the divisions may have been changed since the last buffer
  bool in_heading = false;

  // Most tokens are plain letters ended by a space or punctuation: those
  // take the shared steps here without the bookkeeping of the general path
  // (no tag, blank, digit or marker in or after them, not too long).
  const bool plain_path =
      rules.same_units && !rules.has_index && !fcontinuous_stoplist_processing && !rules.tagged_only;
  const std::int64_t position_base = file_bytes_done + chunk_byte_position;
  const std::int32_t basis = rules.basis;
  const std::int32_t min_len = rules.min_len;
  const std::int32_t max_len = rules.max_len;
  const bool exact_length = rules.exact_length;
  auto& wd = Clearables.wd_contagems;
  // Plain tokens are found and keyed a few ahead of their counting, and
  // their table places asked for, so that the look-up of a rare word (a
  // cache miss once the table outgrows the cache) overlaps the work on the
  // tokens before it. Finding them ahead only reads the buffer: each is
  // still counted when the loop reaches it, in order. A table that fits in
  // the cache gains nothing from it (about 16 % more instructions on the
  // King James text), so it starts only once the table has outgrown it.
  const bool look_ahead = plain_path && LookupsOutgrowCache();
  TPlainAhead ahead;
  auto find_ahead = [&](std::int32_t from, TPlainToken& t) {
    const std::int32_t s = SkipKinds(kinds, from, n, kStartBits, 0);
    if (s >= n || (kinds[s] & kLetterBits) != kPlainLetter) return false;
    const std::int32_t e = SkipKinds(kinds, s + 1, n, kLetterBits, kPlainLetter);
    // A token ended by the buffer is left to the loop.
    if (e >= n || !EndsPlainly(kinds[e]) || (e - s > max_len && !exact_length)) return false;
    t.start = s;
    t.end = e;
    t.key = KeyOfWordInBuffer(buf, static_cast<std::size_t>(s), static_cast<std::size_t>(e - s),
                              static_cast<std::size_t>(n));
    return true;
  };
  auto fill_ahead = [&] {
    TPlainToken t;
    while (ahead.size < TPlainAhead::kTokens && ahead.resume >= 0) {
      if (!find_ahead(ahead.resume, t)) {
        ahead.resume = -1;
        break;
      }
      PrefetchPlace(t.key.hash);
      ahead.Push(t);
      ahead.resume = t.end + 1;
    }
  };
  std::int32_t i = 0;
  if (open_token_.open && (i = GoOnWithOpenToken(buf, kinds, n, text_goes_on, rules, in_heading)) < 0) return;
  for (;;) {
    i = SkipKinds(kinds, i, n, kStartBits, 0);
    if (i >= n) break;
    if (plain_path && ahead.size > 0 && ahead.Front().start == i) {
      const TPlainToken t = ahead.Pop();
      // A token a few ahead: its place has come in by now, and the record
      // it points to is asked for; a nearer one's record has come in, and
      // a long word's key is asked for.
      constexpr auto kPacked = static_cast<std::int32_t>(wordlist_hash::kPackedUnitsOf<CharT>);
      if (ahead.size > kRecordAhead) {
        const TPlainToken& next = ahead.At(kRecordAhead);
        PrefetchRecordAt(next.key.hash, next.end - next.start > kPacked);
      }
      if (ahead.size > kKeyAhead) {
        const TPlainToken& next = ahead.At(kKeyAhead);
        if (next.end - next.start > kPacked) PrefetchKeyAt(next.key.hash);
      }
      const std::int32_t word_length = t.end - i;
      ++wd[0];
      if (!StartRunningWord()) return;
      TakeIntoTypeTokenChunk(basis);
      if (KeptAtMinimumLength(word_length, min_len, true))
        CountKeyedWord(buf + i, static_cast<std::size_t>(word_length), t.key, i * kUnit + position_base);
      i = t.end + 1;
      fill_ahead();
      continue;
    }
    if (plain_path && (kinds[i] & kLetterBits) == kPlainLetter) {
      const std::int32_t j = SkipKinds(kinds, i + 1, n, kLetterBits, kPlainLetter);
      const std::int32_t word_length = j - i;
      if ((j < n ? EndsPlainly(kinds[j]) : !text_goes_on) && (word_length <= max_len || exact_length)) {
        ++wd[0];
        if (!StartRunningWord()) return;
        TakeIntoTypeTokenChunk(basis);
        if (KeptAtMinimumLength(word_length, min_len, true))
          CountWordInBuffer(buf, static_cast<std::size_t>(i), static_cast<std::size_t>(word_length),
                            static_cast<std::size_t>(n), i * kUnit + position_base);
        i = j + 1;
        if (look_ahead) {
          ahead.Restart(i);
          fill_ahead();
        }
        continue;
      }
    }
    TWordlistToken t;
    if (!ScanToken(kinds, i, n, t)) break;
    if (text_goes_on && t.start >= 0 && t.end >= n) {
      KeepTokenOpen(buf, kinds, t.start, n, t.start * kUnit + chunk_byte_position, rules);
      break;
    }
    if (!CountGeneralToken(buf, kinds, n, t, rules, chunk_byte_position, in_heading)) return;
    i = t.next;
  }
}

template void TWordlistTree::ProcessUnits<char16_t>(const char16_t*, const Word*, std::int32_t, std::int64_t, bool);
template void TWordlistTree::ProcessUnits<std::uint8_t>(const std::uint8_t*, const Word*, std::int32_t, std::int64_t,
                                                        bool);

// --- TWordlistBufferProcessor ---------------------------------------------------------------

TWordlistBufferProcessor::TWordlistBufferProcessor(IWordlistTreeHost& host, std::int64_t bytes_before,
                                                   TWordlistTree& tree, TTextTagHandler* tag_handler,
                                                   const TChosenFileDetailsFullRec& details,
                                                   bool requiring_precomposed, bool is_first_file)
    : TBufferProcessor(
          host.CorvantisHolder(),
          [&host](const TFileHandledRec& info, bool first_file) { host.UpdateAllFileHandledInfo(info, first_file); },
          [&tree](bool is_unicode) { tree.ConvertToUnicode(is_unicode); }, tag_handler, details, 0,
          requiring_precomposed, GetMaySaveCVBufferFile(), is_first_file),
      TheTree(tree),
      host_(host) {
  tree.file_bytes_done = bytes_before;
  tree.DropOpenToken();
  tree.ftemp_stats = TOne_text_stats_rec{};
  tree.ftemp_stats.sttr_basis = host.StatsTypeTokenBasis();
  tree.ftemp_stats.file_name = fFullFilename;
}

bool TWordlistBufferProcessor::SetupTheBuffer() {
  const bool ok = TBufferProcessor::SetupTheBuffer();
  Retaining_Section_Starts = fTagHandler != nullptr && fTagHandler->HasSectionTags && host_.HasIndexHandler();
  if (fTagHandler != nullptr) fTagHandler->fTagFoundHandler = nullptr;
  if (ok)
    TheTree.fOverall_Stats.text_size += static_cast<std::uint32_t>(static_cast<std::uint64_t>(FileHandledInfo.FileSize()));
  return ok;
}

bool TWordlistBufferProcessor::ProcessAChunkOfFile(std::int32_t file_number, std::int32_t /*chunk*/,
                                                   std::int32_t /*chunks*/) {
  if (GetCutLowCase()) CutLowerCaseWords();
  if (!host_.WordlistSettings().CaseSensitive()) Capitalise();
  return TheTree.CountChunk(StartOfText, WChar_Kinds_Start(), ValidBufferCharacters(), ChunkFilePosition(), IsUnicode(),
                            TextGoesOnAfterChunk(), BufferDetails.Arr_OfTextMarkersFound, file_number);
}

bool TWordlistTree::CountChunk(const void* buffer, const Word* kinds, std::int32_t length,
                               std::int64_t chunk_byte_position, bool is_unicode, bool text_goes_on,
                               const TTagsFoundArray& markers, std::int32_t file_number) {
  const std::int32_t running_before = WLH.RunningWords();
  SetArrayOfTagsFound(markers);
  fOverall_Stats.text_number = file_number;
  if (panic_mode.load() >= 2 || !Processed_Buffer(buffer, kinds, length, chunk_byte_position, is_unicode, text_goes_on))
    return false;
  const std::int32_t added = WLH.RunningWords() - running_before;
  ftemp_stats.tokens += added;
  fOverall_Stats.tokens += added;
  return true;
}

}  // namespace cv7
