// Key-word links and link clusters. Two key words of one study text are
// linked when an occurrence of the one lies within the link span (in words)
// of an occurrence of the other. From the key-word plots (one row per key
// word with its positions in the text) ComputeKWLinks makes:
// - the link list (TKWLinkList): one row per key word that took part, with
//   the key words it is linked with (their 1-based key-word numbers) and how
//   often, most frequent first;
// - the link-cluster list (TKWClusterList): every linked pair written as a
//   short text showing their order and distance ("a b" when adjacent, "a
//   [..] b" with one full stop per skipped word), with how often it occurred;
// - in the plot rows, each key word's number of co-occurrences.
//
// The engine reaches the plot list only through IKWLinkPlotSource, which
// the holder implements over its plot list.
//
// Link row stream (little-endian): int32 -|hits|; the word in the
// unknown-length form of the list's text mode; int32 n linked words; n x
// (int32 key-word number, int32 frequency). Older rows (read when the plot
// list's key-word numbers are not trusted): int32 hits, the word, int32 n, n
// x int32 numbers and, when the stored hits are negative, n x int32
// frequencies; their linked words are dropped after the list is read.
// Cluster row: the text as an AString, then int32 freq.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "list_foundation/owning_list.h"
#include "list_foundation/work_base.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

// What the link computation and the link list take from the plot list.
// Rows are plot entries, 0-based.
class IKWLinkPlotSource {
 public:
  virtual ~IKWLinkPlotSource() = default;
  virtual std::int32_t RowCount() const = 0;
  virtual WideString Word(std::int32_t row) const = 0;
  virtual std::int32_t Hits(std::int32_t row) const = 0;
  // The row's positions (word numbers in the text), in stored order.
  virtual std::vector<std::int32_t> Positions(std::int32_t row) const = 0;
  // The row's key-word number (1-based), 0 when it has none.
  virtual std::int32_t KeyWordNumber(std::int32_t row) const = 0;
  virtual void SetKeyWordNumber(std::int32_t row, std::int32_t number) = 0;
  virtual void SetLinkTokens(std::int32_t row, std::int32_t tokens) = 0;
  virtual bool Busy() const = 0;
  // The rows carry trustworthy key-word numbers.
  virtual bool ReliableNumbers() const = 0;
};

struct TKWLinkEntryLinkedInfoRec {
  std::int32_t link_wordtype_nums_1based = 0;  // key-word number of the linked word
  std::int32_t freq = 0;                       // co-occurrences within the span
  friend bool operator==(const TKWLinkEntryLinkedInfoRec&, const TKWLinkEntryLinkedInfoRec&) = default;
};

struct TKWLink_entry_rec {
  std::int32_t hits = 0;
  WideString w;
  std::vector<TKWLinkEntryLinkedInfoRec> linked_words_info;
};

class TKWLinkEntry : public TCVBaseListObject {
 public:
  TKWLinkEntry(TCVBaseDataClass* parent, bool use_Unicode);
  TCVBaseListObject* ResetData() override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) override;
  WideString MainWordOnly(bool) override { return data.w; }
  // Column 1 the word, 4 the linked words; others empty.
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) override;
  void SetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  std::int32_t WordLength(bool) override { return static_cast<std::int32_t>(data.w.size()); }
  // Row stream (file comment). Never raise: any failure answers false.
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;

  TKWLink_entry_rec data;
};

class TKWLinkList : public TOwningRecordList<TKWLinkEntry> {
 public:
  static constexpr Byte kListType = 18;
  static constexpr Byte kGridKind = 17;

  TKWLinkList(TCVBaseHolder* holder, IKWLinkPlotSource* plots);
  ~TKWLinkList() override;
  static std::unique_ptr<TKWLinkList> Make(TCVBaseHolder* holder, IKWLinkPlotSource* plots);

  void BeforeSorting() override;
  // The base cell, then the row's data: the word in column 1, the linked
  // words in column 4, numbers (coloured as percentages where the settings
  // ask), set columns their category text.
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  Extended NumericalData(int ACol, int ARow) override;
  bool ReadFromStream(TStream& Stream) override;
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  // Level 0 on the key word, ascending.
  void SetSortSettingsToDefault(bool clearing) override;

  std::int32_t AddLink(TKWLink_entry_rec rec);
  void LinkData(std::int32_t row, TKWLink_entry_rec& out) const { out = Entry(row)->data; }
  // The linked words of a row as text, joined with ","; numbers below 1 or
  // beyond the plot list are skipped.
  WideString LinkedWordsText(std::int32_t row) const;

  IKWLinkPlotSource* fPlots = nullptr;
  bool links_limit_reached = false;

 private:
  std::int32_t CompareWord(TCVBaseListObject* item);
  std::int32_t CompareHits(TCVBaseListObject* item);
  std::int32_t CompareLinked(TCVBaseListObject* item);
  std::int32_t CompareFirstLinked(TCVBaseListObject* item);
  std::int32_t CompareCustom(TCVBaseListObject* item);
  std::int32_t CompareCategoryText(TCVBaseListObject* item);
  WideString FirstLinkedWord(const TKWLink_entry_rec& r) const;
  WideString CustomKey(WideView word) const;
};

struct TKWLinkClusterRec {
  WideString cluster;
  std::int32_t freq = 0;
};

class TKWLinkClusterEntry : public TCVBaseListObject {
 public:
  TKWLinkClusterEntry(TCVBaseDataClass* parent, bool use_Unicode);
  TCVBaseListObject* ResetData() override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) override;
  WideString MainWordOnly(bool) override { return data.cluster; }
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) override;
  void SetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  std::int32_t WordLength(bool) override { return static_cast<std::int32_t>(data.cluster.size()); }
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;

  TKWLinkClusterRec data;
};

class TKWClusterList : public TOwningRecordList<TKWLinkClusterEntry> {
 public:
  static constexpr Byte kListType = 24;
  static constexpr Byte kGridKind = 14;

  explicit TKWClusterList(TCVBaseHolder* holder);
  ~TKWClusterList() override;
  static std::unique_ptr<TKWClusterList> Make(TCVBaseHolder* holder);

  void BeforeSorting() override;
  // The base cell, then the row's data: the cluster in column 1, numbers
  // (coloured as percentages where the settings ask), set columns their
  // category text.
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  void EnsureAlphabeticalAscendingSort() override;
  Extended NumericalData(int ACol, int ARow) override;
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  // Level 0 on the cluster text, ascending.
  void SetSortSettingsToDefault(bool clearing) override;

  std::int32_t AddCluster(TKWLinkClusterRec rec);
  void ClusterData(std::int32_t row, TKWLinkClusterRec& out) const { out = Entry(row)->data; }

  // first + gap + second: the gap is one blank for distance 1 and otherwise
  // " [" + (distance - 1) full stops + "] ".
  static WideString ClusterFormattedByDistance(WideView first, WideView second, std::int32_t distance);
  // A concordance search word for a cluster: "a [..] b" gives "a * * b"; a
  // text without both markers is returned as it is.
  static WideString ClusterAsConcordanceSW(WideView cluster);

 private:
  std::int32_t CompareCluster(TCVBaseListObject* item);
  std::int32_t CompareFreq(TCVBaseListObject* item);
  std::int32_t CompareCustom(TCVBaseListObject* item);
  std::int32_t CompareCategoryText(TCVBaseListObject* item);
};

// The link settings in force: the six link values of the key-words settings.
struct TKWLinkSettings {
  std::int32_t min_cluster_freq = 0;
  std::int32_t min_link_type_freq = 0;
  std::int32_t max_compute_link_freq = 0;
  std::int32_t min_link_strength = 0;
  std::int32_t min_span = 1;
  std::int32_t max_span = 5;
};

// Fills links and clusters from the plot rows and sets each plot row's
// link tokens. Both lists are emptied first; without plots, or with a busy
// list, they stay empty. Always true. An exception passes on, with both
// lists marked not busy and the clusters found so far sorted.
bool ComputeKWLinks(IKWLinkPlotSource& plots, bool plots_computed, const TKWLinkSettings& settings, TKWLinkList& links,
                    TKWClusterList& clusters);

}  // namespace cv7
