// The records the settings buffer hands out whole. Each is a fixed block of
// little-endian bytes (see raw_record.h) with named accessors for the fields
// the suite reads or writes; every other byte is carried unchanged. The
// tables in the comments give each field's offset, width and meaning.
#pragma once

#include <array>
#include <cstdint>

#include "suite/settings/raw_record.h"

namespace cv7 {

// ---------------------------------------------------------------------------
// Language fields: shared by the 1040-byte language record and the first
// 1040 bytes of the text settings.
//
// | offset | width          | field                                         |
// |--------|----------------|-----------------------------------------------|
// | 0      | byte           | extra symbols allowed at the end of a word     |
// | 1      | byte           | extra symbols allowed at the start of a word   |
// | 2      | byte           | set to 1 whenever the record is saved          |
// | 4      | int32          | locale identifier used for sorting             |
// | 43     | byte           | preference 0 not installed .. 3 main language  |
// | 44     | byte           | custom language                                |
// | 45     | byte           | hyphen breaks a word                           |
// | 46     | uint16         | Windows code page                              |
// | 48     | uint16         | DOS code page                                  |
// | 50     | 11 x UTF-16    | extra characters allowed within a word (10)    |
// | 330    | byte           | font character set                             |
// | 331    | byte           | font size                                      |
// | 332    | 101 x UTF-16   | font name                                      |
// | 536    | int32          | custom sort string, 1-based (0 none)           |
// | 544    | 4 x uint32     | the four standard colours                      |
// | 560    | 6 x UTF-16     | the six search-syntax characters               |
// | 572    | byte           | require precomposed characters                 |
// | 573    | byte           | middle characters allowed inside numbers       |
// | 936    | 51 x UTF-16    | language name                                  |
// The font block is the 204 bytes from 330.
// ---------------------------------------------------------------------------
template <typename Derived>
struct LanguageFields {
#define CV7_LANG(Name, Kind, Type, Offset)                                                  \
  static constexpr std::size_t k##Name = (Offset);                                          \
  Type Name() const { return static_cast<const Derived*>(this)->Kind(k##Name); }            \
  void Set##Name(Type v) { static_cast<Derived*>(this)->Set##Kind(k##Name, v); }
#define CV7_LANG_WIDE(Name, Offset, UnitCount)                                                        \
  static constexpr std::size_t k##Name = (Offset);                                                \
  static constexpr std::size_t k##Name##Units = (UnitCount);                                          \
  WideString Name() const { return static_cast<const Derived*>(this)->WideChars(k##Name, UnitCount); } \
  void Set##Name(WideView v) { static_cast<Derived*>(this)->SetWideChars(k##Name, UnitCount, v); }

  CV7_LANG(ExtraSymbolsAtEnd, Bool, bool, 0)
  CV7_LANG(ExtraSymbolsAtStart, Bool, bool, 1)
  CV7_LANG(SavedMark, U8, std::uint8_t, 2)
  CV7_LANG(LocaleId, U32, std::uint32_t, 4)
  CV7_LANG(Preference, U8, std::uint8_t, 43)
  CV7_LANG(CustomLanguage, Bool, bool, 44)
  CV7_LANG(HyphenBreaksWord, Bool, bool, 45)
  CV7_LANG(CodePage, U16, std::uint16_t, 46)
  CV7_LANG(DosCodePage, U16, std::uint16_t, 48)
  CV7_LANG_WIDE(WordCharacters, 50, 11)
  CV7_LANG(FontCharset, U8, std::uint8_t, 330)
  CV7_LANG(FontSize, U8, std::uint8_t, 331)
  CV7_LANG_WIDE(FontName, 332, 101)
  CV7_LANG(CustomSortString, I32, std::int32_t, 536)
  CV7_LANG_WIDE(SearchSyntaxCharacters, 560, 6)
  CV7_LANG(RequirePrecomposed, Bool, bool, 572)
  CV7_LANG(MiddleCharsInNumbers, Bool, bool, 573)
  CV7_LANG_WIDE(LanguageName, 936, 51)
#undef CV7_LANG
#undef CV7_LANG_WIDE

  static constexpr std::size_t kFontBlock = 330;
  static constexpr std::size_t kFontBlockSize = 204;
  static constexpr std::size_t kStandardColours = 544;

  std::uint32_t StandardColour(int i) const {
    Assert(i >= 0 && i < 4, "standard colour index out of range");
    return static_cast<const Derived*>(this)->U32(kStandardColours + 4 * i);
  }
  void SetStandardColour(int i, std::uint32_t colour) {
    Assert(i >= 0 && i < 4, "standard colour index out of range");
    static_cast<Derived*>(this)->SetU32(kStandardColours + 4 * i, colour);
  }
  // The six search-syntax characters exactly as stored (zeros kept).
  std::array<char16_t, 6> SearchSyntaxArray() const {
    std::array<char16_t, 6> out{};
    for (int i = 0; i < 6; ++i)
      out[i] = static_cast<char16_t>(static_cast<const Derived*>(this)->U16(kSearchSyntaxCharacters + 2 * i));
    return out;
  }
  void SetSearchSyntaxArray(const std::array<char16_t, 6>& chars) {
    for (int i = 0; i < 6; ++i)
      static_cast<Derived*>(this)->SetU16(kSearchSyntaxCharacters + 2 * i, chars[i]);
  }
};

constexpr std::size_t kLanguageRecordSize = 1040;

struct fixed_lang_details_rec32 : RawRecord<kLanguageRecordSize>,
                                  LanguageFields<fixed_lang_details_rec32> {};
static_assert(sizeof(fixed_lang_details_rec32) == 1040);

// ---------------------------------------------------------------------------
// Text settings (3028 bytes): the language part, then:
//
// | offset | width          | field                                          |
// |--------|----------------|------------------------------------------------|
// | 0-1039 | block          | language part (above)                           |
// | 1041   | byte           | texts must be read as UTF-16                    |
// | 1042   | byte           | tags to ignore are active (clearing markup)     |
// | 1043   | byte           | word-list tag treatment                         |
// | 1047   | byte           | numbers included in word lists                  |
// | 1048   | 12 x UTF-16    | tags to ignore: 6 starters then their 6 enders  |
// | 1072   | 8 bytes        | "auto" flags of text markers 14..21             |
// | 1080   | 8 x 101 UTF-16 | texts of text markers 14..21 (100 chars each)   |
// | 2704   | int32          | maximum number of texts of a word               |
// | 2708   | byte           | tag display (0..3)                              |
// Text markers: 14 sentence start, 15 sentence end, 16 paragraph start,
// 17 paragraph end, 18 heading start, 19 heading end, 20 section start,
// 21 section end.
// ---------------------------------------------------------------------------
struct textsett_rec32 : RawRecord<3028>, LanguageFields<textsett_rec32> {
  CV7_FIELD(MustUseUnicode, Bool, bool, 1041)
  CV7_FIELD(IgnoreTagsActive, Bool, bool, 1042)
  CV7_FIELD(TagTreatment, U8, std::uint8_t, 1043)
  CV7_FIELD(NumbersIncluded, Bool, bool, 1047)
  CV7_WIDE_FIELD(UnwantedTags, 1048, 12)
  CV7_FIELD(MaxTexts, I32, std::int32_t, 2704)
  CV7_FIELD(TagDisplay, U8, std::uint8_t, 2708)

  static constexpr int kFirstMarker = 14;
  static constexpr int kLastMarker = 21;
  static constexpr std::size_t kMarkerAutoFlags = 1072;
  static constexpr std::size_t kMarkerTexts = 1080;
  static constexpr std::size_t kMarkerUnits = 101;

  // The 12 tag characters exactly as stored (zeros kept): pair i is
  // characters i and i + 6.
  std::array<char16_t, 12> UnwantedTagArray() const;
  void SetUnwantedTagArray(const std::array<char16_t, 12>& chars);

  // Marker numbers outside 14..21 read as not automatic / empty and are
  // ignored when written.
  bool MarkerAuto(int marker) const;
  void SetMarkerAuto(int marker, bool value);
  WideString MarkerText(int marker) const;
  void SetMarkerText(int marker, WideView text);

  fixed_lang_details_rec32 Language() const;
  void SetLanguage(const fixed_lang_details_rec32& language);
};
static_assert(sizeof(textsett_rec32) == 3028);
static_assert(textsett_rec32::kMarkerTexts + 8 * textsett_rec32::kMarkerUnits * 2 <= textsett_rec32::kMaxTexts);

// ---------------------------------------------------------------------------
// Word-list settings (24 bytes).
//
// | offset | width  | field                                           |
// |--------|--------|-------------------------------------------------|
// | 0      | int16  | standardised type/token basis (tokens per chunk) |
// | 2      | int16  | minimum number of texts                          |
// | 4      | byte   | only words that carry a tag                      |
// | 12     | int32  | maximum number of texts                          |
// | 16     | int32  | maximum frequency                                |
// | 20     | byte   | case sensitive                                   |
// | 21     | uint8  | minimum frequency                                |
// | 22     | uint8  | minimum word length                              |
// | 23     | uint8  | maximum word length                              |
// ---------------------------------------------------------------------------
struct wordlist_settings_rec : RawRecord<24> {
  CV7_FIELD(TypeTokenBasis, I16, std::int16_t, 0)
  CV7_FIELD(MinTexts, I16, std::int16_t, 2)
  CV7_FIELD(TaggedOnly, Bool, bool, 4)
  CV7_FIELD(MaxTexts, I32, std::int32_t, 12)
  CV7_FIELD(MaxFrequency, I32, std::int32_t, 16)
  CV7_FIELD(CaseSensitive, Bool, bool, 20)
  CV7_FIELD(MinFrequency, U8, std::uint8_t, 21)
  CV7_FIELD(MinWordLength, U8, std::uint8_t, 22)
  CV7_FIELD(MaxWordLength, U8, std::uint8_t, 23)
};
static_assert(sizeof(wordlist_settings_rec) == 24);

// ---------------------------------------------------------------------------
// Concordance settings (2580 bytes).
//
// | offset | width       | field                                              |
// |--------|-------------|----------------------------------------------------|
// | 0      | 81 x UTF-16 | search words as typed                              |
// | 162    | 81 x UTF-16 | exclusion words as typed                           |
// | 486    | 81 x UTF-16 | context words as typed                             |
// | 648    | int32       | maximum lines wanted per search word               |
// | 652    | int32       | number of lines (after a merge)                    |
// | 656    | int32       | running total kept while merging                   |
// | 660    | int32       | running words of the texts searched                |
// | 668    | int32       | exact gap between node and context word            |
// | 1704   | 2 x int16   | collocate horizons left, right                     |
// | 1708   | 2 x int16   | context-word horizons left, right                  |
// | 1714   | 2 x int16   | cluster horizons left, right                       |
// | 1718   | int16       | minimum cluster frequency                          |
// | 1720   | byte        | keep case for clusters                             |
// | 1723-6 | 4 bytes     | plot, clusters, patterns, collocates computed      |
// | 1729   | byte        | association computed                               |
// | 1730   | byte        | show positions as percentages                      |
// | 1731   | byte        | stop list wanted                                   |
// | 1733   | byte        | blank the search word                              |
// | 1735   | byte        | exclusion words in use                             |
// | 1736   | byte        | context words in use                               |
// | 1737   | byte        | collocate boundary level                           |
// | 1738   | byte        | minimum collocate length                           |
// | 1739   | byte        | display option (menu item 87)                      |
// | 1740   | uint16      | characters per line saved                          |
// | 1742   | uint16      | minimum collocate frequency                        |
// | 1744   | byte        | display options (bits 0..4)                        |
// | 1745-7 | 3 bytes     | sort codes of levels 1..3                          |
// | 1748-50| 3 bytes     | case-sensitive flags of levels 1..3                |
// | 1757   | byte        | boundary level of context/exclusion horizons       |
// | 1758   | 2 x int16   | smallest, largest cluster length                   |
// | 1762   | byte        | statistic of old single association values         |
// | 1763   | byte        | search words saved in their own block              |
// | 1765   | byte        | minimum number of texts of a collocate             |
// | 1766   | byte        | hide options (bits 0..4)                           |
// | 1768   | byte        | show file names with folders                       |
// | 1769   | byte        | skip punctuation in searching                      |
// | 1770   | byte        | merge search words for collocates                  |
// | 1771   | byte        | stop list also applies to search words             |
// | 1772   | byte        | pad the search word with a space left and right    |
// | 1773   | byte        | ignore punctuation in word clusters                |
// | 1774   | byte        | show collocates of zero frequency                  |
// | 1775   | byte        | ignore text statistics in index-based concordances |
// | 1777   | byte        | lemma figures of collocates in force               |
// | 1778   | byte        | keep case (collocates case sensitive)              |
// | 1779   | byte        | timeline computed                                  |
// | 1781   | byte        | check the stop list after concordancing            |
// | 1782   | byte        | plot option                                        |
// | 1783   | byte        | search words saved with tag information            |
// | 1784   | int32       | allowed word gap between hits (negative: off)      |
// ---------------------------------------------------------------------------
struct TConcSettingsRec32 : RawRecord<2580> {
  static constexpr std::size_t kWordUnits = 81;
  CV7_WIDE_FIELD(SearchWords, 0, 81)
  CV7_WIDE_FIELD(ExclusionWords, 162, 81)
  CV7_WIDE_FIELD(ContextWords, 486, 81)
  CV7_FIELD(MaxLinesPerSearchWord, I32, std::int32_t, 648)
  CV7_FIELD(NumberOfLines, I32, std::int32_t, 652)
  CV7_FIELD(MergeRunningTotal, I32, std::int32_t, 656)
  CV7_FIELD(RunningWordsSearched, I32, std::int32_t, 660)
  CV7_FIELD(ExactContextGap, I32, std::int32_t, 668)
  CV7_FIELD(CollocateHorizonLeft, I16, std::int16_t, 1704)
  CV7_FIELD(CollocateHorizonRight, I16, std::int16_t, 1706)
  CV7_FIELD(ContextHorizonLeft, I16, std::int16_t, 1708)
  CV7_FIELD(ContextHorizonRight, I16, std::int16_t, 1710)
  CV7_FIELD(ClusterHorizonLeft, I16, std::int16_t, 1714)
  CV7_FIELD(ClusterHorizonRight, I16, std::int16_t, 1716)
  CV7_FIELD(MinClusterFrequency, I16, std::int16_t, 1718)
  CV7_FIELD(ClusterKeepCase, Bool, bool, 1720)
  CV7_FIELD(PlotComputed, Bool, bool, 1723)
  CV7_FIELD(ClustersComputed, Bool, bool, 1724)
  CV7_FIELD(PatternsComputed, Bool, bool, 1725)
  CV7_FIELD(CollocatesComputed, Bool, bool, 1726)
  CV7_FIELD(AssociationComputed, Bool, bool, 1729)
  CV7_FIELD(ShowPercentages, Bool, bool, 1730)
  CV7_FIELD(StopListWanted, Bool, bool, 1731)
  CV7_FIELD(BlankSearchWord, Bool, bool, 1733)
  CV7_FIELD(ExclusionWordsInUse, Bool, bool, 1735)
  CV7_FIELD(ContextWordsInUse, Bool, bool, 1736)
  CV7_FIELD(CollocateStopLevel, U8, std::uint8_t, 1737)
  CV7_FIELD(MinCollocateLength, U8, std::uint8_t, 1738)
  CV7_FIELD(DisplayOption87, U8, std::uint8_t, 1739)
  CV7_FIELD(CharactersPerLine, U16, std::uint16_t, 1740)
  CV7_FIELD(MinCollocateFrequency, U16, std::uint16_t, 1742)
  CV7_FIELD(DisplayOptions, U8, std::uint8_t, 1744)
  CV7_FIELD(SortCode1, U8, std::uint8_t, 1745)
  CV7_FIELD(SortCode2, U8, std::uint8_t, 1746)
  CV7_FIELD(SortCode3, U8, std::uint8_t, 1747)
  CV7_FIELD(SortCaseSensitive1, Bool, bool, 1748)
  CV7_FIELD(SortCaseSensitive2, Bool, bool, 1749)
  CV7_FIELD(SortCaseSensitive3, Bool, bool, 1750)
  CV7_FIELD(ContextBoundaryLevel, U8, std::uint8_t, 1757)
  CV7_FIELD(MinClusterLength, I16, std::int16_t, 1758)
  CV7_FIELD(MaxClusterLength, I16, std::int16_t, 1760)
  CV7_FIELD(OldRelationStatistic, U8, std::uint8_t, 1762)
  CV7_FIELD(SearchWordsSaved, U8, std::uint8_t, 1763)
  CV7_FIELD(MinCollocateTexts, U8, std::uint8_t, 1765)
  CV7_FIELD(HideOptions, U8, std::uint8_t, 1766)
  CV7_FIELD(ShowFilenamesWithFolders, Bool, bool, 1768)
  CV7_FIELD(SkipPunctuation, Bool, bool, 1769)
  CV7_FIELD(MergeSearchWords, Bool, bool, 1770)
  CV7_FIELD(StopListAffectsSearchWords, Bool, bool, 1771)
  CV7_FIELD(PadSearchWord, Bool, bool, 1772)
  CV7_FIELD(IgnorePunctuationInClusters, Bool, bool, 1773)
  CV7_FIELD(ShowCollocateZeroFrequencies, Bool, bool, 1774)
  CV7_FIELD(IgnoreConcTextStats, Bool, bool, 1775)
  CV7_FIELD(LemmaFiguresInForce, Bool, bool, 1777)
  CV7_FIELD(KeepCase, Bool, bool, 1778)
  CV7_FIELD(TimelineComputed, Bool, bool, 1779)
  CV7_FIELD(CheckStopListAfter, Bool, bool, 1781)
  CV7_FIELD(PlotOption, U8, std::uint8_t, 1782)
  CV7_FIELD(SearchWordsWithTagInfo, U8, std::uint8_t, 1783)
  CV7_FIELD(AllowedWordGap, I32, std::int32_t, 1784)

  // The collocate horizons as the one 32-bit value some readers take.
  std::uint32_t CollocateHorizons() const { return U32(kCollocateHorizonLeft); }
};
static_assert(sizeof(TConcSettingsRec32) == 2580);

// ---------------------------------------------------------------------------
// Association (relationship) settings of a word-list index (180 bytes).
//
// | offset | width      | field                                               |
// |--------|------------|-----------------------------------------------------|
// | 0      | byte       | block version (7 when saved)                        |
// | 1      | byte       | stop level for relationships                        |
// | 2      | byte       | omit pairs of a word with itself                    |
// | 3      | byte       | omit types containing "#"                           |
// | 4      | byte       | show pairs both ways                                |
// | 5      | byte       | recompute the token count from the current list     |
// | 6      | byte       | look left and right (otherwise right only)          |
// | 7      | byte       | stop-list test: 1 first, 2 second, 3 either word    |
// | 8      | byte       | threshold mode: 0 all scores, otherwise any         |
// | 16     | uint16     | span on each side                                   |
// | 24     | float      | largest share of all tokens (per cent) of a type    |
// | 28     | 7 x float  | thresholds: Dice, MI, MI3, Z, log-likelihood, T, LR |
// | 96     | int32      | minimum number of texts of a pair                   |
// ---------------------------------------------------------------------------
struct TMutual_info_settings32 : RawRecord<180> {
  CV7_FIELD(Version, U8, std::uint8_t, 0)
  CV7_FIELD(StopLevel, U8, std::uint8_t, 1)
  CV7_FIELD(OmitSelfPairs, Bool, bool, 2)
  CV7_FIELD(OmitNumbers, Bool, bool, 3)
  CV7_FIELD(PairsBothWays, Bool, bool, 4)
  CV7_FIELD(RecomputeTokenCount, Bool, bool, 5)
  CV7_FIELD(LookLeftAndRight, Bool, bool, 6)
  CV7_FIELD(StopListTest, U8, std::uint8_t, 7)
  CV7_FIELD(ThresholdMode, U8, std::uint8_t, 8)
  CV7_FIELD(Span, U16, std::uint16_t, 16)
  CV7_FIELD(MaxPercent, F32, float, 24)
  CV7_FIELD(MinTexts, I32, std::int32_t, 96)
  static constexpr std::size_t kThresholds = 28;
  static constexpr int kScoreMI = 1;
  float Threshold(int score) const {
    Assert(score >= 0 && score < 7, "association score out of range");
    return F32(kThresholds + 4 * score);
  }
  void SetThreshold(int score, float v) {
    Assert(score >= 0 && score < 7, "association score out of range");
    SetF32(kThresholds + 4 * score, v);
  }
};
static_assert(sizeof(TMutual_info_settings32) == 180);

// ---------------------------------------------------------------------------
// Word-list index settings (3352 bytes): running-word offset (int32 at 0),
// text settings (3028 bytes at 4), association settings (180 bytes at 3032),
// the index's own settings (140 bytes at 3212). Own-settings offsets below
// are from the start of the whole record (own offset + 3212).
//
// | own | width   | field                                                   |
// |-----|---------|---------------------------------------------------------|
// | 0   | 2xint16 | collocate horizons copied from the concordance settings |
// | 28  | int32   | tokens that do not count                                |
// | 32  | int32   | smallest cluster size                                   |
// | 36  | int32   | minimum frequency of a type to show                     |
// | 40  | float   | largest share of tokens (per cent) for clusters         |
// | 44  | byte    | cluster boundary level 0..6                             |
// | 48  | int32   | largest cluster size (at most 102)                      |
// | 52  | uint32  | time limit in seconds (0 none)                          |
// | 56  | byte    | omit phrase frames                                      |
// | 57  | byte    | include dispersion in clusters                          |
// | 60  | byte    | use the stop list                                       |
// | 72  | byte    | process all types                                       |
// | 73  | byte    | clusters per text                                       |
// | 74  | byte    | the index is UTF-16                                     |
// | 75  | byte    | the text mode has been set                              |
// | 76  | uint32  | index version                                           |
// | 80  | int32   | minimum frequency of a type                             |
// | 84  | int32   | running words at the start of the latest text           |
// ---------------------------------------------------------------------------
struct TWordlistIndexSettingsRec32 : RawRecord<3352> {
  static constexpr std::size_t kTextSettings = 4;
  static constexpr std::size_t kAssociation = 3032;
  static constexpr std::size_t kOwn = 3212;
  static constexpr std::size_t kOwnSize = 140;
  CV7_FIELD(RunningWordOffset, I32, std::int32_t, 0)
  CV7_FIELD(OwnCollocateHorizons, U32, std::uint32_t, kOwn + 0)
  CV7_FIELD(UncountedTokens, I32, std::int32_t, kOwn + 28)
  CV7_FIELD(MinClusterSize, I32, std::int32_t, kOwn + 32)
  CV7_FIELD(MinToShow, I32, std::int32_t, kOwn + 36)
  CV7_FIELD(ClusterMaxPercent, F32, float, kOwn + 40)
  CV7_FIELD(ClusterBoundaryLevel, U8, std::uint8_t, kOwn + 44)
  CV7_FIELD(MaxClusterSize, I32, std::int32_t, kOwn + 48)
  CV7_FIELD(TimeLimitSeconds, U32, std::uint32_t, kOwn + 52)
  CV7_FIELD(OmitPhraseFrames, Bool, bool, kOwn + 56)
  CV7_FIELD(IncludeDispersion, Bool, bool, kOwn + 57)
  CV7_FIELD(UseStopList, Bool, bool, kOwn + 60)
  CV7_FIELD(ProcessAll, Bool, bool, kOwn + 72)
  CV7_FIELD(ClustersPerText, Bool, bool, kOwn + 73)
  CV7_FIELD(IsUnicode, Bool, bool, kOwn + 74)
  CV7_FIELD(TextModeSet, Bool, bool, kOwn + 75)
  CV7_FIELD(IndexVersion, U32, std::uint32_t, kOwn + 76)
  CV7_FIELD(MinFrequency, I32, std::int32_t, kOwn + 80)
  CV7_FIELD(LatestTextStart, I32, std::int32_t, kOwn + 84)

  textsett_rec32 TextSettings() const;
  void SetTextSettings(const textsett_rec32& t);
  TMutual_info_settings32 Association() const;
  void SetAssociation(const TMutual_info_settings32& a);
};
static_assert(sizeof(TWordlistIndexSettingsRec32) == 3352);
static_assert(TWordlistIndexSettingsRec32::kOwn + TWordlistIndexSettingsRec32::kOwnSize == 3352);

// ---------------------------------------------------------------------------
// Plot settings (60 bytes).
// | 1 byte store context with each hit | 2 byte uniform plot | 3 byte context
// shown on hover | 12 int32 characters of context | 16 int32 most
// concordance lines for which context is stored |
// ---------------------------------------------------------------------------
struct TPlotSettingsRec : RawRecord<60> {
  CV7_FIELD(IncludeContexts, Bool, bool, 1)
  CV7_FIELD(UniformPlot, Bool, bool, 2)
  CV7_FIELD(ContextHover, Bool, bool, 3)
  CV7_FIELD(ContextLength, I32, std::int32_t, 12)
  CV7_FIELD(MaxContexts, I32, std::int32_t, 16)
};
static_assert(sizeof(TPlotSettingsRec) == 60);

// ---------------------------------------------------------------------------
// Detailed-consistency settings (56 bytes).
// | 0 int32 number of texts | 4 byte frequencies as percentages of the row
// total | 12 int32 minimum total | 16 int32 minimum number of texts |
// ---------------------------------------------------------------------------
struct TDetailedConsistencySettingsRec : RawRecord<56> {
  CV7_FIELD(NumberOfTexts, I32, std::int32_t, 0)
  CV7_FIELD(ShowAsPercentages, Bool, bool, 4)
  CV7_FIELD(MinTotal, I32, std::int32_t, 12)
  CV7_FIELD(MinTexts, I32, std::int32_t, 16)
};
static_assert(sizeof(TDetailedConsistencySettingsRec) == 56);

// ---------------------------------------------------------------------------
// Collocate-script limits (84 bytes), int32 each: 0 longest word, 4 shortest
// word, 8 highest word frequency, 12 lowest word frequency, 16 most texts,
// 20 fewest texts, 24 highest collocate-list total, 28 lowest collocate-list
// total, 32 highest collocate total column, 36 lowest collocate total column.
// ---------------------------------------------------------------------------
struct TCollocateScriptSettingsRec : RawRecord<84> {
  CV7_FIELD(MaxWordLength, I32, std::int32_t, 0)
  CV7_FIELD(MinWordLength, I32, std::int32_t, 4)
  CV7_FIELD(MaxWordFrequency, I32, std::int32_t, 8)
  CV7_FIELD(MinWordFrequency, I32, std::int32_t, 12)
  CV7_FIELD(MaxFiles, I32, std::int32_t, 16)
  CV7_FIELD(MinFiles, I32, std::int32_t, 20)
  CV7_FIELD(MaxListTotal, I32, std::int32_t, 24)
  CV7_FIELD(MinListTotal, I32, std::int32_t, 28)
  CV7_FIELD(MaxCollocateTotal, I32, std::int32_t, 32)
  CV7_FIELD(MinCollocateTotal, I32, std::int32_t, 36)
};
static_assert(sizeof(TCollocateScriptSettingsRec) == 84);

// ---------------------------------------------------------------------------
// Moving-window settings (32 bytes), int32 each: 0 window size in tokens,
// 4 most frequent words to exclude, 12 minimum frequency of a type inside a
// window, 16 number of runs.
// ---------------------------------------------------------------------------
struct TMovingWindowSettingsRec : RawRecord<32> {
  CV7_FIELD(WindowSize, I32, std::int32_t, 0)
  CV7_FIELD(ExcludeMostFrequent, I32, std::int32_t, 4)
  CV7_FIELD(MinFrequency, I32, std::int32_t, 12)
  CV7_FIELD(Runs, I32, std::int32_t, 16)
};
static_assert(sizeof(TMovingWindowSettingsRec) == 32);

// ---------------------------------------------------------------------------
// Ruler, plot and word-cloud features (44 bytes): ten colours (uint32 at
// 4 x i, i = 0 plot marks, 1 unused, 2 ruler marks, 3 margins, 4 word-cloud
// shapes, 5 word-cloud window, 6 matched, 7 joined, 8 marked head, 9 marked
// member), then the number of plot divisions (int32 at 40).
// ---------------------------------------------------------------------------
struct TRulerPlotWordCloudFeatures : RawRecord<44> {
  static constexpr int kColours = 10;
  CV7_FIELD(PlotDivisions, I32, std::int32_t, 40)
  std::uint32_t Colour(int i) const {
    Assert(i >= 0 && i < kColours, "ruler colour index out of range");
    return U32(4 * i);
  }
  void SetColour(int i, std::uint32_t c) {
    Assert(i >= 0 && i < kColours, "ruler colour index out of range");
    SetU32(4 * i, c);
  }
};
static_assert(sizeof(TRulerPlotWordCloudFeatures) == 44);

// ---------------------------------------------------------------------------
// Key-words settings (2664 bytes).
//
// | offset | width        | field                                           |
// |--------|--------------|-------------------------------------------------|
// | 0      | 1040         | language part of the study list's text settings |
// | 1040   | float        | largest p value kept                            |
// | 1044   | int16        | smallest frequency looked at                    |
// | 1048   | int32        | largest number of key words kept                |
// | 1052   | int32        | running words of the study list                 |
// | 1056   | int32        | running words of the reference list             |
// | 1060   | 6 x int32    | min cluster freq, min link type freq, max       |
// |        |              | compute link freq, min link strength, min link  |
// |        |              | distance, max link distance                     |
// | 1084   | 223 x UTF-16 | study word-list file names joined by ","        |
// | 1530   | byte         | use BIC for plot keyness                        |
// | 1579   | byte         | exclude negative key words                      |
// | 1580   | byte         | passes: 0 one, 1 two                            |
// | 1581   | byte         | plots computed                                  |
// | 1582   | byte         | links computed                                  |
// | 1588   | byte         | study list covers several texts                 |
// | 1589   | byte         | full lemma processing                           |
// | 1590   | byte         | lemmas met                                      |
// | 1592   | int32        | record version                                  |
// | 1596   | int32        | percentage of study words found                 |
// | 1600   | float        | minimum percentage of texts                     |
// | 1604   | float        | minimum log ratio                               |
// | 1608   | float        | minimum BIC                                     |
// | 1620   | 261 x UTF-16 | source text name                                |
// | 2142   | 261 x UTF-16 | reference corpus file name                      |
// ---------------------------------------------------------------------------
struct CV_keywords_settings_type32 : RawRecord<2664> {
  CV7_FIELD(MaxPValue, F32, float, 1040)
  CV7_FIELD(MinFreq, I16, std::int16_t, 1044)
  CV7_FIELD(MaxWanted, I32, std::int32_t, 1048)
  CV7_FIELD(StudyTokens, I32, std::int32_t, 1052)
  CV7_FIELD(RcTokens, I32, std::int32_t, 1056)
  CV7_FIELD(MinClusterFreq, I32, std::int32_t, 1060)
  CV7_FIELD(MinLinkTypeFreq, I32, std::int32_t, 1064)
  CV7_FIELD(MaxComputeLinkFreq, I32, std::int32_t, 1068)
  CV7_FIELD(MinLinkStrength, I32, std::int32_t, 1072)
  CV7_FIELD(MinLinkDistance, I32, std::int32_t, 1076)
  CV7_FIELD(MaxLinkDistance, I32, std::int32_t, 1080)
  CV7_WIDE_FIELD(StudyFilenames, 1084, 223)
  CV7_FIELD(UseBICForPlotKeyness, Bool, bool, 1530)
  CV7_FIELD(ExcludeNegatives, Bool, bool, 1579)
  CV7_FIELD(HandleAmount, U8, std::uint8_t, 1580)
  CV7_FIELD(PlotsComputed, Bool, bool, 1581)
  CV7_FIELD(LinksComputed, Bool, bool, 1582)
  CV7_FIELD(SeveralTexts, Bool, bool, 1588)
  CV7_FIELD(FullLemmaProcessing, Bool, bool, 1589)
  CV7_FIELD(LemmasMet, Bool, bool, 1590)
  CV7_FIELD(Version, I32, std::int32_t, 1592)
  CV7_FIELD(PercentFound, I32, std::int32_t, 1596)
  CV7_FIELD(MinPcTexts, F32, float, 1600)
  CV7_FIELD(MinLogRatio, F32, float, 1604)
  CV7_FIELD(MinBIC, F32, float, 1608)
  CV7_WIDE_FIELD(SourceTextName, 1620, 261)
  CV7_WIDE_FIELD(RefCorpusName, 2142, 261)

  fixed_lang_details_rec32 Language() const;
  void SetLanguage(const fixed_lang_details_rec32& language);
};
static_assert(sizeof(CV_keywords_settings_type32) == 2664);

// ---------------------------------------------------------------------------
// Key-words database settings (68 bytes).
// | 0 int32 total texts | 4 int32 minimum texts of a word | 8 int32 minimum
// texts of associates | 12 int32 minimum key words per file | 16 byte
// association statistic | 17 byte related clusters present | 20 float
// minimum associate strength | 24 int32 related clusters | 28 int32 minimum
// clump match percent |
// ---------------------------------------------------------------------------
struct TKWDBSettingsRec : RawRecord<68> {
  CV7_FIELD(TotalTexts, I32, std::int32_t, 0)
  CV7_FIELD(MinTexts, I32, std::int32_t, 4)
  CV7_FIELD(MinAssociateTexts, I32, std::int32_t, 8)
  CV7_FIELD(MinKeyWordsPerFile, I32, std::int32_t, 12)
  CV7_FIELD(AssociationStatistic, U8, std::uint8_t, 16)
  CV7_FIELD(RelatedClustersPresent, Bool, bool, 17)
  CV7_FIELD(MinAssociateStrength, F32, float, 20)
  CV7_FIELD(RelatedClusters, I32, std::int32_t, 24)
  CV7_FIELD(MinClumpMatchPercent, I32, std::int32_t, 28)
};
static_assert(sizeof(TKWDBSettingsRec) == 68);

// ---------------------------------------------------------------------------
// Printer settings as the settings buffer keeps them (920 bytes; the same
// layout as the print routines' printer record).
// | 0 uint16 filled (0: not yet) | 572 byte header wanted | 573 byte footer
// wanted | 574 81 x UTF-16 header | 736 81 x UTF-16 footer | 900, 904, 908,
// 912 float left, right, top, bottom margins | 916 byte units 0 inches,
// 1 centimetres, 2 pixels | 917 byte monochrome (printing not in colour) |
// 918 byte orientation 0 portrait, 1 landscape |
// ---------------------------------------------------------------------------
struct TPrinterSettingsBlock : RawRecord<920> {
  CV7_FIELD(Filled, U16, std::uint16_t, 0)
  CV7_FIELD(HeaderWanted, Bool, bool, 572)
  CV7_FIELD(FooterWanted, Bool, bool, 573)
  CV7_WIDE_FIELD(Header, 574, 81)
  CV7_WIDE_FIELD(Footer, 736, 81)
  CV7_FIELD(LeftMargin, F32, float, 900)
  CV7_FIELD(RightMargin, F32, float, 904)
  CV7_FIELD(TopMargin, F32, float, 908)
  CV7_FIELD(BottomMargin, F32, float, 912)
  CV7_FIELD(Units, U8, std::uint8_t, 916)
  CV7_FIELD(Monochrome, Bool, bool, 917)
  CV7_FIELD(Orientation, U8, std::uint8_t, 918)
};
static_assert(sizeof(TPrinterSettingsBlock) == 920);

// The progress parameter block a tool hands to the controller (832 bytes,
// opaque here).
struct tProgressParams : RawRecord<832> {};
static_assert(sizeof(tProgressParams) == 832);

// ---------------------------------------------------------------------------
// Character n-gram settings (44 bytes).
// | 0 byte omit n-grams with few contexts | 4 int32 min freq | 8 int32 max
// freq | 12 int32 min texts | 16 int32 max texts | 20 int32 min characters |
// 24 int32 max characters | 28 int32 min context occurrences | 32 int32 max
// context words | 36 word-initial | 37 word-medial | 38 word-final |
// 39 include punctuation | 40 include digits | 41 ignore word positions |
// ---------------------------------------------------------------------------
struct TCharGramSettingsRec : RawRecord<44> {
  CV7_FIELD(OmitFewContexts, Bool, bool, 0)
  CV7_FIELD(MinFreq, I32, std::int32_t, 4)
  CV7_FIELD(MaxFreq, I32, std::int32_t, 8)
  CV7_FIELD(MinTexts, I32, std::int32_t, 12)
  CV7_FIELD(MaxTexts, I32, std::int32_t, 16)
  CV7_FIELD(MinCharacters, I32, std::int32_t, 20)
  CV7_FIELD(MaxCharacters, I32, std::int32_t, 24)
  CV7_FIELD(MinContextOccurrences, I32, std::int32_t, 28)
  CV7_FIELD(MaxContextWords, I32, std::int32_t, 32)
  CV7_FIELD(WordInitial, Bool, bool, 36)
  CV7_FIELD(WordMedial, Bool, bool, 37)
  CV7_FIELD(WordFinal, Bool, bool, 38)
  CV7_FIELD(IncludePunctuation, Bool, bool, 39)
  CV7_FIELD(IncludeDigits, Bool, bool, 40)
  CV7_FIELD(IgnoreWordPositions, Bool, bool, 41)
};
static_assert(sizeof(TCharGramSettingsRec) == 44);

// Concgram settings (8 bytes): 0 show as tree, 1 always by frequency,
// 2 uint16 separator character for copying.
struct TConcgramSettingsRec : RawRecord<8> {
  CV7_FIELD(ShowAsTree, Bool, bool, 0)
  CV7_FIELD(AlwaysByFrequency, Bool, bool, 1)
  CV7_FIELD(Separator, U16, std::uint16_t, 2)
};
static_assert(sizeof(TConcgramSettingsRec) == 8);

// Mutual-information choices of concgrams (40 bytes): 0 process all words;
// 4 + m switched on (byte) and 12 + 4m threshold (float) for measures
// m = 0..6, in the order of the seven association scores.
struct TConcgramMutualChecksRec : RawRecord<40> {
  static constexpr int kMeasures = 7;
  CV7_FIELD(ProcessAllWords, Bool, bool, 0)
  bool MeasureOn(int m) const { CheckMeasure(m); return Bool(4 + m); }
  void SetMeasureOn(int m, bool v) { CheckMeasure(m); SetBool(4 + m, v); }
  float Threshold(int m) const { CheckMeasure(m); return F32(12 + 4 * m); }
  void SetThreshold(int m, float v) { CheckMeasure(m); SetF32(12 + 4 * m, v); }

 private:
  static void CheckMeasure(int m) { Assert(m >= 0 && m < kMeasures, "measure out of range"); }
};
static_assert(sizeof(TConcgramMutualChecksRec) == 40);

// ---------------------------------------------------------------------------
// Media markers (1276 bytes).
// | 0 float grow/shrink factor | 4 int32 default duration (seconds) | 8 byte
// file-name location: 0 tag, 1 lookup table, 2 text file name | 10 31 x UTF-16
// marker of start of file name | 72 261 x UTF-16 lookup-table file | 594
// 11 x UTF-16 marker of duration | 616 11 x UTF-16 marker of where to start |
// 638 7 x (8 x UTF-16) extensions without "." | 750 261 x UTF-16 media folder |
// ---------------------------------------------------------------------------
struct TMediaMarkersRec : RawRecord<1276> {
  static constexpr int kExtensions = 7;
  static constexpr std::size_t kExtensionUnits = 8;
  static constexpr std::size_t kExtensionsOffset = 638;
  CV7_FIELD(GrowShrinkBy, F32, float, 0)
  CV7_FIELD(DefaultDuration, I32, std::int32_t, 4)
  CV7_FIELD(LocationMethod, U8, std::uint8_t, 8)
  CV7_WIDE_FIELD(FilenameStartMarker, 10, 31)
  CV7_WIDE_FIELD(LookupTableFile, 72, 261)
  CV7_WIDE_FIELD(DurationMarker, 594, 11)
  CV7_WIDE_FIELD(StartPlayingMarker, 616, 11)
  CV7_WIDE_FIELD(MediaFolder, 750, 261)
  WideString Extension(int i) const {
    Assert(i >= 0 && i < kExtensions, "media extension index out of range");
    return WideChars(kExtensionsOffset + i * kExtensionUnits * 2, kExtensionUnits);
  }
  void SetExtension(int i, WideView e) {
    Assert(i >= 0 && i < kExtensions, "media extension index out of range");
    SetWideChars(kExtensionsOffset + i * kExtensionUnits * 2, kExtensionUnits, e);
  }
};
static_assert(sizeof(TMediaMarkersRec) == 1276);
static_assert(TMediaMarkersRec::kExtensionsOffset + 7 * 16 == TMediaMarkersRec::kMediaFolder);

// Proxy settings (528 bytes): 0 261 x UTF-16 server, 524 int32 port.
struct TProxySettingsRec : RawRecord<528> {
  CV7_WIDE_FIELD(Server, 0, 261)
  CV7_FIELD(Port, I32, std::int32_t, 524)
};
static_assert(sizeof(TProxySettingsRec) == 528);

// Word-cloud settings (8 bytes): 0 background shape 1 rectangle, 2 rounded
// rectangle, 3 circle; 1 frequency coloured; 2 background filled.
struct TWordCloudSettingsRec : RawRecord<8> {
  CV7_FIELD(Shape, U8, std::uint8_t, 0)
  CV7_FIELD(FrequencyColoured, Bool, bool, 1)
  CV7_FIELD(BackgroundFilled, Bool, bool, 2)
};
static_assert(sizeof(TWordCloudSettingsRec) == 8);

// Colours and typeface of one word-handling kind (20 bytes): four colours
// (uint32 at 4 x i) and two typeface style bytes (16, 17; bold 1, italics 2,
// underline 4, strikeout 8).
struct TWordHandlingColourRec : RawRecord<20> {
  std::uint32_t Colour(int i) const {
    Assert(i >= 0 && i < 4, "word-handling colour index out of range");
    return U32(4 * i);
  }
  void SetColour(int i, std::uint32_t c) {
    Assert(i >= 0 && i < 4, "word-handling colour index out of range");
    SetU32(4 * i, c);
  }
  std::uint8_t Typeface(int i) const {
    Assert(i >= 0 && i < 2, "typeface index out of range");
    return U8(16 + i);
  }
  void SetTypeface(int i, std::uint8_t style) {
    Assert(i >= 0 && i < 2, "typeface index out of range");
    SetU8(16 + i, style);
  }
};
static_assert(sizeof(TWordHandlingColourRec) == 20);

}  // namespace cv7
