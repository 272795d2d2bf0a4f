// The tokeniser of the word list (TWordlistTree::Processed_Buffer) and the
// word list's buffer processor.
#include <algorithm>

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

  std::int32_t i = 0;
  while (i < n) {
    // 1. Find the start of a token, or a marker.
    std::int32_t start = -1;
    int code = 0;
    std::int32_t blanked = 0;
    std::int32_t tag_chars = 0;
    std::int32_t first_blank = -1;
    bool number = false;
    bool punct_follows = false;
    for (; i < n; ++i) {
      const Word k = kinds[i];
      if (k == kWLKindBlanked || k == kWLKindMarkerFurther) continue;
      if ((k & kWLKindMarkerBit) != 0) {
        code = k & kWLMarkerCodeMask;
        break;
      }
      if ((k & kWLKindTagBit) != 0) {
        start = i;
        tag_chars = 1;
        break;
      }
      if ((k & C1_DEFINED) == 0) continue;
      if ((k & C1_DIGIT) != 0) {
        start = i;
        number = true;
        break;
      }
      if ((k & C1_ALPHA) != 0) {
        start = i;
        break;
      }
    }
    if (i >= n) break;

    // 2. The token runs to the first character that cannot continue it (or
    // to the end of the buffer).
    std::int32_t end = i;
    if (start >= 0) {
      ++wd[0];
      std::int32_t j = i + 1;
      for (; j < n; ++j) {
        const Word k = kinds[j];
        if (k == kWLKindBlanked) {
          if (first_blank < 0) first_blank = j;
          ++blanked;
          continue;
        }
        if (IsTagKind(k)) {
          ++tag_chars;
          continue;
        }
        if ((k & C1_DEFINED) != 0) {
          if ((k & C1_DIGIT) != 0) {
            number = true;
            continue;
          }
          if ((k & C1_ALPHA) != 0 || k == C1_DEFINED) continue;
        }
        if ((k & kWLKindMarkerBit) != 0)
          code = k & kWLMarkerCodeMask;
        else if ((k & C1_PUNCT) != 0)
          punct_follows = true;
        break;
      }
      end = j;
      i = j;
    }

    // 3. Past the ender; apply a marker.
    ++i;
    if (code != 0) ApplyMarker(code, in_heading);

    // 4.
    if (start < 0) continue;
    if (panic_mode.load() >= 2) return;

    // 5. Word length: the token's characters without blanked and tag ones.
    // The token's text ends at its first blanked-out character.
    const std::int32_t text_end = first_blank >= 0 ? first_blank : end;
    const std::int32_t word_length = (end - start) - blanked - tag_chars;

    // 6.
    std::int32_t& running = WLH.RunningWords();
    ++running;

    // 7. Continuous stop list.
    if (fcontinuous_stoplist_processing) {
      stop_text.assign(buf + start, buf + text_end);
      stop_text.push_back(CharT{0});
      if (FoundInTheList(tool, stop_text.data(), kUnicode, kWLStopListKind)) {
        --wd[0];
        continue;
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
      continue;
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
    if (tagged_only && (tag_pos < 0 || tag_chars == 0)) continue;

    // The word's text: from its start, as far as its word-length characters
    // reach (tag characters among them stay in it), ending at the text end.
    std::int32_t p = word_start;
    for (std::int32_t counted = 0; p < text_end && counted < word_length; ++p)
      if (!IsTagKind(kinds[p])) ++counted;
    const std::int32_t w_len = std::max(0, p - word_start);

    std::span<const char16_t> w = TreeUnits(buf + word_start, static_cast<std::size_t>(w_len), word_scratch_);
    std::span<const char16_t> tag;
    if (tag_pos >= 0) tag = TreeUnits(buf + tag_pos, static_cast<std::size_t>(tag_len), tag_scratch_);

    if (as_number) w = {kNumberWord, 1};
    // 10. Too long: the first maximum - 1 characters and "+".
    if (word_length > max_len && !exact_length) {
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
