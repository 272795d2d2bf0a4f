// The rich-text document model under the suite's rich edits: UTF-16 text in
// which a line break is one character (LF), character formats kept as an
// interval map of runs, bulleted paragraphs, the selection and caret, the
// first line shown, and screen updating off/on as a counter.
//
// Character formats travel as TCharFormat: a mask saying which attributes
// a change sets and the effects and values it sets them to (bold 1,
// italic 2, underline 4, strike-out 8, link 0x20; text colour, background
// colour and face name by their own mask bits). A face name is cut to 31
// characters. Runs that end up alike are merged, so the map holds one entry
// per change of format, however often a range was formatted.
//
// Web addresses (http://, https://, ftp://, www., mailto:) are recognised
// whenever the text changes, when AutoUrlDetect is on; they read as links
// like text formatted as one. Clicking is the owner's business: a link's
// range reaches the LinkNotice hook, nothing is ever opened here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/base_types.h"
#include "platform/ui/component.h"
#include "platform/ui/ui_types.h"

namespace cv7 {

// Mask and effect bits of a character format.
inline constexpr std::uint32_t CFM_BOLD = 0x00000001;
inline constexpr std::uint32_t CFM_ITALIC = 0x00000002;
inline constexpr std::uint32_t CFM_UNDERLINE = 0x00000004;
inline constexpr std::uint32_t CFM_STRIKEOUT = 0x00000008;
inline constexpr std::uint32_t CFM_LINK = 0x00000020;
inline constexpr std::uint32_t CFM_BACKCOLOR = 0x04000000;
inline constexpr std::uint32_t CFM_FACE = 0x20000000;
inline constexpr std::uint32_t CFM_COLOR = 0x40000000;
inline constexpr std::uint32_t CFE_BOLD = CFM_BOLD;
inline constexpr std::uint32_t CFE_ITALIC = CFM_ITALIC;
inline constexpr std::uint32_t CFE_UNDERLINE = CFM_UNDERLINE;
inline constexpr std::uint32_t CFE_STRIKEOUT = CFM_STRIKEOUT;
inline constexpr std::uint32_t CFE_LINK = CFM_LINK;
inline constexpr std::uint32_t kStyleEffects = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT;
inline constexpr std::size_t kMaxFaceNameChars = 31;

// A font style as a set of the style bits (bold 1, italic 2, underline 4,
// strike-out 8).
using TFontStyles = std::uint8_t;

// A change of character format: the attributes named in mask take the
// values given.
struct TCharFormat {
  std::uint32_t mask = 0;
  std::uint32_t effects = 0;
  TColor text_colour = clBlack;
  TColor back_colour = clWhite;
  WideString face;
};

// The attributes of one run of characters.
struct TCharAttributes {
  std::uint32_t effects = 0;  // style bits and link
  TColor text_colour = clBlack;
  TColor back_colour = clWhite;
  WideString face;
  friend bool operator==(const TCharAttributes&, const TCharAttributes&) = default;
};

// A run of alike characters: [start, start + length).
struct TCharRun {
  std::int32_t start = 0;
  std::int32_t length = 0;
  TCharAttributes attributes;
};

class TRichEdit : public TControl {
 public:
  TRichEdit(TComponent* owner, WideView name);

  // --- text ---
  // Replaces the whole text (CR LF and lone CR become LF); formats return
  // to the default, the selection to the start.
  void SetText(WideView text);
  const WideString& Text() const { return text_; }
  std::int32_t GetTextLen() const { return static_cast<std::int32_t>(text_.size()); }
  void Clear() { SetText(u""); }
  // Replaces the selection by text (in the format of the character before
  // it) and leaves the caret after it.
  void ReplaceSel(WideView text);

  // --- lines (paragraphs) ---
  std::int32_t LineCount() const;
  WideString Line(std::int32_t line) const;
  std::vector<WideString> Lines() const;
  // Replaces the lines (each becomes one paragraph).
  void SetLines(const std::vector<WideString>& lines);
  // The line holding position pos (positions past the end: the last line).
  std::int32_t LineFromChar(std::int32_t pos) const;
  // The position of the line's first character; -1 for a line beyond the
  // text.
  std::int32_t LineIndex(std::int32_t line) const;

  // --- selection ---
  std::int32_t SelStart() const { return sel_start_; }
  std::int32_t SelLength() const { return sel_length_; }
  // Clamped to the text.
  void SetSel(std::int32_t start, std::int32_t length);
  WideString SelText() const;
  // The word at the caret: the run of letters and digits around it (empty
  // range when there is none), as [start, end).
  std::pair<std::int32_t, std::int32_t> WordAtCaret() const;

  // --- formats ---
  TCharAttributes DefaultAttributes() const;
  // Applies format to [start, start + length) (clamped to the text).
  void FormatRange(std::int32_t start, std::int32_t length, const TCharFormat& format);
  // To the selection; with word_when_empty and nothing selected, to the
  // word at the caret.
  void FormatSelection(const TCharFormat& format, bool word_when_empty = false);
  TCharAttributes AttributesAt(std::int32_t pos) const;
  // The runs of the text, in order (one run per change of format).
  std::vector<TCharRun> Runs() const;
  std::size_t RunCount() const { return runs_.size(); }

  // --- paragraphs ---
  void SetBulleted(std::int32_t line, bool on);
  bool IsBulleted(std::int32_t line) const { return bullets_.contains(line); }

  // --- links ---
  bool AutoUrlDetect = false;
  // The link at pos as [start, end): a run formatted as a link, or a
  // recognised web address; {-1, -1} when none.
  std::pair<std::int32_t, std::int32_t> LinkAt(std::int32_t pos) const;
  const std::vector<std::pair<std::int32_t, std::int32_t>>& RecognisedAddresses() const { return addresses_; }
  // A mouse click at a position: a link there is noticed to LinkNotice
  // (cpMin, cpMax, double click); answers whether a link was there.
  bool ClickAt(std::int32_t pos, bool double_click);
  std::function<void(std::int32_t cp_min, std::int32_t cp_max, bool double_click)> LinkNotice;

  // --- showing ---
  bool ReadOnly = false;
  std::int32_t BorderWidth = 0;
  bool VerticalScrollBar = false;
  // Screen updating: off while the counter is above 0.
  void BeginUpdate() { ++update_count_; }
  void EndUpdate();
  std::int32_t UpdateCount() const { return update_count_; }
  // The first line shown and how many lines show.
  std::int32_t TopLine = 0;
  std::int32_t LineHeight() const;
  std::int32_t VisibleLineCount() const;
  // Scrolls so that the caret's line shows.
  void ScrollCaret();
  bool Focused = false;
  void SetFocus() { Focused = true; }
  // Draws the lines that show (with their formats) onto canvas.
  void PaintTo(TCanvas& canvas, TPoint origin = {});

 protected:
  // Called after every change of the text.
  virtual void TextChanged();

 private:
  // A run's attributes as stored: the face as an index into faces_, so
  // that runs are small and compare cheaply.
  struct TRunFormat {
    std::uint32_t effects = 0;
    TColor text_colour = clBlack;
    TColor back_colour = clWhite;
    std::uint32_t face = 0;
    friend bool operator==(const TRunFormat&, const TRunFormat&) = default;
  };
  TRunFormat Stored(const TCharAttributes& a);
  TCharAttributes Shown(const TRunFormat& f) const;
  std::uint32_t FaceIndex(WideView face);
  void SplitRunAt(std::int32_t pos);
  using TRunMap = std::map<std::int32_t, TRunFormat>;
  void MergeRunsAround(std::int32_t from, std::int32_t to);
  // Merges equal neighbours from run it up to the run starting at to.
  void MergeRunsFrom(TRunMap::iterator it, std::int32_t to);
  void RebuildLineStarts() const;
  void RecogniseAddresses();
  std::int32_t update_count_ = 0;

  WideString text_;
  TRunMap runs_;  // run start -> attributes; 0 always present
  std::vector<WideString> faces_;
  std::set<std::int32_t> bullets_;
  std::vector<std::pair<std::int32_t, std::int32_t>> addresses_;
  std::int32_t sel_start_ = 0;
  std::int32_t sel_length_ = 0;
  mutable std::vector<std::int32_t> line_starts_;
  mutable bool lines_valid_ = false;
};

// The ends of a web address starting at pos in text (http://, https://,
// ftp://, www., mailto:), or 0 when none starts there. The address runs to
// the first blank, control character, "<", ">" or quote; trailing
// punctuation ". , ; : ! ? )" is left out.
std::int32_t WebAddressLengthAt(WideView text, std::int32_t pos);

}  // namespace cv7
