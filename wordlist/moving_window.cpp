/*
 * Measures how much vocabulary neighbouring windows of a token sequence share and turns the result
 * into a plot-data file and a text report. ComputeMovingWindowRuns starts one TWindowWalk pass per
 * run; the walk reads token records in blocks and feeds TMovingWindow, which keeps its results in
 * a TMovingWindowPlotDataHolder. Windows and OverlapValues are both indexed by run, and
 * OverlapValues[run][k] is the overlap of windows k and k + 1. Each window is filled, filtered,
 * compared and then closed, in that order; the run's mean follows, and the near and far figures
 * come after the last run.
 */
#include "wordlist/moving_window.h"

#include <algorithm>
#include <cmath>

#include "components/richedit/bare_assemb2.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/name_and_text_forms.h"
#include "suite/general/stream_forms.h"
#include "wordlist/index_files.h"

namespace cv7 {

namespace {

constexpr char16_t kMinimumOverlap[] = u"Minimum overlap";
constexpr char16_t kMaximumOverlap[] = u"Maximum overlap";
constexpr char16_t kMeanOverlap[] = u"Mean overlap";
constexpr char16_t kSDOverlap[] = u"Standard deviation of overlap";
constexpr std::int32_t kFewWords = 10;
constexpr std::int32_t kChunkCharacters = 120;

void WriteFloats(TStream& s, const std::vector<float>& v) {
  s.WriteInt32(static_cast<std::int32_t>(v.size()));
  for (float f : v) s.WriteValue<float>(f);
}

// Count and values; false at a short read (values so far kept) or a count
// beyond the bytes left.
bool ReadFloats(TStream& s, std::vector<float>& v) {
  // A count of zero or less is a valid empty array, so it clears v and succeeds rather than
  // failing the whole load.
  std::int32_t n = 0;
  if (!s.TryReadBuffer(&n, 4, "count of window frequencies")) return false;
  if (n <= 0) {
    v.clear();
    return true;
  }
  // Checked before the allocation, so a damaged count cannot ask for a huge vector.
  if (!s.CountFits(n, 4, "count of window frequencies")) return false;
  v.assign(static_cast<std::size_t>(n), 0.0f);
  for (float& f : v)
    if (!s.TryReadBuffer(&f, 4, "window frequency")) return false;
  return true;
}

// Mean and sample standard deviation; one value gives that value for both.
void MeanAndSD(const std::vector<float>& v, float& mean, float& sd) {
  // An empty input leaves mean and sd as the caller had them, which for the holder's fields means
  // their starting value of 0.
  if (v.empty()) return;
  double sum = 0;
  for (float f : v) sum += f;
  const double m = sum / static_cast<double>(v.size());
  mean = static_cast<float>(m);
  if (v.size() == 1) {
    sd = v[0];
    return;
  }
  // The divisor is n - 1: for 0.2 and 0.4 the mean is 0.3, the squares add up to 0.02 and sd is
  // the root of 0.02 / 1, about 0.141.
  double sq = 0;
  for (float f : v) sq += (f - m) * (f - m);
  sd = static_cast<float>(std::sqrt(sq / static_cast<double>(v.size() - 1)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Plot data
// ---------------------------------------------------------------------------

TMovingWindowPlotDataHolder::TMovingWindowPlotDataHolder(std::int32_t size, std::int32_t runs)
    : PlannedRuns(runs), window_size(size) {
  // A negative run count gives empty vectors instead of a huge size after the cast; PlannedRuns
  // keeps the value as passed.
  const auto r = static_cast<std::size_t>(std::max(0, runs));
  Windows.resize(r);
  OverlapValues.resize(r);
  OverlapSD.assign(r, 0.0f);
  OverlapMean.assign(r, 0.0f);
  // The starting maximum of -1 and minimum of 2 lie outside the 0 to 1 range of a Dice value, so
  // the first overlap computed replaces both. A run with fewer than two windows keeps them.
  OverlapMax.assign(r, -1.0f);
  OverlapMin.assign(r, 2.0f);
}

// Opens a window at the end of the run and gives OverlapValues one slot per window. The last slot
// stays 0 until a following window is compared, and ComputeMeanAndSD later removes the one left
// over. A run outside the planned range throws from at().
void TMovingWindowPlotDataHolder::AddAWindow(std::int32_t start_wordnum, std::int32_t run) {
  auto& windows = Windows.at(static_cast<std::size_t>(run));
  windows.emplace_back();
  windows.back().Window_started = start_wordnum;
  OverlapValues.at(static_cast<std::size_t>(run)).resize(windows.size(), 0.0f);
}

// The order of writes is the file format, so ReadPlotDataFromStream must change together with it.
// Windows is not written: word types, window bounds and sample words exist only in memory and in
// the report.
void TMovingWindowPlotDataHolder::SavePlotDataToStream(TStream& s) const {
  s.WriteInt32(PlannedRuns);
  s.WriteInt32(window_size);
  s.WriteInt32(Total_Tokens);
  for (float f :
       {mean_section_near_overlaps, mean_section_far_overlaps, sd_section_near_overlaps, sd_section_far_overlaps})
    s.WriteValue<float>(f);
  WriteFloats(s, OverlapSD);
  WriteFloats(s, OverlapMean);
  WriteFloats(s, OverlapMax);
  WriteFloats(s, OverlapMin);
  for (std::int32_t q = 0; q < PlannedRuns; ++q) WriteFloats(s, OverlapValues.at(static_cast<std::size_t>(q)));
  s.WriteInt32(static_cast<std::int32_t>(Sections_Info.size()));
  for (const TMovingWindowSection& sec : Sections_Info) {
    WriteAString(s, sec.name);
    s.WriteInt32(sec.first_token);
  }
}

// Fills the figures and sections but leaves Windows untouched, so an object loaded this way has
// overlap values without the windows behind them.
bool TMovingWindowPlotDataHolder::ReadPlotDataFromStream(TStream& s) {
  Sections_Info.clear();
  std::int32_t head[3];
  if (!s.TryReadBuffer(head, sizeof head, "moving-window head")) return false;
  // Each run stores at least its count.
  if (head[0] < 0 || !s.CountFits(head[0], 4, "count of window frequencies")) return false;
  PlannedRuns = head[0];
  window_size = head[1];
  Total_Tokens = head[2];
  float f4[4];
  if (!s.TryReadBuffer(f4, sizeof f4, "moving-window settings")) return false;
  mean_section_near_overlaps = f4[0];
  mean_section_far_overlaps = f4[1];
  sd_section_near_overlaps = f4[2];
  sd_section_far_overlaps = f4[3];
  // One empty array per run must exist before the loop below, which reads exactly as many arrays
  // as there are elements here.
  OverlapValues.assign(static_cast<std::size_t>(PlannedRuns), {});
  if (!ReadFloats(s, OverlapSD) || !ReadFloats(s, OverlapMean) || !ReadFloats(s, OverlapMax) ||
      !ReadFloats(s, OverlapMin))
    return false;
  for (auto& v : OverlapValues)
    if (!ReadFloats(s, v)) return false;
  std::int32_t n = 0;
  // Each section is counted as at least 8 bytes, 4 of them its first token, so a count of 1000 is
  // refused unless 8000 bytes remain.
  if (!s.TryReadBuffer(&n, 4, "count of sections") || n < 0 || !s.CountFits(n, 8, "count of sections")) return false;
  for (std::int32_t i = 0; i < n; ++i) {
    TMovingWindowSection sec;
    if (!ReadAString(s, sec.name) || !s.TryReadBuffer(&sec.first_token, 4, "section first token")) return false;
    Sections_Info.push_back(std::move(sec));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------

TMovingWindow::TMovingWindow(std::int32_t window_size, std::int32_t planned_runs, TGetAWordAsStringFunct get_word,
                             LCID lcid)
    : data_(window_size, planned_runs), get_word_(std::move(get_word)), fWindowSize(window_size), lcid_(lcid) {}

void TMovingWindow::AddANewWindow(std::int32_t start_wordnum, std::int32_t run) {
  data_.AddAWindow(start_wordnum, run);
}

// Adds to the run's newest window, so AddANewWindow must have been called for that run first;
// back() on an empty vector is undefined.
void TMovingWindow::AddANumber(std::uint32_t num, std::int32_t run) {
  data_.Windows.at(static_cast<std::size_t>(run)).back().wordnums.AddANumber(num);
}

void TMovingWindow::FilterLowFreqItems(std::int32_t min_freq, std::int32_t run) {
  TCardinalAndFreqList& list = data_.Windows.at(static_cast<std::size_t>(run)).back().wordnums;
  // Runs from the end because Delete moves the later items down; going forward would skip the item
  // after each deletion.
  for (std::int32_t i = list.Count() - 1; i >= 0; --i)
    if (list.Items(i).freq < min_freq) list.Delete(i);
}

// The binary search needs sorted_excluded in ascending order; an unsorted list would let some
// excluded words through without any error.
void TMovingWindow::FilterGrammarItems(std::int32_t run, const std::vector<std::uint32_t>& sorted_excluded) {
  TCardinalAndFreqList& list = data_.Windows.at(static_cast<std::size_t>(run)).back().wordnums;
  for (std::int32_t i = list.Count() - 1; i >= 0; --i)
    if (std::binary_search(sorted_excluded.begin(), sorted_excluded.end(), list.Items(i).number)) list.Delete(i);
}

// Compares the run's two newest windows, and does nothing for its first. Both must already be
// filtered, since the counts a and b are of the types left. The result goes into slot n - 2, the
// one belonging to the earlier window of the pair.
void TMovingWindow::ComputeOverlapCoefficientWithPrevious(std::int32_t run, bool is_last_window) {
  auto& windows = data_.Windows.at(static_cast<std::size_t>(run));
  const std::size_t n = windows.size();
  if (n < 2) return;
  TMovingWindowRec& now = windows[n - 1];
  const TMovingWindowRec& before = windows[n - 2];
  const std::int32_t a = now.wordnums.Count();
  const std::int32_t b = before.wordnums.Count();
  // The shared numbers are collected in the order of now.wordnums. That must be ascending number
  // order here, because IsOverlapWord searches this vector by bisection.
  now.overlap_wordnumbers.clear();
  for (const TCardinalAndFreq& item : now.wordnums.Values())
    if (before.wordnums.Contains(item.number)) now.overlap_wordnumbers.push_back(item.number);
  const auto x = static_cast<std::int32_t>(now.overlap_wordnumbers.size());
  auto& values = data_.OverlapValues.at(static_cast<std::size_t>(run));
  // Dice is twice the shared types over the sum of both counts: 25 shared between windows of 40
  // and 60 types gives 50 / 100 = 0.5. Two windows left empty by the filters give 0 instead of a
  // division by zero.
  float d = a + b == 0 ? 0.0f : static_cast<float>(2.0 * x / static_cast<double>(a + b));
  // A last window that shares nothing takes over the overlap of the pair before it, so the zero
  // does not reach the run's mean or minimum. With n = 5 windows, values[3] is copied from
  // values[2].
  if (is_last_window && d == 0.0f && n >= 3) d = values[n - 3];
  values[n - 2] = d;
  float& mx = data_.OverlapMax.at(static_cast<std::size_t>(run));
  float& mn = data_.OverlapMin.at(static_cast<std::size_t>(run));
  if (d > mx) mx = d;
  if (d < mn) mn = d;
}

void TMovingWindow::DeclareWindowEndInfo(std::int32_t run, std::int32_t ended, WideView sections, WideView first_words,
                                         WideView last_words) {
  TMovingWindowRec& w = data_.Windows.at(static_cast<std::size_t>(run)).back();
  w.window_ended = ended;
  w.sections = WideString(sections);
  w.first_few_words = WideString(first_words);
  w.last_few_words = WideString(last_words);
  w.closed = true;
}

// A run's only window is kept even if it was never closed, so each run walked holds at least one.
// The values shrink to one slot per window, not one fewer, because ComputeMeanAndSD still takes
// the spare slot off.
void TMovingWindow::DropUnclosedLastWindow(std::int32_t run) {
  auto& windows = data_.Windows.at(static_cast<std::size_t>(run));
  if (windows.size() < 2 || windows.back().closed) return;
  windows.pop_back();
  data_.OverlapValues.at(static_cast<std::size_t>(run)).resize(windows.size());
}

// Call exactly once per run, after its last window. Four windows have four slots but only three
// overlaps, so the unused fourth is popped first; a second call would throw away a real overlap. A
// run with a single window ends with no values and keeps mean and sd at 0.
void TMovingWindow::ComputeMeanAndSD(std::int32_t run) {
  auto& values = data_.OverlapValues.at(static_cast<std::size_t>(run));
  if (!values.empty()) values.pop_back();
  MeanAndSD(values, data_.OverlapMean.at(static_cast<std::size_t>(run)),
            data_.OverlapSD.at(static_cast<std::size_t>(run)));
}

// Splits the overlaps of all runs into those near a section start and those far from any, and
// stores the mean and deviation of both groups; no test statistic is computed. It must follow
// ComputeMeanAndSD for every run, or the spare zero slots would be counted as overlaps.
void TMovingWindow::ComputeTTest() {
  // Near means within a tenth of the window size. For size 1000 the limit is 100 tokens, so a
  // window starting at 1080 is near a section that starts at 1000.
  const std::int32_t h = data_.window_size / 10;
  std::vector<float> near, far;
  for (std::size_t q = 0; q < data_.Windows.size(); ++q) {
    const auto& values = data_.OverlapValues[q];
    for (std::size_t k = 0; k < values.size() && k < data_.Windows[q].size(); ++k) {
      const TMovingWindowRec& w = data_.Windows[q][k];
      bool is_near = false;
      for (const TMovingWindowSection& s : data_.Sections_Info) {
        // Only the distance to the window's two edges counts: a section starting at 500 inside a
        // window from 0 to 999 is 499 away and does not make it near. The subtraction is done in
        // 64 bits so it cannot overflow.
        const std::int64_t d = std::min(std::llabs(std::int64_t{w.Window_started} - s.first_token),
                                        std::llabs(std::int64_t{w.window_ended} - s.first_token));
        if (d <= h) {
          is_near = true;
          break;
        }
      }
      (is_near ? near : far).push_back(values[k]);
    }
  }
  MeanAndSD(near, data_.mean_section_near_overlaps, data_.sd_section_near_overlaps);
  MeanAndSD(far, data_.mean_section_far_overlaps, data_.sd_section_far_overlaps);
}

// Names that differ only in case count as the same section, and the first token recorded for a
// name stays. Sections sharing a name therefore give one entry.
void TMovingWindow::TryToAddSection(WideView name, std::int32_t first_token) {
  for (const TMovingWindowSection& s : data_.Sections_Info)
    if (CompareStringLocale(lcid_, s.name, name, NORM_IGNORECASE) == 0) return;
  data_.Sections_Info.push_back(TMovingWindowSection{WideString(name), first_token});
}

// For a run's first window the overlap list is empty, so this returns false and the report puts
// all its words under OTHER.
bool TMovingWindow::IsOverlapWord(std::int32_t window, std::int32_t run, std::uint32_t c) const {
  const auto& w = data_.Windows.at(static_cast<std::size_t>(run)).at(static_cast<std::size_t>(window));
  // The overlap numbers were taken in the window's number order.
  return std::binary_search(w.overlap_wordnumbers.begin(), w.overlap_wordnumbers.end(), c);
}

WideString TMovingWindow::LowerCase(WideView w) const { return LowerCaseLocale(lcid_, w); }

// ---------------------------------------------------------------------------
// Report
// ---------------------------------------------------------------------------

WideString TMovingWindow::WindowResultsAsText(std::int32_t run, std::int32_t n, std::int32_t this_count,
                                              std::int32_t previous_count) const {
  const TMovingWindowRec& w = data_.Windows.at(static_cast<std::size_t>(run)).at(static_cast<std::size_t>(n));
  const auto& values = data_.OverlapValues.at(static_cast<std::size_t>(run));
  // The run's first window has no predecessor: its overlap is 0.
  const double dice =
      n >= 1 && static_cast<std::size_t>(n - 1) < values.size() ? values[static_cast<std::size_t>(n - 1)] : 0.0;
  // Runs, windows and word positions are zero-based in memory and printed from 1, hence the added
  // ones.
  WideString s =
      Format(u"run %d, window %d, words %0.n-%0.n",
             {run + 1, n + 1, static_cast<double>(w.Window_started) + 1, static_cast<double>(w.window_ended) + 1});
  s += u"\r\n\t" + Format(u"(%d matches, this: %d, last: %d)",
                          {static_cast<std::int32_t>(w.overlap_wordnumbers.size()), this_count, previous_count});
  s += u"\r\n\t" + Format(u"Dice coefficient of overlap: %1.3f", {dice});
  s += u"\r\n\t" + w.sections + u"\t..." + w.first_few_words + u"......" + w.last_few_words + u"...";
  return s;
}

void TMovingWindow::ReportDetailsOfRun(std::int32_t q, const std::function<void(WideView line)>& emit) const {
  const auto qi = static_cast<std::size_t>(q);
  emit(Format(u"********** Run %d *****************", {q + 1}));
  emit(WideString(kMinimumOverlap) + Format(u": %1.3f", {static_cast<double>(data_.OverlapMin[qi])}) + u"\r\n" +
       kMaximumOverlap + Format(u": %1.3f", {static_cast<double>(data_.OverlapMax[qi])}) + u"\r\n" + kMeanOverlap +
       Format(u": %1.3f", {static_cast<double>(data_.OverlapMean[qi])}) + u"\r\n" + kSDOverlap +
       Format(u": %1.3f", {static_cast<double>(data_.OverlapSD[qi])}));
  const auto& windows = data_.Windows[qi];
  for (std::size_t k = 0; k < windows.size(); ++k) {
    const TMovingWindowRec& w = windows[k];
    // A first window has no predecessor, so its line prints "last: -1".
    const std::int32_t previous = k == 0 ? -1 : windows[k - 1].wordnums.Count();
    emit(WindowResultsAsText(q, static_cast<std::int32_t>(k), w.wordnums.Count(), previous));
    // Sorted on a copy, because the stored list has to keep the order the comparison and the
    // overlap search rely on.
    TCardinalAndFreqList by_freq = w.wordnums;
    by_freq.SortOnFrequencies(1);
    WideString overlap, other;
    for (const TCardinalAndFreq& item : by_freq.Values()) {
      const WideString entry = WordOf(item.number) + u"(" + IntToStr(item.freq) + u")";
      WideString& into = IsOverlapWord(static_cast<std::int32_t>(k), q, item.number) ? overlap : other;
      if (!into.empty()) into += u",";
      into += entry;
    }
    emit(u"OVERLAPS: " + StringInNCharacterChunks(LowerCase(overlap), kChunkCharacters, u"\t", u','));
    emit(u"OTHER: " + StringInNCharacterChunks(LowerCase(other), kChunkCharacters, u"\t", u','));
  }
  emit(Format(u"********** END OF Run %d *****************", {q + 1}));
  emit(u"\r\n");
}

void TMovingWindow::EmitReport(const std::function<void(WideView line)>& emit) const {
  emit(u"FOR EXCEL");
  // The table stops at the shortest run so that each row has a value for each run: runs with 5, 4
  // and 4 overlaps give 4 rows.
  std::size_t smallest = data_.OverlapValues.empty() ? 0 : SIZE_MAX;
  for (const auto& v : data_.OverlapValues) smallest = std::min(smallest, v.size());
  for (std::size_t k = 0; k < smallest; ++k) {
    bool any = false;
    for (const auto& v : data_.OverlapValues) any = any || v[k] > 0;
    // Rows where no run has an overlap above zero are left out, but the others keep their own
    // number, so the first column can have gaps.
    if (!any) continue;
    WideString line = IntToStr(static_cast<std::int64_t>(k) + 1);
    for (const auto& v : data_.OverlapValues) line += u"\t" + Format(u"%1.3f", {static_cast<double>(v[k])});
    emit(line);
  }
  emit(u"");
  if (!data_.Sections_Info.empty()) {
    emit(u"SECTION\tWord #\tWindow #");
    // The window number is that of run 0, which starts at token 0: token 2500 with size 1000 gives
    // 2500 / 1000 + 1 = 3. The max keeps a size of zero from dividing by zero.
    for (const TMovingWindowSection& s : data_.Sections_Info)
      emit(s.name + u"\t" + Format(u"%d", {s.first_token}) + u"\t" +
           Format(u"%d", {s.first_token / std::max(1, fWindowSize) + 1}));
    emit(u"");
    emit(Format(u"Mean near overlaps %1.3f (sd %1.3f)", {static_cast<double>(data_.mean_section_near_overlaps),
                                                         static_cast<double>(data_.sd_section_near_overlaps)}) +
         u"\r\n" +
         Format(u"Mean far overlaps %1.3f (sd %1.3f)", {static_cast<double>(data_.mean_section_far_overlaps),
                                                        static_cast<double>(data_.sd_section_far_overlaps)}));
    emit(u"");
  }
  emit(u"");
  emit(u"DETAILS");
  for (std::int32_t q = 0; q < NumberOfWindows(); ++q) ReportDetailsOfRun(q, emit);
}

std::vector<WideString> TMovingWindow::ReportLines() const {
  std::vector<WideString> lines;
  EmitReport([&lines](WideView line) { lines.emplace_back(line); });
  return lines;
}

// The two files are not replaced as a pair: if the report fails after the plot data was written,
// the new plot data stays beside whatever report was there before.
bool TMovingWindow::SaveToFiles(const TMovingWindowFNamesRec& names) const {
  TMemoryStream plot;
  data_.SavePlotDataToStream(plot);
  if (!ReplaceFileContents(PathFromWide(names.PlotFName), plot.Bytes())) return false;
  TSafeFileWriter report(PathFromWide(names.TXTFName));
  if (!report.Ok()) return false;
  TStream& out = report.Stream();
  TUtf16TextBytes text;
  EmitReport([&](WideView line) {
    text.AddLine(line);
    // Passes the text on whenever the buffer reaches 1,048,576, so a long report does not build up
    // in memory; the flush after the loop writes the remainder.
    if (text.Size() >= (1u << 20)) text.FlushTo(out);
  });
  text.FlushTo(out);
  return report.Commit();
}

// ---------------------------------------------------------------------------
// The walk over the tokens
// ---------------------------------------------------------------------------

namespace {

// Carries one pass over the tokens for a run and can be reused for the next, since Run resets the
// section state. It holds references only, so the window, reader and inputs must outlive it.
class TWindowWalk {
 public:
  TWindowWalk(TMovingWindow& w, TTokenFileReader& r, const TMovingWindowInputs& in) : window_(w), reader_(r), in_(in) {}
  bool Run(std::int32_t run, std::int32_t start);

 private:
  bool WordsBetween(std::int64_t from, std::int64_t to, WideString& out);
  bool Close(std::int32_t run, std::int64_t end, std::int64_t start, bool last);
  TMovingWindow& window_;
  TTokenFileReader& reader_;
  const TMovingWindowInputs& in_;
  // Names of the sections met in the current window, joined by "-"; Close copies it into the
  // window record, and Run clears it afterwards.
  WideString section_text_;
  // One-based number of the section named last, or -1 for none, so a section is not named again at
  // each of its tokens.
  std::int32_t last_section_ = -1;
};

// Joins the lower-cased words of tokens from through to, both included, after clamping the range
// to the tokens that exist. An empty range gives empty text and true; false means a record could
// not be read.
bool TWindowWalk::WordsBetween(std::int64_t from, std::int64_t to, WideString& out) {
  out.clear();
  from = std::max<std::int64_t>(from, 0);
  to = std::min<std::int64_t>(to, reader_.Count() - 1);
  for (std::int64_t i = from; i <= to; ++i) {
    TTokensFileRec t;
    if (!reader_.ReadTokenRec(i, t)) return false;
    if (!out.empty()) out += u" ";
    out += window_.LowerCase(window_.WordOf(TypeRecWithoutTextMarker(t.word_type_number)));
  }
  return true;
}

// Finishes the run's newest window. The filters must come before the comparison, because the
// overlap is computed on the types that remain, and the previous window was already filtered when
// it was closed.
bool TWindowWalk::Close(std::int32_t run, std::int64_t end, std::int64_t start, bool last) {
  window_.FilterLowFreqItems(in_.min_freq_in_window, run);
  window_.FilterGrammarItems(run, in_.excluded);
  window_.ComputeOverlapCoefficientWithPrevious(run, last);
  // Forgetting the section makes the next window name it again; otherwise a window lying wholly
  // inside a continuing section would have no section text.
  last_section_ = -1;
  WideString first, closing;
  // Both ends are included, so a window starting at 2000 shows tokens 2000 to 2010, eleven words,
  // or fewer if it ends sooner.
  if (!WordsBetween(start, std::min(start + kFewWords, end), first) ||
      !WordsBetween(std::max<std::int64_t>(0, end - kFewWords), end, closing))
    return false;
  window_.DeclareWindowEndInfo(run, static_cast<std::int32_t>(end), section_text_, first, closing);
  return true;
}

// Cuts the tokens from start onwards into windows for one run. It appends to the run's windows, so
// each run must be walked only once on a given TMovingWindow.
bool TWindowWalk::Run(std::int32_t run, std::int32_t start) {
  const std::int64_t tokens = reader_.Count();
  const std::int32_t size = window_.Data().window_size;
  window_.AddANewWindow(start, run);
  section_text_.clear();
  last_section_ = -1;
  std::int64_t window_start = start;
  std::int32_t c = 0;
  // Records are fetched up to 32768 at a time. Windows may span blocks, since c and window_start
  // live outside the block loop.
  std::vector<TTokensFileRec> block(1 << 15);
  for (std::int64_t from = start; from < tokens;) {
    const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), tokens - from);
    if (!reader_.ReadBlock(from, std::span<TTokensFileRec>(block.data(), static_cast<std::size_t>(n)))) return false;
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t l = from + i;
      const TTokensFileRec& t = block[static_cast<std::size_t>(i)];
      if (!in_.section_starts.empty()) {
        // Section starts are compared with the token's byte position, not its index. The result is
        // used as a one-based section number, and 0 means no section applies to this token.
        const std::int32_t g = ScanForIntBigger(static_cast<std::uint32_t>(t.file_byte_position), in_.section_starts,
                                                static_cast<std::int32_t>(in_.section_starts.size()));
        if (g > 0 && g != last_section_ && static_cast<std::size_t>(g - 1) < in_.section_names.size()) {
          const WideString& name = in_.section_names[static_cast<std::size_t>(g - 1)];
          // Only run 0 records sections, because it alone is sure to start at token 0; a later run
          // could meet a section first in its middle and would give a wrong first token.
          if (run == 0) window_.TryToAddSection(name, static_cast<std::int32_t>(l));
          if (!section_text_.empty()) section_text_ += u"-";
          section_text_ += name;
          last_section_ = g;
        }
      }
      MyYieldProcess();
      if (++c == size) {
        if (!Close(run, l, window_start, false)) return false;
        window_start = l + 1;
        window_.AddANewWindow(static_cast<std::int32_t>(window_start), run);
        section_text_.clear();
        c = 0;
      }
      window_.AddANumber(TypeRecWithoutTextMarker(t.word_type_number), run);
    }
    from += n;
  }
  // Tokens left over form a shorter last window: 2500 tokens with size 1000 from token 0 leave
  // 500. With 2000 tokens c is 0, and the window opened at 2000 is dropped instead.
  if (c > 0) {
    if (!Close(run, tokens - 2, window_start, true)) return false;
  } else {
    window_.DropUnclosedLastWindow(run);
  }
  return true;
}

}  // namespace

bool ComputeMovingWindowRuns(TMovingWindow& window, TTokenFileReader& reader, const TMovingWindowInputs& in) {
  const std::int32_t size = window.Data().window_size;
  const std::int32_t runs = window.Data().PlannedRuns;
  // Rejecting sizes and run counts below 1 also protects the division size / runs below.
  if (size < 1 || runs < 1) return false;
  window.SetTotalTokens(static_cast<std::int32_t>(reader.Count()));
  TWindowWalk walk(window, reader, in);
  for (std::int32_t j = 0; j < runs; ++j) {
    // Starts are spread evenly over one window length: size 1000 with 4 runs starts at 0, 250, 500
    // and 750. The step is rounded down, so size 10 with 3 runs starts at 0, 3 and 6.
    if (!walk.Run(j, j * (size / runs))) return false;
    window.ComputeMeanAndSD(j);
  }
  // Runs once after all the runs, because it pools their overlaps and needs the sections that run
  // 0 recorded.
  window.ComputeTTest();
  return true;
}

}  // namespace cv7
