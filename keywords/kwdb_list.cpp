// The key-words database: rows, building from key-word lists, merging,
// streams, columns and sort keys. The analyses are in kwdb_analyses.cpp.
#include "keywords/kwdb_list.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/holder_base.h"
#include "list_foundation/parser.h"
#include "platform/collation.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {
// Unchecked downcast: this file uses it only on items of a TKWDBList, whose rows are created as
// TKWDBEntry. An item of another class must not be passed in.
TKWDBEntry* AsRow(TCVBaseListObject* item) { return static_cast<TKWDBEntry*>(item); }

// The associates of a row travel as an associate list of their own.
bool SaveAssociates(TKWDBList& db, const std::vector<TKWDBAssociate_rec>& associates, TStream& Stream) {
  auto list = TKWDBAssociateList::Make(db.Patrao, &db);
  for (const TKWDBAssociate_rec& a : associates) list->AddAssociate(a);
  return list->SaveToStream(Stream);
}

// Reads into a temporary list first, so a failed read leaves the row's associates as they were. On
// success the records are moved out, because the temporary list is dropped straight afterwards.
// The layout must mirror what SaveAssociates writes through the same list class.
bool ReadAssociates(TKWDBList& db, std::vector<TKWDBAssociate_rec>& associates, TStream& Stream) {
  auto list = TKWDBAssociateList::Make(db.Patrao, &db);
  if (!list->ReadFromStream(Stream)) return false;
  associates.clear();
  associates.reserve(static_cast<std::size_t>(list->Count()));
  for (std::int32_t i = 0; i < list->Count(); ++i) associates.push_back(std::move(list->Entry(i)->data));
  return true;
}
}  // namespace

// ===========================================================================
// TKWDBEntry
// ===========================================================================

TKWDBEntry::TKWDBEntry(TCVBaseDataClass* parent, bool use_Unicode) : TCVBaseListObject(parent, use_Unicode) {}

// Gives the row a fresh record: word number and counts go back to 0 and the arrays become empty.
// Number 0 is a valid word number, so a reset row refers to the first word of BaseWords if there
// is one.
TCVBaseListObject* TKWDBEntry::ResetData() {
  TCVBaseListObject::ResetData();
  data = TKWDB_entry_rec{};
  return this;
}

// Null when the row has no parent or its parent is not a key-words database, so the row methods
// test the result before using it.
TKWDBList* TKWDBEntry::Database() const { return dynamic_cast<TKWDBList*>(Parent); }

// The arguments swap places here: this method takes row then column, the parent's NumericalData
// takes column then row. Without a parent the answer is 0.
Single TKWDBEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) {
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, RowNum)) : Single{0};
}

// The row stores only a word number; the text lives in the database's BaseWords. A row without a
// database, or with a number outside BaseWords, gives an empty word.
WideString TKWDBEntry::MainWordOnly(bool) {
  const TKWDBList* db = Database();
  return db ? db->WordOfNumber(data.base_word_entry_number) : WideString();
}

WideString TKWDBEntry::GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) {
  if (TrueCol == kKWDBColWord) return MainWordOnly(use_Unicode);
  if (TrueCol == kKWDBColSet) return GetCategory(kKWDBColSet).text;
  return TCVBaseListObject::GetAWordAsString(RowNum, TrueCol, use_Unicode);
}

// Setting the word rewrites the string in BaseWords, not the row, so everything that refers to
// that word number, such as other rows' associates, shows the new text as well. A number outside
// BaseWords is ignored, and so are columns other than the word and the category.
void TKWDBEntry::SetAWordAsString(std::int32_t, std::int32_t TrueCol, WideView Value, bool) {
  if (TrueCol == kKWDBColWord) {
    TKWDBList* db = Database();
    const std::int32_t n = data.base_word_entry_number;
    if (db && n >= 0 && n < db->BaseWords.Count()) db->BaseWords.SetStrings(n, Value);
  } else if (TrueCol == kKWDBColSet) {
    SetCategoryString(Value, kKWDBColSet);
  }
}

// The length is in UTF-16 code units, so a character outside the basic plane counts as 2.
std::int32_t TKWDBEntry::WordLength(bool use_Unicode) {
  return static_cast<std::int32_t>(MainWordOnly(use_Unicode).size());
}

// The field order must match SaveToStream. Which fields are present depends on the version number
// of the owning list, so that number has to be set before its rows are read. An exception during
// reading is noted on the stream, leaves the row with an empty record and answers false.
bool TKWDBEntry::ReadFromStream(TStream& Stream, bool) {
  data = TKWDB_entry_rec{};
  TKWDBList* db = Database();
  if (!db) return false;
  try {
    data.base_word_entry_number = Stream.ReadField<std::int32_t>("base word entry number");
    data.n_files = Stream.ReadField<std::int32_t>("count of texts");
    data.overall_freq = Stream.ReadField<std::int32_t>("overall frequency");
    const std::int32_t n = data.n_files;
    // Tested before the resize below, so that a damaged count cannot ask for an array larger than
    // the stream could fill. Each text number takes 4 bytes, so 1000 texts need 4000 bytes.
    if (!Stream.CountFits(n, 4, "count of texts")) return false;
    data.KWDB_file_numbers_1Based.resize(static_cast<std::size_t>(n));
    for (std::int32_t& t : data.KWDB_file_numbers_1Based) t = Stream.ReadInt32();
    const std::int32_t version = db->VersionNumber();
    if (version >= 11 && !data.related_clusters.LoadFromStream(Stream)) return false;
    // Lists before version 12 hold no frequencies per text. Zeros stand in for them, which keeps
    // this array as long as the text numbers; SaveToStream refuses a row where the two lengths
    // differ.
    data.KW_freqs_0Based.assign(static_cast<std::size_t>(n), 0);
    if (version >= 12 && n > 0) {
      if (!Stream.CountFits(n, 4, "count of key-word frequencies")) return false;
      for (std::int32_t& f : data.KW_freqs_0Based) f = Stream.ReadInt32();
    }
    return ReadAssociates(*db, data.associates, Stream);
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    data = TKWDB_entry_rec{};
    return false;
  }
}

// Writes the clusters and frequencies whatever the list's version, which is why the list raises
// its version to at least 12 before saving. The row needs its database, since the associate list
// is made with it.
bool TKWDBEntry::SaveToStream(TStream& Stream, bool) {
  TKWDBList* db = Database();
  if (!db) return false;
  return GuardedCall("TKWDBEntry::SaveToStream", false, [&] {
    const std::size_t n = static_cast<std::size_t>(std::max(0, data.n_files));
    // The counts must describe the arrays, or a reader would misplace every
    // later byte.
    if (data.KWDB_file_numbers_1Based.size() != n || data.KW_freqs_0Based.size() != n) return false;
    Stream.WriteInt32(data.base_word_entry_number);
    Stream.WriteInt32(data.n_files);
    Stream.WriteInt32(data.overall_freq);
    for (std::int32_t t : data.KWDB_file_numbers_1Based) Stream.WriteInt32(t);
    data.related_clusters.SaveToStream(Stream);
    for (std::int32_t f : data.KW_freqs_0Based) Stream.WriteInt32(f);
    return SaveAssociates(*db, data.associates, Stream);
  });
}

// ===========================================================================
// TKWDBList: creation
// ===========================================================================

TKWDBList::TKWDBList(TCVBaseHolder* holder, TCVStatsList* stats)
    : TOwningList(holder, &NewEntryOf<TKWDBEntry>, CurrentSignature(current_tool_var), true, 1252, 1033, kListType,
                  kGridKind),
      fStatsFileList(stats) {
  // Codepage and locale come from the holder's text settings when there are any; otherwise the
  // values handed to the base constructor stay in force. Unicode mode is on in both cases.
  if (const textsett_rec32* t = holder ? holder->HolderTextSettings() : nullptr) {
    SetCodepageAndUnicode(true, t->CodePage());
    SetLCID(t->LocaleId());
  }
  // Must follow the locale change above, so that the words use the same locale as the list that
  // compares them.
  BaseWords.SetLocale(GetLCID());
  // The handler captures this object's address, so it is valid only as long as the list itself
  // lives.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
  // The statistics list keeps its own headings: they travel in the
  // key-word file.
  if (fStatsFileList) fStatsFileList->MerelyShowingFiles = true;
  fClumpsList = std::make_unique<TKWDBClumpsList>(holder, this);
  fShowingAssociatesList = TKWDBAssociateList::Make(holder, this);
  if (fShowingAssociatesList->GridHeadings()) fShowingAssociatesList->GridHeadings()->LoadStandardSet(15);
  UpdateSettingsFromTextbuf();
}

// Both helper lists were given a pointer to this database, so they go first, while its rows still
// exist. The statistics list is not owned and is left alone.
TKWDBList::~TKWDBList() {
  fShowingAssociatesList.reset();
  fClumpsList.reset();
  ClearButNotGridHeadings();
}

// Sets the default sort, most texts first, once the object is fully built. The constructor does
// not do this, so lists should be made here.
std::unique_ptr<TKWDBList> TKWDBList::Make(TCVBaseHolder* holder, TCVStatsList* stats) {
  auto list = CreateList<TKWDBList>(holder, stats);
  list->SetSortSettingsToDefault(true);
  return list;
}

void TKWDBList::UpdateSettingsFromTextbuf() {
  // The total texts and the related-cluster mark and count describe this
  // database's rows, not the user's choices: they stay.
  const std::int32_t total = fSettings.TotalTexts();
  const bool related = fSettings.RelatedClustersPresent();
  const std::int32_t related_count = fSettings.RelatedClusters();
  // Overwrites the settings record, hence the three values saved above and put back below.
  GetKeywordsDatabaseSettings(fSettings);
  fSettings.SetTotalTexts(total);
  fSettings.SetRelatedClustersPresent(related);
  fSettings.SetRelatedClusters(related_count);
}

// Takes the record over by value: callers move theirs in to avoid copying its arrays. Answers what
// Add returns, which MergeWith uses as the index of the new row.
std::int32_t TKWDBList::AddRow(TKWDB_entry_rec rec) {
  auto entry = std::make_unique<TKWDBEntry>(this, OperatingInUnicode());
  entry->data = std::move(rec);
  return Add(std::move(entry));
}

WideString TKWDBList::WordOfNumber(std::int32_t word_number) const {
  if (word_number < 0 || word_number >= BaseWords.Count()) return {};
  return BaseWords.Strings(word_number);
}

WideString TKWDBList::WordOfRow(std::int32_t row) const {
  if (row < 0 || row >= Count()) return {};
  return WordOfNumber(Entry(row)->data.base_word_entry_number);
}

// A linear search from the top, so its cost grows with the number of rows. Code that looks up many
// words is better served by a map, as in MergeWith.
std::int32_t TKWDBList::IndexOfWordNumber(std::int32_t word_number) const {
  for (std::int32_t i = 0; i < Count(); ++i)
    if (Entry(i)->data.base_word_entry_number == word_number) return i;
  return -1;
}

// Because out is cleared first, a word without a row leaves it empty instead of holding an earlier
// answer.
void TKWDBList::FileNumbersOfABaseWordNumber(std::int32_t word_number, std::vector<std::int32_t>& out) const {
  out.clear();
  const std::int32_t row = IndexOfWordNumber(word_number);
  if (row >= 0) out = Entry(row)->data.KWDB_file_numbers_1Based;
}

std::int32_t TKWDBList::TextsInStatistics() const { return fStatsFileList ? fStatsFileList->Count() : 0; }

// ===========================================================================
// Building
// ===========================================================================

bool TKWDBList::BeganTheDatabase() {
  // Only the gathering state is reset. Rows and words already in the list are not touched here.
  tree_.clear();
  tree_in_use_ = true;
  database_total_text_files = 0;
  UpdateSettingsFromTextbuf();
  return true;
}

// The text's number is provisional until one of its key words has been taken. With 4 texts counted
// it is 5; if nothing is added the count stays at 4 and the next text gets 5 in its turn. That
// keeps text numbers in step with the entries of the statistics list, where text k is the k-th
// entry added.
bool TKWDBList::AddToDatabase(const TKeyWordList& list, const TOne_text_stats_rec& first_text, WideView file_name) {
  const std::int32_t text_number = database_total_text_files + 1;
  bool added = false;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    TKeyWordEntry* row = list.Entry(i);
    if (!row || row->JoinedElsewhere() || row->data.negative != 0) continue;
    MyYieldProcess();
    // Looking up a new word creates its node with zero counts, so first and later occurrences take
    // the same path.
    TTreeNode& node = tree_[row->MainWordOnly(true)];
    ++node.n_text_files;
    node.overall_freq += row->data.freq;
    // Frequency and text number are always pushed together: element i of one array belongs to
    // element i of the other.
    node.KW_freqs_0Based.push_back(row->data.freq);
    node.zipfile_nums_1Based.push_back(text_number);
    added = true;
  }
  if (added) {
    // Exactly one statistics entry per counted text, added together with the count below. Stored
    // text numbers are checked against the length of this list when a database is read.
    if (fStatsFileList) fStatsFileList->Add(std::make_unique<TStatsEntry>(first_text, fStatsFileList, false));
    ++database_total_text_files;
  } else {
    fComputeKWDBFiles.Add(file_name);
  }
  return true;
}

// Turns the gathered words into rows. The map is ordered, so rows and word numbers come out in
// code-unit order. The answer is false, and no associates are computed, when no word reached the
// minimum or total_texts is below 1.
bool TKWDBList::FinishedTheDatabase(std::int32_t total_texts) {
  const std::int32_t minimum = fSettings.MinTexts();
  for (auto& [word, node] : tree_) {
    // Skipped before BaseWords.Add, so a dropped word takes no word number. With a minimum of 3, a
    // word key in 2 texts leaves no trace and one key in 3 is kept.
    if (node.n_text_files < minimum) continue;
    TKWDB_entry_rec rec;
    rec.base_word_entry_number = BaseWords.Add(word);
    rec.n_files = node.n_text_files;
    rec.overall_freq = node.overall_freq;
    // The arrays are moved out of the node, which is then of no further use; the whole map is
    // cleared after the loop.
    rec.KWDB_file_numbers_1Based = std::move(node.zipfile_nums_1Based);
    rec.KW_freqs_0Based = std::move(node.KW_freqs_0Based);
    AddRow(std::move(rec));
  }
  tree_.clear();
  tree_in_use_ = false;
  // The overall record sums the texts; its type/token basis is theirs (a
  // basis of 0 would read back as the settings' basis).
  if (fStatsFileList && fStatsFileList->Count() > 0) {
    fStatsFileList->ComputeTotalWordStats();
    if (fStatsFileList->Overall_stats.sttr_basis == 0)
      fStatsFileList->Overall_stats.sttr_basis = fStatsFileList->Entry(0)->BaseData().sttr_basis;
  }
  const bool ok = Count() > 0 && total_texts >= 1;
  if (ok) ComputeAssociates(total_texts);
  return ok;
}

// ===========================================================================
// Merging
// ===========================================================================

namespace {
// Sorts a row's texts ascending, keeping each frequency with its text.
void SortTextsOfRow(TKWDB_entry_rec& r) {
  // Nothing to do when the numbers already ascend, as when the appended texts all come after this
  // database's own.
  if (std::is_sorted(r.KWDB_file_numbers_1Based.begin(), r.KWDB_file_numbers_1Based.end())) return;
  std::vector<std::size_t> order(r.KWDB_file_numbers_1Based.size());
  // Sorts positions instead of values, so that one order can be applied to both arrays. Texts 4,
  // 9, 2 with frequencies 5, 1, 7 give the order 2, 0, 1, hence texts 2, 4, 9 with frequencies 7,
  // 5, 1.
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&r](std::size_t a, std::size_t b) {
    return r.KWDB_file_numbers_1Based[a] < r.KWDB_file_numbers_1Based[b];
  });
  std::vector<std::int32_t> texts, freqs;
  for (std::size_t k : order) {
    texts.push_back(r.KWDB_file_numbers_1Based[k]);
    freqs.push_back(r.KW_freqs_0Based[k]);
  }
  r.KWDB_file_numbers_1Based = std::move(texts);
  r.KW_freqs_0Based = std::move(freqs);
}
}  // namespace

// Moves rows only; entries of the statistics list are the caller's to add. The other database
// loses its rows, which are renumbered in place and partly moved from, so it must not be used as a
// source again. Null or this database itself is refused before anything changes.
bool TKWDBList::MergeWith(TKWDBList* Another, const std::vector<std::int32_t>* renumber) {
  if (!Another || Another == this) return false;
  const std::int32_t offset = database_total_text_files;
  // With 10 texts here and no renumber, the other's text 3 becomes 13. With renumber holding 7 and
  // 2, its text 2 becomes 2. A number the table does not cover falls back to the offset.
  auto new_number = [&](std::int32_t t) {
    if (renumber && t >= 1 && t <= static_cast<std::int32_t>(renumber->size()))
      return (*renumber)[static_cast<std::size_t>(t - 1)];
    return t + offset;
  };
  std::unordered_map<WideString, std::int32_t> word_numbers;
  // Runs backwards so that the lowest index is written last and wins when a word occurs twice. The
  // row map below does the same, which matches the first-row rule of IndexOfWordNumber.
  for (std::int32_t k = BaseWords.Count() - 1; k >= 0; --k) word_numbers[BaseWords.Strings(k)] = k;
  std::unordered_map<std::int32_t, std::int32_t> row_of_word;
  for (std::int32_t i = Count() - 1; i >= 0; --i) row_of_word[Entry(i)->data.base_word_entry_number] = i;

  for (std::int32_t i = 0; i < Another->Count() && panic_mode == 0; ++i) {
    MyYieldProcess();
    TKWDB_entry_rec& theirs = Another->Entry(i)->data;
    // Pads missing frequencies with 0, so that appending below keeps texts and frequencies
    // parallel.
    if (theirs.KW_freqs_0Based.size() != theirs.KWDB_file_numbers_1Based.size())
      theirs.KW_freqs_0Based.resize(theirs.KWDB_file_numbers_1Based.size(), 0);
    for (std::int32_t& t : theirs.KWDB_file_numbers_1Based) t = new_number(t);
    // Word numbers mean something only within their own database, so the two are matched by the
    // word's text, looked up in the other's BaseWords. The match is exact: words differing in case
    // stay apart.
    const WideString word = Another->WordOfNumber(theirs.base_word_entry_number);
    auto found = word_numbers.find(word);
    std::int32_t number = 0;
    if (found != word_numbers.end()) {
      // The word may be in BaseWords without having a row. Its number is then kept and only the
      // row is added further down.
      number = found->second;
      auto row = row_of_word.find(number);
      if (row != row_of_word.end()) {
        TKWDB_entry_rec& mine = Entry(row->second)->data;
        mine.KWDB_file_numbers_1Based.insert(mine.KWDB_file_numbers_1Based.end(),
                                             theirs.KWDB_file_numbers_1Based.begin(),
                                             theirs.KWDB_file_numbers_1Based.end());
        mine.KW_freqs_0Based.insert(mine.KW_freqs_0Based.end(), theirs.KW_freqs_0Based.begin(),
                                    theirs.KW_freqs_0Based.end());
        mine.n_files += theirs.n_files;
        mine.overall_freq += theirs.overall_freq;
        SortTextsOfRow(mine);
        continue;
      }
    } else {
      number = BaseWords.Add(word);
      word_numbers.emplace(word, number);
    }
    // A word this database lacks: the row moves over with its new number.
    TKWDB_entry_rec moved = std::move(theirs);
    moved.base_word_entry_number = number;
    // The associates hold word numbers and text numbers of the other database, which would point
    // at the wrong words and texts here.
    moved.associates.clear();
    SortTextsOfRow(moved);
    // Recorded so that a later row of the other database with the same word joins this row instead
    // of making a second one.
    row_of_word[number] = AddRow(std::move(moved));
  }
  Another->ClearButNotGridHeadings();
  // Taken from the statistics list, not from the rows, so the merged texts must already be in that
  // list for the total to include them. The offset above was read before this change.
  database_total_text_files = TextsInStatistics();
  RowsChanged();
  return true;
}

// ===========================================================================
// Streams
// ===========================================================================

std::int32_t TKWDBList::CountRelatedClusters() const {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < Count(); ++i) n += Entry(i)->data.related_clusters.Count();
  return n;
}

// Text numbers count from 1 and word numbers from 0: with 3 texts and 50 words, texts 1 to 3 and
// words 0 to 49 pass. Associates are checked as well, since they carry numbers of both kinds.
bool TKWDBList::NumbersWithinBounds() const {
  const std::int32_t texts = TextsInStatistics();
  const std::int32_t words = BaseWords.Count();
  auto text_ok = [texts](std::int32_t t) { return t >= 1 && t <= texts; };
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TKWDB_entry_rec& r = Entry(i)->data;
    if (r.base_word_entry_number < 0 || r.base_word_entry_number >= words) return false;
    if (!std::all_of(r.KWDB_file_numbers_1Based.begin(), r.KWDB_file_numbers_1Based.end(), text_ok)) return false;
    for (const TKWDBAssociate_rec& a : r.associates) {
      if (a.parent_base_word_entry_number < 0 || a.parent_base_word_entry_number >= words) return false;
      if (!std::all_of(a.linked_file_numbers.begin(), a.linked_file_numbers.end(), text_ok)) return false;
    }
  }
  return true;
}

// The order of the parts is the file format and must match ReadFromStream. Without a statistics
// list nothing is written and the answer is false. Exceptions are logged and end here.
bool TKWDBList::SaveToStream(TStream& Stream) {
  try {
    if (!fStatsFileList) return false;
    // Rows are written in the version 12 layout, so the list must not announce a lower version; a
    // higher one is kept.
    SetVersionNumber(std::max(VersionNumber(), kKWDBListVersion));
    // The settings record is written as raw bytes, so the total has to be in it before the write.
    fSettings.SetTotalTexts(database_total_text_files);
    Stream.WriteByte(0);
    Stream.WriteBuffer(fSettings.data(), TKWDBSettingsRec::kSize);
    if (!TCVBaseLemmaMatchCapableList::SaveToStream(Stream)) return false;
    if (!fStatsFileList->SaveToStream(Stream)) return false;
    BaseWords.SaveToStream(Stream);
    return true;
  } catch (...) {
    LogCaughtFailure("TKWDBList::SaveToStream");
    return false;
  }
}

// On success the database has consistent counts and numbers. A part that cannot be read ends the
// read with false, and what was read before it may still be in the list, so the caller must not
// use the contents after a failure.
bool TKWDBList::ReadFromStream(TStream& Stream) {
  try {
    if (!fStatsFileList) return false;
    std::uint8_t reserved = 0;
    if (!Stream.TryReadBuffer(&reserved, 1, "reserved byte")) return false;
    if (!Stream.TryReadBuffer(fSettings.data(), TKWDBSettingsRec::kSize, "database settings")) return false;
    // The words are read after the rows; until then a row's word is empty.
    BaseWords.Clear();
    if (!TCVBaseLemmaMatchCapableList::ReadFromStream(Stream)) return false;
    if (!fStatsFileList->ReadFromStream(Stream)) return false;
    if (!BaseWords.LoadFromStream(Stream)) return false;
    // The total travels inside the settings record, so it is available without a field of its own.
    database_total_text_files = fSettings.TotalTexts();
    // Counted from the rows, so the mark and the count agree with the clusters actually loaded
    // whatever the stored settings said.
    const std::int32_t related = CountRelatedClusters();
    fSettings.SetRelatedClusters(related);
    fSettings.SetRelatedClustersPresent(related > 0);
    SetCodepageAndUnicode(true, Codepage);
    // Possible only now: the limits are the lengths of the statistics list and of BaseWords, and
    // both are read after the rows.
    if (!NumbersWithinBounds()) {
      LogCaughtFailure("TKWDBList::ReadFromStream: a text or word number lies outside the database");
      ClearButNotGridHeadings();
      return false;
    }
    return true;
  } catch (...) {
    LogCaughtFailure("TKWDBList::ReadFromStream");
    return false;
  }
}

// ===========================================================================
// Columns, sorting, cloud
// ===========================================================================

Extended TKWDBList::NumericalData(int ACol, int ARow) {
  // The record is fetched before the column is looked at, so ARow must be an existing row for
  // every column, column 0 included.
  const TKWDB_entry_rec& r = Entry(ARow)->data;
  switch (ACol) {
    case 0:
      return ARow + 1;
    case kKWDBColWord:
    case kKWDBColRelated:
    case kKWDBColSet:
      return 1;
    case kKWDBColTexts:
      return r.n_files;
    case kKWDBColTextsPc:
      // A word key in 5 of 40 texts gives 12.5. The lower limit of 1 prevents a division by zero
      // when the statistics list is empty or absent.
      return static_cast<Single>(r.n_files * 100.0 / std::max(1, TextsInStatistics()));
    case kKWDBColFreq:
      return r.overall_freq;
    case kKWDBColAssociates:
      return static_cast<Extended>(r.associates.size());
    default:
      break;
  }
  // Columns from 8 upwards are worked out by formula, the first formula belonging to column 8.
  // Lower numbers not handled above, such as negative ones, give 0.
  if (ACol < 8) return 0;
  try {
    return ParseFormulaHandler()->GetParsedValue(ACol - 8, *this, ARow, ACol);
  } catch (const EParseError&) {
    // A formula that cannot be worked out for this row shows 0: cells are
    // asked for again at every drawing, so a log line would repeat per cell.
    return 0;
  }
}

namespace {
// Associates looked at for column 6: the strongest few are enough to show.
constexpr std::size_t kAssociatesShownInColumn = 8;
constexpr char16_t kMiddleDot = u'\u00B7';

// Adding a, b and c in turn gives c, b, a with dots between, so the item added first ends up last.
void PutInFront(WideString& text, WideView item) {
  text = text.empty() ? WideString(item) : WideString(item) + kMiddleDot + text;
}
}  // namespace

WideString TKWDBList::RelatedOrAssociatesText(std::int32_t row) const {
  WideString text;
  if (row < 0 || row >= Count()) return text;
  const TKWDB_entry_rec& r = Entry(row)->data;
  // The choice is made for the whole database, not per row: once clusters are present, a row
  // without any shows an empty cell, not its associates.
  if (fSettings.RelatedClustersPresent()) {
    for (const WideString& cluster : r.related_clusters.Items()) PutInFront(text, LowerCaseLocale(GetLCID(), cluster));
    return text;
  }
  // The limit applies before the test of worth, so fewer than 8 may appear; a worthy associate in
  // ninth place is not fetched to fill a gap.
  const std::size_t n = std::min(r.associates.size(), kAssociatesShownInColumn);
  for (std::size_t k = 0; k < n; ++k)
    if (KWDBAssociateWorthyOfDisplay(r.associates[k], fSettings))
      PutInFront(text, LowerCaseLocale(GetLCID(), WordOfNumber(r.associates[k].parent_base_word_entry_number)));
  return text;
}

void TKWDBList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) {
  // Must come first: the true column, the heading and the fixed mark used below are taken from the
  // record after this call. The row is passed by reference too, so it is read only afterwards.
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  const std::int32_t row = aRow;
  if (d.is_fixed || row < 0 || row >= Count()) return;
  const std::int32_t c = d.true_column;
  if (c == kKWDBColWord) {
    d.data_type = ddt_text;
    d.text = WordOfRow(row);
  } else if (c == kKWDBColRelated) {
    d.data_type = ddt_text;
    d.text = RelatedOrAssociatesText(row);
  } else if (c == kKWDBColSet || IsASetColumnColumn(c)) {
    d.data_type = ddt_text;
    d.text = GetACategoryString(row, c);
  } else if (d.heading.Numeric()) {
    SetDDT_Type(d);
    d.value = static_cast<Single>(NumericalData(c, row));
    if (ShouldColourPercentageCell(d)) ColourCellByPercentage(d);
  }
}

// Hands out one row per call, moving a cursor kept in cloudData. The row index counts from 0 and
// the source number from 1, so row 0 gives source 1. Past the last row the answer is a default
// datum.
TWordFreqAndSourceNum TKWDBList::GetNextCloudDatum() {
  TWordFreqAndSourceNum datum;
  const std::int32_t at = cloudData.nextWordCloudNum;
  if (at >= 0 && at < Count()) {
    datum.word_index = at;
    datum.frequency = Entry(at)->data.overall_freq;
    datum.source_num = at + 1;
  }
  // Stops at the largest value, since adding 1 to it would overflow.
  if (cloudData.nextWordCloudNum < INT32_MAX) ++cloudData.nextWordCloudNum;
  return datum;
}

// Chooses the comparison for one sort level. A key not listed leaves that level without a
// comparison function. Each key here needs a matching case in SetBase, which prepares the value
// the comparison is made against.
void TKWDBList::Set1Sort(Byte index, std::int16_t Value) {
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  if (index >= kSortLevels) return;
  TCVBaseListSortCompare c = nullptr;
  switch (Value) {
    case kwdb_word:
      c = SortCompare(&TKWDBList::CompareWord);
      break;
    case kwdb_texts:
      c = SortCompare(&TKWDBList::CompareTexts);
      break;
    case kwdb_overall_freq:
      c = SortCompare(&TKWDBList::CompareFreq);
      break;
    case kwdb_associates:
      c = SortCompare(&TKWDBList::CompareAssociates);
      break;
    case kwdb_related_or_associates:
      c = SortCompare(&TKWDBList::CompareRelated);
      break;
    case kwdb_category:
      c = SortCompare(&TKWDBList::CompareCategoryText);
      break;
    case kwdb_reverse_word:
      c = SortCompare(&TKWDBList::CompareReversed);
      break;
    default:
      break;
  }
  CVSortSettings.mainsorts[index] = c;
  CVSortSettings.SortIsPrivate[index] = false;
  // Only the word key on the first level counts as alphabetical. Other keys do not clear the mark
  // here.
  if (index == 0 && Value == kwdb_word) SetMainSortAlphabetical(true);
}

namespace {
// Shared by SetBase and CompareRelated, so that both sides of a comparison count the same thing.
std::int32_t RelatedOrAssociates(const TKWDB_entry_rec& r, bool related_present) {
  return related_present ? r.related_clusters.Count() : static_cast<std::int32_t>(r.associates.size());
}
}  // namespace

// Stores the pivot's value for a sort level in the shared base fields; the Compare methods then
// measure other rows against it. It must therefore run before them, and again whenever the pivot
// or the level changes.
void TKWDBList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  if (!entry || SortStage >= kSortLevels) return;
  const TKWDB_entry_rec& r = AsRow(entry)->data;
  switch (CVSortSettings.true_column_sort_nums[SortStage]) {
    case kwdb_word:
      base_compare_string = WordOfNumber(r.base_word_entry_number);
      break;
    case kwdb_reverse_word:
      base_compare_string = WordOfNumber(r.base_word_entry_number);
      // Reversed unit by unit exactly as CompareReversed does, so both sides are in the same form.
      // Sorting this way brings words with the same ending together.
      std::reverse(base_compare_string.begin(), base_compare_string.end());
      break;
    case kwdb_texts:
      base_compare_int = r.n_files;
      break;
    case kwdb_overall_freq:
      base_compare_int = r.overall_freq;
      break;
    case kwdb_associates:
      base_compare_int = static_cast<std::int32_t>(r.associates.size());
      break;
    case kwdb_related_or_associates:
      base_compare_int = RelatedOrAssociates(r, fSettings.RelatedClustersPresent());
      break;
    case kwdb_category:
      base_compare_string = entry->GetCategory(kKWDBColSet).text;
      break;
    default:
      break;
  }
}

void TKWDBList::SetSortSettingsToDefault(bool clearing) {
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  Set1Sort(0, kwdb_texts);
  SetSortAscends(0, false);
}

void TKWDBList::EnsureAlphabeticalAscendingSort() {
  // Resets all levels to the default, which puts the number of texts on level 0; SortOnKey then
  // replaces that with the word.
  SetSortSettingsToDefault(false);
  SetMainSortAlphabetical(true);
  SortOnKey(kwdb_word, true);
}

void TKWDBList::SortOnKey(std::int16_t key, bool ascending) {
  Set1Sort(0, key);
  SetSortAscends(0, ascending);
  // Row bounds are inclusive. Lists of 0 or 1 rows need no sorting, though the chosen key and
  // direction are still stored.
  if (Count() > 1) DoASort(-1, 0, Count() - 1, false);
}

// Case is ignored, so words differing only in case compare as equal.
std::int32_t TKWDBList::CompareWord(TCVBaseListObject* item) {
  std::int32_t r = CompareStringLocale(GetLCID(), WordOfNumber(AsRow(item)->data.base_word_entry_number),
                                       base_compare_string, NORM_IGNORECASE);
  // During a typed search in a descending list the sign is turned here, since the words then run
  // the other way. Equality stays 0, so a match is still found.
  if (r != 0 && typed_search && !CVSortSettings.ascending_orders[0]) r = -r;
  return r;
}

std::int32_t TKWDBList::CompareTexts(TCVBaseListObject* item) { return IntegerComparison(AsRow(item)->data.n_files); }

std::int32_t TKWDBList::CompareFreq(TCVBaseListObject* item) {
  return IntegerComparison(AsRow(item)->data.overall_freq);
}

std::int32_t TKWDBList::CompareAssociates(TCVBaseListObject* item) {
  return IntegerComparison(static_cast<std::int32_t>(AsRow(item)->data.associates.size()));
}

std::int32_t TKWDBList::CompareRelated(TCVBaseListObject* item) {
  return IntegerComparison(RelatedOrAssociates(AsRow(item)->data, fSettings.RelatedClustersPresent()));
}

std::int32_t TKWDBList::CompareCategoryText(TCVBaseListObject* item) {
  return BaseStringComparison(item->GetCategory(kKWDBColSet).text);
}

// Works on a copy, so the stored word is unchanged. Unlike CompareWord it passes no flag to ignore
// case.
std::int32_t TKWDBList::CompareReversed(TCVBaseListObject* item) {
  WideString w = WordOfNumber(AsRow(item)->data.base_word_entry_number);
  std::reverse(w.begin(), w.end());
  return CompareStringLocale(GetLCID(), w, base_compare_string, 0);
}

}  // namespace cv7
