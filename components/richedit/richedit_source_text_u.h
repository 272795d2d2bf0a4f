// The source-text viewer: a read-only rich edit that shows a corpus text
// (loaded through TCVSourceTextFileStringList), with or without its markup
// tags, greys the tags, colours every occurrence of a key-word list in two
// colour schemes (ordinary and "negative" key words), steps from one
// coloured word to the next, marks one word at a byte offset an engine
// found, trims blank lines, and can be stopped while it works.
//
// Colouring is one pass over the text through the search-word sets; the
// positions it finds are kept in text order (start ascending, then
// key-word number), which GotoNextKW follows. Greying finds each tag's
// closing character with a finder whose answer only moves forward, so it
// stays linear however many opening characters have no closing one.
//
// Safety rules of this unit:
//  1. A file that cannot be read or deciphered answers false from
//     LoadedASourceText (logged) and leaves the viewer empty.
//  2. Greying sets the shared stop level to 0 for its run and puts back
//     the level it found when it ends, so a stop meant for another loop is
//     not swallowed.
//  3. GotoNextKW always returns: after one cycle through the positions
//     without an acceptable one it answers (-1, -1, -1).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "components/richedit/my_file_stringlists.h"
#include "suite/general/rich_edit_base.h"
#include "suite/general/rich_edit_routines.h"
#include "suite/general/simple_searchlist.h"

namespace cv7 {

// The section separator: a text holding it has a key-word section before
// it and the body after it.
inline constexpr char16_t kKWSectionSeparator = u'\uE00A';
inline constexpr TColor kGreyedMarkupColour = 0xC0C0C0;

enum class TNormalOrSpecial : std::uint8_t { Normal, Special };

// Called for each tag found while greying: (its position, the text length).
using TWhereAreWeEvent = std::function<void(std::int32_t here, std::int32_t textlen)>;

class TSourceTextRichEdit : public TRichEdit {
 public:
  TSourceTextRichEdit(TComponent* owner, WideView name);

  // --- loading and showing ---
  bool LoadedASourceText(const std::filesystem::path& file_name, LCID language, TProgressChangedFunct progress,
                         bool separate);
  void SeparateTextInTwo();
  void ShowTheText(bool trim);
  void SetWithOrWithoutMarkup(bool flag);
  void TrimTheText(bool allow_single_blanks);
  // False (the old file untouched) when the file cannot be written.
  bool SaveAsRTF(const std::filesystem::path& file_name) const;

  // --- key words ---
  void SetKWs(const TSimpleSearchlist& kws, TProgressChangedFunct progress);
  void DecideWhetherToHighlightNow(const TSimpleSearchlist& kws, TProgressChangedFunct progress);
  void HighlightKWs(const TSimpleSearchlist& kws, TProgressChangedFunct progress);
  void HighlightOneKW(WideView word, TProgressChangedFunct progress);
  void RedrawWithSameKWSHighlighted();
  void HighlightASourceTextWord(std::int64_t byte_position, std::int32_t length);
  void RestoreDefaultColours();
  std::int32_t HighlightsFoundCount() const { return fKW_Positions.Count(); }
  T3Longint GetAHghlightPosition(std::int32_t index) const { return fKW_Positions.Get(index); }
  std::int32_t CountOfKWPositions(std::int32_t kw_number) const;
  T3Longint GotoNextKW(bool previous, std::int32_t word_number);
  void GreyOutAnyMarkup(TWhereAreWeEvent found_one, TProgressChangedFunct progress);

  // --- appearance ---
  void SetColoursEtc(TNormalOrSpecial which, TColor text, TColor background, TFontStyles style);
  void SetNegativeColours(TColor text, TColor background, TFontStyles style);
  // The colours of an office style (tms_utils): normal text and background
  // from its base colours, key words from its highlight colours.
  void SetComponentStyle(int style);
  void SetFont(WideView name, std::int32_t size, std::int32_t pixels_per_inch);
  void SetBaseFontSize(std::int32_t size);
  // Nothing when the viewer takes its parent's font or neither the scale
  // nor the screen's pixels per inch changed since the last correction.
  void CorrectForScreenResolucao(double& scale);
  void SetMarkupEtc(std::int32_t span, char16_t on, char16_t off, bool without);
  void SetMarkupEtc(std::int32_t span, char16_t on, char16_t off) { SetMarkupEtc(span, on, off, false); }
  void Stop();

  const TSimpleSearchlist& KWs() const { return *fKWS; }
  const TCVSourceTextFileStringList& SourceText() const { return *fsource_txt; }
  const std::filesystem::path& FileName() const { return fFilename; }

  // --- published and public fields ---
  TProgressChangedFunct fProgress;
  char16_t fmarkup_on = u'<';
  char16_t fmarkup_off = u'>';
  std::int32_t fmarkup_span = 500;
  std::int32_t fBaseFontSize = 9;
  bool fKeepTrimming = false;
  bool without_markup = false;
  bool fTrimmingLines = false;
  TColor fDefTextColour = clBlack;
  TColor fDefTextFundoColour = clWhite;
  TColor fCorTextoKW = clBlack;
  TColor fCorTextoFundoKW = clWhite;
  TColor fCorNegativeTextoKW = 0;
  TColor fCorNegativeTextoFundoKW = 0;
  TFontStyles fEstiloTextoDefault = 0;
  TFontStyles fEstiloTextoKW = CFE_BOLD;
  TFontStyles fEstiloNegativeTextoKW = 0;
  TLineShowMessageEvent fOnLineShowMessage;
  WideString initial_KW_section_of_text;
  bool greyed_out = false;
  bool greying_text = false;
  bool highlighting = false;
  WideString header_end;
  std::int32_t current_PPI = 0;
  double currentFontScale = 0;
  std::int32_t current_pos = 0;
  std::int32_t min_sourceText_auto_highlight_lines = 300;
  std::int32_t SelectedHighlight = 0;
  // The key-word positions found, in text order.
  T3LongintList fKW_Positions;

 private:
  void PublishProperties();
  void ColourTagsFrom(WideView text, const TWhereAreWeEvent& found_one, const TProgressChangedFunct& progress);

  std::filesystem::path fFilename;
  std::unique_ptr<TCVSourceTextFileStringList> fsource_txt;
  std::unique_ptr<TSimpleSearchlist> fKWS;
};

}  // namespace cv7
