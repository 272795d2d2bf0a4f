// The tokeniser of the word list (TWordlistTree::Processed_Buffer) and the
// word list's buffer processor.
#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "suite/settings/ravelbank.h"
#include "text_input/tag_handling_general.h"
#include "wordlist/wordlist_tree.h"

namespace cv7 {

namespace {

constexpr Byte kWLStopListKind = 2;
constexpr char16_t kNumberWord[] = u"#";

inline bool IsTagKind(Word k) { return (k & kWLKindTagBit) != 0 && (k & kWLKindMarkerBit) == 0; }

// A character that ends a token of plain letters and leaves nothing for
// the general steps to do: no marker, blank or tag, and nothing a token may
// go on with.
inline bool EndsPlainly(Word k) {
  if ((k & (kWLKindMarkerBit | kWLKindTagBit)) != 0) return false;
  return (k & C1_DEFINED) == 0 || ((k & (C1_DIGIT | C1_ALPHA)) == 0 && k != C1_DEFINED);
}

// The first position from i on (n at most) whose kind, masked, is not
// `value`: eight kinds at a time where the buffer holds them.
inline std::int32_t SkipKinds(const Word* kinds, std::int32_t i, std::int32_t n, Word mask, Word value) {
#if defined(__SSE2__)
  const __m128i vmask = _mm_set1_epi16(static_cast<short>(mask));
  const __m128i vvalue = _mm_set1_epi16(static_cast<short>(value));
  for (; i + 8 <= n; i += 8) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kinds + i));
    const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, vmask), vvalue)));
    if (same != 0xFFFFu) return i + (std::countr_one(same) >> 1);
  }
#endif
  while (i < n && (kinds[i] & mask) == value) ++i;
  return i;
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
                                     std::int64_t chunk_byte_position, bool is_unicode) {
  if (buffer != nullptr && kinds != nullptr && length > 0) {
    if (is_unicode && using_Unicode != 1)
      ConvertToUnicode(true);
    else if (!is_unicode && using_Unicode < 0)
      SetUnicode(false);
    if (is_unicode)
      ProcessUnits(static_cast<const char16_t*>(buffer), kinds, length, chunk_byte_position);
    else
      ProcessUnits(static_cast<const std::uint8_t*>(buffer), kinds, length, chunk_byte_position);
  }
  fOverall_Stats.types = TypesCount();
  return true;
}

template <typename CharT>
void TWordlistTree::ProcessUnits(const CharT* buf, const Word* kinds, std::int32_t n,
                                 std::int64_t chunk_byte_position) {
  constexpr bool kUnicode = sizeof(CharT) == 2;
  constexpr auto kUnit = static_cast<std::int64_t>(sizeof(CharT));
  const wordlist_settings_rec ws = WLH.WordlistSettings();
  const textsett_rec32& ts = WLH.TextSettings();
  const std::int32_t basis = ws.TypeTokenBasis();
  const std::int32_t min_len = ws.MinWordLength();
  const std::int32_t max_len = ws.MaxWordLength();
  const bool tagged_only = ws.TaggedOnly();
  const bool numbers_included = ts.NumbersIncluded();
  const bool tag_is_word = ts.TagTreatment() == kTagTreatmentTagIsWord;
  const bool exact_length = GetExactWordLength();
  const Byte tool = WLH.ToolNumber();
  const bool has_index = WLH.HasIndexHandler();
  auto& wd = Clearables.wd_contagems;
  std::vector<CharT> stop_text;
  bool in_heading = false;
  // The running-word count is read and written for every token: keep the
  // host's counter at hand for the whole buffer.
  std::int32_t& running = WLH.RunningWords();
  struct RunningBinding {
    TWordlistTree& tree;
    ~RunningBinding() { tree.running_words_ = nullptr; }
  } binding{*this};
  running_words_ = &running;
  division_lo_ = division_hi_ = 0;  // the divisions may have been changed since the last buffer
  // Kinds that can matter to the search for a token's start (anything else
  // is passed over), and the kind pattern of a plain letter inside a token.
  constexpr Word kStartBits = kWLKindMarkerBit | kWLKindTagBit | C1_DIGIT | C1_ALPHA;
  constexpr Word kLetterBits = kWLKindMarkerBit | kWLKindTagBit | C1_DIGIT | C1_ALPHA | C1_DEFINED;
  constexpr Word kPlainLetter = C1_ALPHA | C1_DEFINED;
  // The tree counts byte words as they are when it is single-byte too.
  const bool same_units = kUnicode || using_Unicode != 1;

  // Steps 1 and 2: a token (or a marker) found from position i; the hash
  // of a word without tag characters is computed as it is found.
  struct TScanned {
    std::int32_t start = -1;
    std::int32_t end = 0;
    std::int32_t next = 0;  // where the next search begins
    int code = 0;
    std::int32_t blanked = 0;
    std::int32_t tag_chars = 0;
    std::int32_t first_blank = -1;
    bool number = false;
    bool punct_follows = false;
    std::uint64_t hash = 0;  // of the word as it stands, when tag_chars is 0
  };
  const bool hash_in_scan = same_units && !has_index;
  auto scan = [&](std::int32_t i, TScanned& t) -> bool {
    // 1. Find the start of a token, or a marker.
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

    // 2. The token runs to the first character that cannot continue it (or
    // to the end of the buffer).
    t.end = i;
    if (t.start >= 0) {
      std::int32_t j = i + 1;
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
      t.end = j;
      i = j;
      if (hash_in_scan && t.tag_chars == 0) {
        const std::int32_t text_end = t.first_blank >= 0 ? t.first_blank : t.end;
        if constexpr (kUnicode)
          t.hash = HashWord(buf + t.start, static_cast<std::size_t>(text_end - t.start));
        else
          t.hash = HashWordInBuffer(buf, static_cast<std::size_t>(t.start),
                                    static_cast<std::size_t>(text_end - t.start), static_cast<std::size_t>(n));
      }
    }
    // 3. Past the ender.
    t.next = i + 1;
    return true;
  };

  // Everything but the plainest token: the steps one by one. False when
  // the stop level asks to leave the buffer.
  auto handle = [&](const TScanned& t) -> bool {
    const std::int32_t start = t.start;
    const std::int32_t end = t.end;
    const int code = t.code;
    const std::int32_t blanked = t.blanked;
    const std::int32_t tag_chars = t.tag_chars;
    const std::int32_t first_blank = t.first_blank;
    const bool number = t.number;
    const bool punct_follows = t.punct_follows;

    if (start >= 0) ++wd[0];
    // 3. Apply a marker.
    if (code != 0) ApplyMarker(code, in_heading);

    // 4.
    if (start < 0) return true;
    if (panic_mode.load() >= 2) return false;

    // 5. Word length: the token's characters without blanked and tag ones.
    // The token's text ends at its first blanked-out character.
    const std::int32_t text_end = first_blank >= 0 ? first_blank : end;
    const std::int32_t word_length = (end - start) - blanked - tag_chars;

    // 6.
    ++running;

    // 7. Continuous stop list.
    if (fcontinuous_stoplist_processing) {
      stop_text.assign(buf + start, buf + text_end);
      stop_text.push_back(CharT{0});
      if (FoundInTheList(tool, stop_text.data(), kUnicode, kWLStopListKind)) {
        --wd[0];
        return true;
      }
    }

    // 8. Standardised type/token chunk.
    if (++Clearables.token_counter == basis) CloseTypeTokenChunk();

    // 9. Numbers become "#" and are not words of the text.
    const bool as_number = number && !numbers_included;
    if (as_number) {
      --wd[0];
      ++Clearables.numbers_removed_count;
    }

    // 11. Too short (a number already left the word count).
    if (word_length < min_len) {
      if (!as_number) --wd[0];
      --running;
      return true;
    }

    // 12. Length statistics.
    if (word_length <= kMaxWordLengthCounted) ++ftemp_stats.word_lengths[word_length];

    // 13. A tag in front of the word: "<...>" at the token's start.
    std::int32_t word_start = start;
    std::int32_t tag_pos = -1;
    std::int32_t tag_len = 0;
    if (tag_chars > 0) {
      const std::int32_t examined = std::min(tag_chars + word_length, end - start);
      std::int32_t count = 0;
      for (std::int32_t e = 0; e < examined; ++e) {
        const auto c = static_cast<char16_t>(buf[start + e]);
        ++count;
        if (c == u'<') {
          if (e == 0) {
            count = 1;
            tag_pos = start;
            continue;
          }
          if constexpr (kUnicode) Yikes();
          tag_pos = start + e;
          count = 1;
          break;
        }
        if (c == u'>' && tag_pos == start) {
          has_affixes = true;
          word_start = start + e + 1;
          break;
        }
      }
      if (tag_pos >= 0) tag_len = std::max(0, std::min(count, text_end - tag_pos));
    }
    if (tagged_only && (tag_pos < 0 || tag_chars == 0)) return true;

    // The word's text: from its start, as far as its word-length characters
    // reach (tag characters among them stay in it), ending at the text end.
    std::int32_t p = word_start;
    if (tag_chars == 0) {
      // Without tag characters the word-length characters reach the text
      // end: blanked ones all lie at or after it.
      p = text_end;
    } else {
      for (std::int32_t counted = 0; p < text_end && counted < word_length; ++p)
        if (!IsTagKind(kinds[p])) ++counted;
    }
    const std::int32_t w_len = std::max(0, p - word_start);
    const bool too_long = word_length > max_len && !exact_length;

    // The common token: a word as it stands in the buffer, counted from
    // the buffer itself.
    if (same_units && !has_index && tag_pos < 0 && !as_number && !too_long) {
      CountWord(buf + word_start, static_cast<std::size_t>(w_len), t.hash,
                start * kUnit + file_bytes_done + chunk_byte_position);
      MyYieldProcess();
      return true;
    }

    std::span<const char16_t> w = TreeUnits(buf + word_start, static_cast<std::size_t>(w_len), word_scratch_);
    std::span<const char16_t> tag;
    if (tag_pos >= 0) tag = TreeUnits(buf + tag_pos, static_cast<std::size_t>(tag_len), tag_scratch_);

    if (as_number) w = {kNumberWord, 1};
    // 10. Too long: the first maximum - 1 characters and "+".
    if (too_long) {
      const auto keep = static_cast<std::size_t>(std::max(max_len - 1, 0));
      if (w.size() > keep) {
        if (w.data() != word_scratch_.data()) word_scratch_.assign(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(keep));
        else word_scratch_.resize(keep);
        word_scratch_.push_back(u'+');
        w = {word_scratch_.data(), word_scratch_.size()};
      }
    }
    // Tag treatment 3: the tag is the word (a word without a tag stays itself).
    if (tag_is_word && tag_pos >= 0) {
      w = tag;
      tag = {};
    }

    // 14.
    if (has_index) {
      TIndexTokenArgs args;
      args.is_unicode = using_Unicode == 1;
      args.text = WideView(w.data(), w.size());
      args.tag = WideView(tag.data(), tag.size());
      args.word_length = word_length;
      args.defined_tag_chars = tag_pos >= 0 ? tag_len : tag_chars;
      args.text_number = fOverall_Stats.text_number;
      args.byte_position = start * kUnit + chunk_byte_position;
      args.running_words = running;
      args.this_files_entries = Clearables.this_files_entries;
      args.boundary_flags = (punct_follows ? kBoundaryPunctuation : 0) |
                            (code == kMarkSentenceEnd ? kBoundarySentenceEnd : 0) |
                            ((code == kMarkParagraphEnd || code == kMarkHeadingEnd || code == kMarkSectionEnd)
                                 ? kBoundaryLargerUnitEnd
                                 : 0);
      WLH.IndexHandleAWord(Clearables.valid_type_token_ratio_types, args);
    } else {
      CountKey(w, tag, start * kUnit + file_bytes_done + chunk_byte_position);
    }
    // 15.
    MyYieldProcess();
    return true;
  };

  // Most tokens are plain letters ended by a space or punctuation: those
  // take the same steps here without the bookkeeping of the general path
  // (no tag, blank, digit or marker in or after them, not too long).
  const bool plain_path = hash_in_scan && !fcontinuous_stoplist_processing && !tagged_only;
  const std::int64_t position_base = file_bytes_done + chunk_byte_position;
  std::int32_t i = 0;
  for (;;) {
    i = SkipKinds(kinds, i, n, kStartBits, 0);
    if (i >= n) break;
    if (plain_path && (kinds[i] & kLetterBits) == kPlainLetter) {
      const std::int32_t j = SkipKinds(kinds, i + 1, n, kLetterBits, kPlainLetter);
      const std::int32_t word_length = j - i;
      if ((j >= n || EndsPlainly(kinds[j])) && (word_length <= max_len || exact_length)) {
        ++wd[0];
        if (panic_mode.load() >= 2) return;
        ++running;
        if (++Clearables.token_counter == basis) CloseTypeTokenChunk();
        if (word_length < min_len) {
          --wd[0];
          --running;
        } else {
          if (word_length <= kMaxWordLengthCounted) ++ftemp_stats.word_lengths[word_length];
          const auto len = static_cast<std::size_t>(word_length);
          if (len <= wordlist_hash::kShortWordUnits) {
            const wordlist_hash::ShortWord packed =
                wordlist_hash::PackShortInBuffer(buf, static_cast<std::size_t>(i), len, static_cast<std::size_t>(n));
            CountShortWord(buf + i, len, wordlist_hash::FinalMix(wordlist_hash::HashShort(packed, len)), packed,
                           i * kUnit + position_base);
          } else {
            CountWord(buf + i, len, HashWord(buf + i, len), i * kUnit + position_base);
          }
          MyYieldProcess();
        }
        i = j + 1;
        continue;
      }
    }
    TScanned t;
    if (!scan(i, t)) break;
    if (!handle(t)) return;
    i = t.next;
  }
}

template void TWordlistTree::ProcessUnits<char16_t>(const char16_t*, const Word*, std::int32_t, std::int64_t);
template void TWordlistTree::ProcessUnits<std::uint8_t>(const std::uint8_t*, const Word*, std::int32_t,
                                                        std::int64_t);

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
  bool result = panic_mode.load() < 2;
  if (GetCutLowCase()) CutLowerCaseWords();
  if (!host_.WordlistSettings().CaseSensitive()) Capitalise();
  const std::int32_t running_before = host_.RunningWords();
  TheTree.SetArrayOfTagsFound(BufferDetails.Arr_OfTextMarkersFound);
  TheTree.fOverall_Stats.text_number = file_number;
  if (result)
    result = TheTree.Processed_Buffer(StartOfText, WChar_Kinds_Start(), ValidBufferCharacters(), ChunkFilePosition(),
                                      IsUnicode());
  if (result) {
    const std::int32_t added = host_.RunningWords() - running_before;
    TheTree.ftemp_stats.tokens += added;
    TheTree.fOverall_Stats.tokens += added;
    TheTree.fOverall_Stats.text_number = file_number;
  }
  return result;
}

}  // namespace cv7
