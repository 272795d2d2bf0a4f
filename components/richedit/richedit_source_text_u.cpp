/*
 * Shows a loaded text and colours its key words and tags. The loaded text stays in fsource_txt,
 * and ShowTheText rebuilds the display from it, so markup removal and line trimming change only
 * what is shown. HighlightKWs resets the colours, fills fKW_Positions and greys the tags again if
 * they were grey; GotoNextKW then walks those positions. Long work is steered by flags that Stop
 * lowers, and greying also heeds the shared panic_mode level.
 */
#include "components/richedit/richedit_source_text_u.h"

#include <algorithm>
#include <cmath>

#include "platform/format.h"
#include "platform/ui/ui_services.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/rtf_writer.h"
#include "suite/general/tms_utils.h"

namespace cv7 {

namespace {

// Puts back the stop level found on entry when it ends.
class TStopLevelKept {
 public:
  // Being tied to a scope, the level is put back even when a callback throws. Copying is barred
  // because a second copy would write the old level back again.
  TStopLevelKept() : found_(panic_mode.load()) { panic_mode.store(0); }
  ~TStopLevelKept() { panic_mode.store(found_); }
  TStopLevelKept(const TStopLevelKept&) = delete;
  TStopLevelKept& operator=(const TStopLevelKept&) = delete;

 private:
  std::uint8_t found_;
};

}  // namespace

TSourceTextRichEdit::TSourceTextRichEdit(TComponent* owner, WideView name)
    : TRichEdit(owner, name),
      fsource_txt(std::make_unique<TCVSourceTextFileStringList>(0)),
      fKWS(std::make_unique<TSimpleSearchlist>()) {
  ReadOnly = true;
  BorderWidth = 4;
  VerticalScrollBar = true;
  // Replaces the field's initial value with the size the control really starts with.
  fBaseFontSize = Font.Size;
  PublishProperties();
}

void TSourceTextRichEdit::PublishProperties() {
  // The setters only store the value, and refuse one of another type. A changed span or markup
  // setting shows once the text is next greyed or shown.
  Publish(u"MarkupSpan", {[this] { return TPropValue(std::int64_t{fmarkup_span}); },
                          [this](const TPropValue& v) {
                            if (!std::holds_alternative<std::int64_t>(v)) return false;
                            fmarkup_span = static_cast<std::int32_t>(std::get<std::int64_t>(v));
                            return true;
                          }});
  Publish(u"WithoutMarkup", {[this] { return TPropValue(without_markup); },
                             [this](const TPropValue& v) {
                               if (!std::holds_alternative<bool>(v)) return false;
                               without_markup = std::get<bool>(v);
                               return true;
                             }});
  Publish(u"BaseFontSize", {[this] { return TPropValue(std::int64_t{fBaseFontSize}); },
                            [this](const TPropValue& v) {
                              if (!std::holds_alternative<std::int64_t>(v)) return false;
                              fBaseFontSize = static_cast<std::int32_t>(std::get<std::int64_t>(v));
                              return true;
                            }});
}

// --- loading and showing ---------------------------------------------------------------------

bool TSourceTextRichEdit::LoadedASourceText(const std::filesystem::path& file_name, LCID language,
                                            TProgressChangedFunct progress, bool separate) {
  greyed_out = false;
  // Positions found in the text shown before would point into the new one.
  fKW_Positions.Clear();
  SelectedHighlight = 0;
  fsource_txt->Clear();
  // A progress function set earlier is kept here, while the loader gets the one passed in.
  if (!fProgress) fProgress = progress;
  fsource_txt->SetProgressProc(progress);
  // Emptied before loading, so a failed load does not leave the former text on show.
  Clear();
  fsource_txt->SetLanguage(language);
  if (!fsource_txt->LoadFromFile(file_name)) {
    AddToLogFile("source-text viewer: the text could not be shown: " + file_name.string());
    return false;
  }
  if (separate) SeparateTextInTwo();
  // Tested after the split, since the part behind the separator may be empty. fFilename is set
  // only beyond this point, so a failed load keeps the earlier name.
  if (fsource_txt->Count() == 0) return false;
  fFilename = file_name;
  ShowTheText(fTrimmingLines);
  return true;
}

void TSourceTextRichEdit::SeparateTextInTwo() {
  // A copy is needed because SetText below replaces the text it is cut from. Only the first
  // separator counts: found at 7, it sends characters 0 to 6 to the key-word section and those
  // from 8 on to the body.
  const WideString text(fsource_txt->Text());
  const std::size_t at = text.find(kKWSectionSeparator);
  if (at == WideString::npos) return;
  initial_KW_section_of_text = Trim(WideView(text).substr(0, at));
  fsource_txt->SetText(Trim(WideView(text).substr(at + 1)));
}

void TSourceTextRichEdit::ShowTheText(bool trim) {
  // Only the text without markup is trimmed as a whole: the loader's
  // positions must keep pointing into the text as loaded.
  if (without_markup) {
    SetText(Trim(WithoutMarkup(fsource_txt->Text(), fmarkup_on, fmarkup_off, fmarkup_span)));
  } else {
    SetText(fsource_txt->Text());
  }
  if (!trim) return;
  BeginUpdate();
  std::vector<WideString> lines = Lines();
  TrimAStringlist(lines, fKeepTrimming, fProgress);
  SetLines(lines);
  EndUpdate();
}

void TSourceTextRichEdit::SetWithOrWithoutMarkup(bool flag) {
  without_markup = flag;
  ShowTheText(fTrimmingLines);
}

// Works on the lines on show and leaves fsource_txt alone, so ShowTheText can bring the untrimmed
// text back.
void TSourceTextRichEdit::TrimTheText(bool allow_single_blanks) {
  BeginUpdate();
  std::vector<WideString> lines = Lines();
  TrimAStringlist(lines, allow_single_blanks);
  SetLines(lines);
  EndUpdate();
}

bool TSourceTextRichEdit::SaveAsRTF(const std::filesystem::path& file_name) const {
  return SaveRichEditAsRtf(*this, file_name);
}

// --- key words -------------------------------------------------------------------------------

void TSourceTextRichEdit::SetKWs(const TSimpleSearchlist& kws, TProgressChangedFunct progress) {
  // KWs() hands out a reference to this very list, so the argument may be the list itself and then
  // needs no copy.
  if (&kws != fKWS.get()) *fKWS = kws;
  fProgress = std::move(progress);
}

void TSourceTextRichEdit::DecideWhetherToHighlightNow(const TSimpleSearchlist& kws, TProgressChangedFunct progress) {
  SetKWs(kws, progress);
  // With the default limit of 300, a text of 299 lines is coloured at once. At 300 the list is
  // only stored and the colouring waits for a call to HighlightKWs.
  if (LineCount() < min_sourceText_auto_highlight_lines) HighlightKWs(*fKWS, progress);
  if (progress) progress(0);
}

// Stores the list, wipes the old colours, then colours the whole text afresh. The wipe must come
// first, or words of an earlier list would stay coloured.
void TSourceTextRichEdit::HighlightKWs(const TSimpleSearchlist& kws, TProgressChangedFunct progress) {
  highlighting = true;
  if (&kws != fKWS.get()) *fKWS = kws;
  RestoreDefaultColours();
  const std::int32_t found = RichEdit_ColourAllTheseWords(
      *this, header_end, fCorTextoKW, fCorTextoFundoKW, fCorNegativeTextoKW, fCorNegativeTextoFundoKW, fEstiloTextoKW,
      fEstiloNegativeTextoKW, *fKWS, fKW_Positions, progress, highlighting);
  if (found < 0) SetSel(0, 0);
  // The wipe above also removed the grey from the tags. No found_one is passed, so this second
  // greying does not report tags to the caller.
  if (greyed_out) GreyOutAnyMarkup(nullptr, progress);
  if (progress) progress(0);
  if (fKW_Positions.Count() > 0) SelectedHighlight = 0;
  highlighting = false;
}

void TSourceTextRichEdit::HighlightOneKW(WideView word, TProgressChangedFunct progress) {
  // Takes the locale from the current list, so it must be built before that list is replaced.
  TSimpleSearchlist one(fKWS->Locale());
  one.Add(word, FlagsFromSW(word));
  *fKWS = one;
  HighlightKWs(*fKWS, std::move(progress));
}

void TSourceTextRichEdit::RedrawWithSameKWSHighlighted() {
  // Taken before Clear, which would otherwise empty the only copy used here.
  const WideString text = Text();
  Clear();
  SetText(text);
  HighlightKWs(*fKWS, nullptr);
}

// The engine counts bytes, the control characters, so the loader translates the start. The length
// goes on unchanged and must already be in characters.
void TSourceTextRichEdit::HighlightASourceTextWord(std::int64_t byte_position, std::int32_t length) {
  const std::int32_t start = fsource_txt->RichedCharacterPosition(byte_position);
  RichEdit_ColourASection(*this, start, length, fCorTextoKW, fCorTextoFundoKW, fEstiloTextoKW);
  SetSel(SelStart(), 0);
}

void TSourceTextRichEdit::RestoreDefaultColours() {
  Color = fDefTextFundoColour;
  // Style 0 takes off bold and the like along with the colours.
  RichEdit_ColourASection(*this, 0, GetTextLen(), fDefTextColour, fDefTextFundoColour, 0);
}

std::int32_t TSourceTextRichEdit::CountOfKWPositions(std::int32_t kw_number) const {
  // In each entry a is the start position and c the key-word number.
  return static_cast<std::int32_t>(std::count_if(fKW_Positions.Items().begin(), fKW_Positions.Items().end(),
                                                 [&](const T3Longint& p) { return p.c == kw_number; }));
}

// Steps first and looks afterwards, so repeated calls move on. A negative word_number accepts any
// key word and wraps round: with three positions, going on from 2 leads to 0. With a given
// word_number the search stops at either end, resets the index to 0 and answers none.
T3Longint TSourceTextRichEdit::GotoNextKW(bool previous, std::int32_t word_number) {
  constexpr T3Longint kNone{-1, -1, -1};
  const std::int32_t n = fKW_Positions.Count();
  if (fKWS->Count() == 0 || n == 0) return kNone;
  // One full cycle is enough: after it no position can be accepted.
  for (std::int32_t step = 0; step <= n; ++step) {
    SelectedHighlight += previous ? -1 : 1;
    if (SelectedHighlight < 0 || SelectedHighlight >= n) {
      if (word_number >= 0) {
        SelectedHighlight = 0;
        return kNone;
      }
      SelectedHighlight = previous ? n - 1 : 0;
    }
    const T3Longint p = fKW_Positions.Get(SelectedHighlight);
    // Passes over entries without a valid start and those of other key words.
    if (p.a < 0 || (word_number >= 0 && p.c != word_number)) continue;
    const std::int32_t line = LineFromChar(p.a);
    if (fOnLineShowMessage) fOnLineShowMessage(*this, SelectedHighlight, n, line, LineCount());
    CentreLineVerticallyInEdit(*this, line);
    RichEdit_ScrollToPOsition(*this, p.a);
    SetSel(p.a, 1);
    return p;
  }
  SelectedHighlight = 0;
  return kNone;
}

void TSourceTextRichEdit::GreyOutAnyMarkup(TWhereAreWeEvent found_one, TProgressChangedFunct progress) {
  // Stays set after the run, which tells HighlightKWs to grey the tags again. greying_text, by
  // contrast, is up only while the loop works.
  greyed_out = true;
  BeginUpdate();
  {
    // The inner block ends its life before the view is reset, so the shared level is already back
    // by then.
    const TStopLevelKept stop_level;
    greying_text = true;
    // The model counts a line break as one character already, so the text
    // needs no carriage returns taken out; colouring leaves it as it is.
    ColourTagsFrom(Text(), found_one, progress);
    greying_text = false;
  }
  SetSel(0, 0);
  TopLine = 0;
  EndUpdate();
  Invalidate();
}

void TSourceTextRichEdit::ColourTagsFrom(WideView text, const TWhereAreWeEvent& found_one,
                                         const TProgressChangedFunct& progress) {
  const auto length = static_cast<std::int32_t>(text.size());
  TNextClosingFinder next_close(text, fmarkup_off);
  std::int32_t last_percent = -1;
  for (std::size_t from = 0; panic_mode.load() < 2 && greying_text;) {
    const std::size_t open = text.find(fmarkup_on, from);
    if (open == WideView::npos) break;
    const auto here = static_cast<std::int32_t>(open);
    if (progress && length > 0) {
      // Widened to 64 bits because a position of 30,000,000 times 100 would overflow 32.
      const auto percent = static_cast<std::int32_t>(std::int64_t{here} * 100 / length);
      // Reports a percentage only when it differs from the last one, not once per tag.
      if (percent != last_percent) progress(last_percent = percent);
    }
    MyYieldProcess();
    if (found_one) found_one(here, length);
    // Code run by the yield or by found_one may have called Stop, so the flags are tested again
    // before anything is coloured.
    if (panic_mode.load() >= 2 || !greying_text) break;
    const std::int32_t close = next_close.After(here);
    // A missing closing character fails the first test, one too far off the second. Tags at 10 and
    // 14 colour five characters, both ends included.
    if (close < length && close - here <= fmarkup_span) {
      RichEdit_ColourASection(*this, here, close - here + 1, kGreyedMarkupColour, fDefTextFundoColour,
                              fEstiloTextoDefault);
      current_pos = here;
    }
    // Goes on just behind the opening character, not behind the closing one, so in "<a<b>" the
    // second opening is looked at too. An unclosed one does not hide the tags after it.
    from = open + 1;
  }
}

// --- appearance ------------------------------------------------------------------------------

void TSourceTextRichEdit::SetColoursEtc(TNormalOrSpecial which, TColor text, TColor background, TFontStyles style) {
  if (which == TNormalOrSpecial::Normal) {
    Color = background;
    fDefTextColour = text;
    fDefTextFundoColour = background;
    fEstiloTextoDefault = style;
  } else {
    fCorTextoKW = text;
    fCorTextoFundoKW = background;
    fEstiloTextoKW = style;
  }
}

void TSourceTextRichEdit::SetNegativeColours(TColor text, TColor background, TFontStyles style) {
  fCorNegativeTextoKW = text;
  fCorNegativeTextoFundoKW = background;
  fEstiloNegativeTextoKW = style;
}

void TSourceTextRichEdit::SetComponentStyle(int style) {
  fDefTextColour = GetABaseTMSTextColour(style);
  // One value for both, so the control's background and that behind the characters match. Styles
  // and the negative colours are not touched.
  Color = fDefTextFundoColour = GetABaseTMSBackgroundColour(style);
  fCorTextoKW = GetAHighlightedTMSTextColour(style);
  fCorTextoFundoKW = GetAHighlightTMSBackgroundColour(style);
  Invalidate();
}

void TSourceTextRichEdit::SetFont(WideView name, std::int32_t size, std::int32_t /*pixels_per_inch*/) {
  Font.Name = WideString(name);
  // Kept as the base only; CorrectForScreenResolucao derives Font.Size from it.
  fBaseFontSize = size;
}

void TSourceTextRichEdit::SetBaseFontSize(std::int32_t size) {
  fBaseFontSize = size;
  Invalidate();
}

void TSourceTextRichEdit::CorrectForScreenResolucao(double& scale) {
  const std::int32_t ppi = Screen().PixelsPerInch();
  // Both stored values start at 0, so the first call with a real scale gets through unless the
  // parent's font is used.
  if (ParentFont || (scale == currentFontScale && ppi == current_PPI)) return;
  currentFontScale = scale;
  current_PPI = ppi;
  // Scaled from the base size, not from the current one, so repeated corrections do not build up.
  Font.Size = SpecifiedFontScaled(fBaseFontSize, ppi, scale);
  Invalidate();
}

// Stores the settings without redrawing; the next ShowTheText or greying uses them.
void TSourceTextRichEdit::SetMarkupEtc(std::int32_t span, char16_t on, char16_t off, bool without) {
  fmarkup_span = span;
  fmarkup_on = on;
  fmarkup_off = off;
  without_markup = without;
}

// Lowers the flags of colouring, greying and trimming before calling StopProcessing.
// ColourTagsFrom sees greying_text down at its next test and leaves the remaining tags as they
// are.
void TSourceTextRichEdit::Stop() {
  highlighting = false;
  greying_text = false;
  fKeepTrimming = false;
  StopProcessing();
}

}  // namespace cv7
