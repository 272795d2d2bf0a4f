// The moving window over a word-list index: the tokens in corpus order cut
// into windows of a fixed number of tokens, each window's word types
// compared with the window before by the Dice coefficient of the types they
// share (the most frequent words and the types rare inside a window left
// out), in several runs with staggered starts, and the overlaps near
// section starts set against those far from any.
//
// Plot-data file (".plotdata"), little-endian:
//   int32 planned runs, int32 window size, int32 total tokens;
//   float32 mean near, mean far, sd near, sd far;
//   four float arrays (per-run SD, mean, maximum, minimum), then one float
//   array of overlap values per run: each an int32 count n and n float32;
//   int32 section count, then per section its name (AString) and int32
//   first token.
//
// Choices where the method leaves room: a run's first window has no
// predecessor and prints "Dice coefficient of overlap: 0.000"; a last
// window that shares nothing and is its run's second keeps 0. A window
// opened when a run ended exactly on a window's end holds no counted
// stretch of its own and is dropped rather than given an overlap of 0.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/base_types.h"
#include "platform/stream.h"
#include "suite/general/cardinal_freq_list.h"

namespace cv7 {

struct TMovingWindowRec {
  TCardinalAndFreqList wordnums;
  std::int32_t window_ended = 0;
  std::int32_t Window_started = 0;
  std::vector<std::uint32_t> overlap_wordnumbers;
  WideString sections;
  WideString last_few_words;
  WideString first_few_words;
  bool closed = false;
};

struct TMovingWindowFNamesRec {
  WideString TXTFName;
  WideString PlotFName;
};

struct TMovingWindowSection {
  WideString name;
  std::int32_t first_token = 0;
};

class TMovingWindowPlotDataHolder {
 public:
  TMovingWindowPlotDataHolder(std::int32_t window_size, std::int32_t planned_runs);
  void AddAWindow(std::int32_t start_wordnum, std::int32_t run);
  void SavePlotDataToStream(TStream& stream) const;
  // False on a bad count or a short stream (values read so far are kept).
  bool ReadPlotDataFromStream(TStream& stream);

  std::vector<std::vector<TMovingWindowRec>> Windows;
  float sd_section_near_overlaps = 0, sd_section_far_overlaps = 0;
  float mean_section_near_overlaps = 0, mean_section_far_overlaps = 0;
  std::int32_t Total_Tokens = 0;
  std::int32_t PlannedRuns = 0;
  std::int32_t window_size = 0;
  std::vector<TMovingWindowSection> Sections_Info;
  std::vector<std::vector<float>> OverlapValues;
  std::vector<float> OverlapSD, OverlapMean, OverlapMax, OverlapMin;
};

// The word of a type number (empty when there is none).
using TGetAWordAsStringFunct = std::function<WideString(std::uint32_t)>;

class TMovingWindow {
 public:
  TMovingWindow(std::int32_t window_size, std::int32_t planned_runs, TGetAWordAsStringFunct get_word, LCID lcid = 0);

  void AddANewWindow(std::int32_t start_wordnum, std::int32_t run);
  void AddANumber(std::uint32_t num, std::int32_t run);
  void FilterLowFreqItems(std::int32_t min_freq, std::int32_t run);
  void FilterGrammarItems(std::int32_t run, const std::vector<std::uint32_t>& sorted_excluded);
  void ComputeOverlapCoefficientWithPrevious(std::int32_t run, bool is_last_window);
  void DeclareWindowEndInfo(std::int32_t run, std::int32_t ended, WideView sections, WideView first_words,
                            WideView last_words);
  // Drops the run's last window when it was never closed (the run ended on
  // a window's end).
  void DropUnclosedLastWindow(std::int32_t run);
  void ComputeMeanAndSD(std::int32_t run);
  void ComputeTTest();
  void TryToAddSection(WideView name, std::int32_t first_token);
  bool IsOverlapWord(std::int32_t window, std::int32_t run, std::uint32_t c) const;
  // The number of runs held.
  std::int32_t NumberOfWindows() const { return static_cast<std::int32_t>(data_.Windows.size()); }
  void SetTotalTokens(std::int32_t n) { data_.Total_Tokens = n; }
  WideString WindowResultsAsText(std::int32_t run, std::int32_t n, std::int32_t this_count,
                                 std::int32_t previous_count) const;
  // Writes the plot data, then the report; false (no report) when the plot
  // data could not be written, or when the report could not.
  bool SaveToFiles(const TMovingWindowFNamesRec& names) const;
  // The report's lines, one by one to emit (the report is written as it is
  // made, never held whole); ReportLines collects them.
  void EmitReport(const std::function<void(WideView line)>& emit) const;
  std::vector<WideString> ReportLines() const;
  WideString LowerCase(WideView w) const;
  WideString WordOf(std::uint32_t n) const { return get_word_ ? get_word_(n) : WideString(); }

  TMovingWindowPlotDataHolder& Data() { return data_; }
  const TMovingWindowPlotDataHolder& Data() const { return data_; }

 private:
  void ReportDetailsOfRun(std::int32_t q, const std::function<void(WideView line)>& emit) const;
  TMovingWindowPlotDataHolder data_;
  TGetAWordAsStringFunct get_word_;
  std::int32_t fWindowSize = 0;
  LCID lcid_ = 0;
};

}  // namespace cv7

namespace cv7 {

class TTokenFileReader;

// What one computation needs besides the tokens.
struct TMovingWindowInputs {
  std::int32_t min_freq_in_window = 1;
  // Ascending type numbers left out of every window.
  std::vector<std::uint32_t> excluded;
  // Section starts (positions, in list order) and their names; may be empty.
  std::vector<std::int32_t> section_starts;
  std::vector<WideString> section_names;
};

// Walks the tokens of reader for every run; false when a token cannot be read.
bool ComputeMovingWindowRuns(TMovingWindow& window, TTokenFileReader& reader, const TMovingWindowInputs& in);

}  // namespace cv7
