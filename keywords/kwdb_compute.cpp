// Computing a key-words database from key-word files: each file (or each
// entry of a zip archive of them) is read by a temporary key-words holder
// and its key words are added to the holder's database.
//
// A stop asked for during the run ends the file loop (the files left are
// passed over) without failing; the stop level is not reset here, so a stop
// asked for as the run begins is kept.
#include <filesystem>

#include "keywords/keywords_holder.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/headings_u.h"
#include "platform/scoped_value.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"

namespace cv7 {

namespace {

Byte KeyWordsTool() { return ToolTypeFromListType(1); }

std::unique_ptr<T_WholeKeywordsHolder> TemporaryHolder(const T_WholeKeywordsHolder& h) {
  return T_WholeKeywordsHolder::Create(h.OnGetCentreOfMainForm(), {}, {}, 1, TKeywordsHolderFlags{});
}

// The statistics record of the key-word list's first text (zeroed when the
// list names none).
bool FirstTextOf(const TKeyWordList& list, TOne_text_stats_rec& rec) {
  const TCVStatsList* stats = KeyWordStatsList(list);
  if (!stats || stats->Count() == 0) return false;
  rec = stats->Entry(0)->DataFormatted();
  return true;
}

// The file holds at least the minimum number of key words per file.
bool EnoughKeyWords(const TKeyWordList& list, std::int32_t minimum) { return list.Count() >= minimum; }

// A file (or zip entry) the database leaves out, and why: without it the
// user sees only a smaller database.
void LogPassedOver(WideView name, const std::string& why) {
  if (keeping_log) AddToLogFile("ComputeKWDatabase: passed over " + Utf16ToUtf8(name) + ": " + why);
}

std::string TooFewKeyWords(const TKeyWordList& list, std::int32_t minimum) {
  return "its key words number " + std::to_string(list.Count()) + ", fewer than the " + std::to_string(minimum) +
         " wanted per file";
}

}  // namespace

// One key-word file. A file that is missing, unreadable, without texts or
// with too few key words is passed over (true).
bool T_WholeKeywordsHolder::AddKeyWordFileToDatabase(WideView fname, CV_keywords_settings_type32& taken, bool& good) {
  good = true;
  if (panic_mode != 0) return true;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(PathFromWide(fname), ec)) {
    LogPassedOver(fname, "no such file");
    return true;
  }
  auto temp = TemporaryHolder(*this);
  const std::string where = "ComputeKWDatabase: reading " + Utf16ToUtf8(fname);
  if (!GuardedCall(where, false, [&] { return temp->ReadWholeFromFile(fname, KeyWordsTool()); })) {
    LogPassedOver(fname, "not a readable key-word file");
    return true;
  }
  TOne_text_stats_rec first;
  if (!temp->KWs() || !FirstTextOf(*temp->KWs(), first)) {
    LogPassedOver(fname, "its key words name no text");
    return true;
  }
  const std::int32_t minimum = fKWDBList->fSettings.MinKeyWordsPerFile();
  if (!EnoughKeyWords(*temp->KWs(), minimum)) {
    LogPassedOver(fname, TooFewKeyWords(*temp->KWs(), minimum));
    return true;
  }
  if (taken.MinFreq() == 0) taken = temp->KWs()->Settings;
  MyYieldProcess();
  good = fKWDBList->AddToDatabase(*temp->KWs(), first, fname);
  return good;
}

// Every entry of a zip archive of key-word files. False when the archive has
// no entries or an entry is no key-word file (after the wrong-tool message).
bool T_WholeKeywordsHolder::AddZipToDatabase(WideView fname, CV_keywords_settings_type32& taken) {
  const std::filesystem::path archive = PathFromWide(fname);
  TProgressClass* progress = ProgressObject();
  const auto entries = ZipEntries(archive);
  if (entries.empty()) return false;
  bool good = true;
  for (std::size_t k = 0; k < entries.size() && good && panic_mode == 0; ++k) {
    MyYieldProcess();
    if (entries[k].is_directory) continue;
    const WideString current = WideString(fname) + u"/" + entries[k].name;
    if (progress) progress->ProgressLongMessage(entries[k].name);
    // Inflated as it is read: an entry refused for its check record costs
    // no more than that record.
    TZipEntryStream m(archive, entries[k].index);
    m.SetSourceName(Utf16ToUtf8(current));
    auto temp = TemporaryHolder(*this);
    const std::int64_t head = m.Read(temp->fCheck.data(), TCheckSignature::kSize);
    if (head < static_cast<std::int64_t>(TCheckSignature::kSize)) {
      if (head == 0 || !m.Ok()) continue;  // empty, or damaged: passed over as before
      return false;
    }
    const int list_type = ListTypeFromSignature32(temp->fCheck.ListTypeName());
    if (list_type != 1 || ToolOfSignature(temp->fCheck.Signature()) != KeyWordsTool()) {
      if (keeping_log)
        AddToLogFile("ComputeKWDatabase: " + Utf16ToUtf8(current) + " is no key-word file: " +
                     (list_type != 1 ? "its check record names list type " + std::to_string(list_type)
                                     : "its check record " + ForeignSignatureReason(temp->fCheck.Signature(),
                                                                                    KeyWordsTool())));
      WrongToolForFile(global_own_HWnd, entries[k].name, KeyWordsTool());
      return false;
    }
    const std::string where = "ComputeKWDatabase: reading " + Utf16ToUtf8(current);
    if (!GuardedCall(where, false, [&] { return temp->ReadWholeFromStream(m); })) {
      LogPassedOver(current, "not a readable key-word file");
      if (keeping_log) AddToLogFile(Format(_CVXFoundInY, {Format(_CVNValidWords, {0}), fname}));
      continue;
    }
    TOne_text_stats_rec first;
    const std::int32_t minimum = fKWDBList->fSettings.MinKeyWordsPerFile();
    const bool names_a_text = FirstTextOf(*temp->KWs(), first);
    if (!names_a_text || !EnoughKeyWords(*temp->KWs(), minimum)) {
      LogPassedOver(current, names_a_text ? TooFewKeyWords(*temp->KWs(), minimum) : "its key words name no text");
      fKWDBList->fComputeKWDBFiles.Add(current);
      if (keeping_log) AddToLogFile(Format(_CVXFoundInY, {Format(_CVNValidWords, {0}), fname}));
      continue;
    }
    if (taken.MinFreq() == 0) taken = temp->KWs()->Settings;
    good = fKWDBList->AddToDatabase(*temp->KWs(), first, current);
  }
  return good;
}

bool T_WholeKeywordsHolder::ComputeKWDatabase(const std::vector<WideString>& fnames) {
  const TScopedValue<bool> busy(Global_Busy_Dont_Show_Data, true);
  if (!fKWDBList || !fKWList) return false;
  CV_keywords_settings_type32 taken{};
  SetTotalTextsToProcess(static_cast<std::int32_t>(fnames.size()));
  if (fnames.empty() || !fKWDBList->BeganTheDatabase()) return false;
  TMyStreamableStringlist names;
  for (const WideString& n : fnames) names.Add(n);
  CheckAllFnamesForZippedEntries(names);
  TProgressClass* progress = ProgressObject();
  bool good = true;
  for (std::size_t i = 0; i < fnames.size() && good; ++i) {
    const WideString& name = fnames[i];
    if (progress) progress->ProgressShortMessageOutOf(name, static_cast<std::int32_t>(i + 1), TotalTextsToProcess());
    MyYieldProcessNow();
    if (IsZipFile(PathFromWide(name)))
      good = AddZipToDatabase(name, taken);
    else
      AddKeyWordFileToDatabase(name, taken, good);
  }
  bool result = good && fKWDBList->FinishedTheDatabase(fKWDBList->database_total_text_files);
  if (result) {
    fKWList->Settings = taken;
    SetHolderListType(2);
    if (fKWDBList->GridHeadings()) fKWDBList->GridHeadings()->LoadStandardSet(2);
    StartStandardNotes(u"0", CVKeywords, Format(CVDatabaseNTotalFiles, {fKWDBList->database_total_text_files}));
  }
  return result;
}

}  // namespace cv7
