/*
 * Saves a whole concordance to one stream or file and reads it back, and exports its lines as
 * text. The saved form is a chain of blocks with no directory: the parent holder's part, the
 * settings record, texts with the search word, notes, text settings, saved tags, search words,
 * lines, texts without the search word, then the analysis lists. Reading must therefore follow the
 * order of writing, and the settings record comes early because its flags say which later blocks
 * exist. Those flags pass through fSettings, work_done, search_words_saved and
 * search_words_with_tag_info, which one step sets and later steps consult. A block that fails
 * returns false and stops the chain.
 */
#include "concordance/concord_file.h"

#include <algorithm>
#include <cstring>

#include "concordance/concord_holder.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/scoped_value.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "suite/general/colours.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/stream_forms.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

// Larger files are refused.
constexpr std::int64_t kMaxConcordanceFileBytes = std::int64_t{16} << 30;

// A saved concordance read through the file stream's own buffer, its size
// taken once at the start: the blocks are read in many small pieces, each
// checked against the bytes left, which would otherwise ask the system for
// the file's size every time. Nothing is written.
class TFileOfKnownSize final : public TStream {
 public:
  TFileOfKnownSize(TFileStream& file, std::int64_t size) : file_(file), size_(size) {}
  std::int64_t Read(void* buffer, std::int64_t count) override {
    // The file may have grown since its size was taken: no byte beyond it.
    const std::int64_t left = size_ - file_.Position();
    // A request that crosses the remembered end is cut short: with size 100 and position 96, a
    // request for 10 bytes passes on 4. At or past the end the answer is 0 and the file is not
    // touched.
    return left <= 0 ? 0 : file_.Read(buffer, std::min(count, left));
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    // Begin and Current go straight to the file. End is worked out from the remembered size, so
    // that it agrees with Size() even if the file has grown.
    if (origin != SeekOrigin::End) return file_.Seek(offset, origin);
    // With size 100, an offset of -100 from the end lands on byte 0, while -101 would lie before
    // the start and raises.
    if (offset < -size_) throw EReadError("Invalid stream position");
    return file_.Seek(size_ + offset, SeekOrigin::Begin);
  }
  std::int64_t Size() override { return size_; }
  void SetSize(std::int64_t) override { throw EWriteError("A concordance file is read only here"); }

 private:
  // Held by reference: the file stream must outlive this object, and the two share one position.
  TFileStream& file_;
  std::int64_t size_;
};

// Reads one block of the file with its name given to the stream, so that a
// failure inside it that names no field of its own names the block.
template <typename Body>
bool ReadNamed(TStream& stream, const char* block, Body&& body) {
  const TStream::TFieldScope scope(stream, block);
  return body();
}

// The smallest item of a saved-tags block: the fixed record, two empty
// AStrings and the colouring byte.
std::int64_t SmallestSavedTag(std::int32_t version) {
  // Serves as the divisor for the count check in ReadSavedTagsBlock. It has to be a lower bound: a
  // value above the true minimum would refuse valid blocks of short tags.
  const std::int64_t record = version >= 1 ? TStoredTagRec::kFixedSize : TStoredTagRec::kFixedSizeV0;
  return record + 4 + 4 + 1;
}

// Reads what one turn of the loop in WriteSavedTagsBlock writes: fixed record, tag, description,
// colouring byte. The version only decides how long the fixed record is.
bool ReadOneSavedTag(TStream& stream, std::int32_t version, TVisibleTagRec& out) {
  const std::size_t record = version >= 1 ? TStoredTagRec::kFixedSize : TStoredTagRec::kFixedSizeV0;
  // The buffer starts zeroed and has the size of the version 1 record, and SetFixedBytes is told
  // how many bytes were really read.
  std::array<Byte, TStoredTagRec::kFixedSize> bytes{};
  if (!stream.TryReadBuffer(bytes.data(), static_cast<std::int64_t>(record), "saved tag record")) return false;
  out = TVisibleTagRec{};
  out.stored.SetFixedBytes(bytes.data(), record);
  if (!ReadAString(stream, out.stored.tag) || !ReadAString(stream, out.stored.description)) return false;
  Byte colouring = 0;
  if (!stream.TryReadBuffer(&colouring, 1, "saved tag colouring")) return false;
  out.sem_colorir = colouring != 0;
  return true;
}

}  // namespace

void WriteSavedTagsBlock(TStream& stream, const std::vector<TVisibleTagRec>& tags, std::int32_t version) {
  stream.WriteInt32(kSavedTagsMarker);
  stream.WriteInt32(static_cast<std::int32_t>(tags.size()));
  // A version below 1 is written as 1, since the reader expects the kFixedSize record only from
  // version 1 on.
  stream.WriteInt32(std::max(1, version));
  for (const TVisibleTagRec& t : tags) {
    const auto fixed = t.stored.FixedBytes();
    stream.WriteBuffer(fixed.data(), static_cast<std::int64_t>(fixed.size()));
    WriteAString(stream, t.stored.tag);
    WriteAString(stream, t.stored.description);
    stream.WriteByte(t.sem_colorir ? 1 : 0);
  }
}

// Accepts two heads. If the first int32 is kSavedTagsMarker, the count and the version follow it;
// otherwise that int32 is itself the count and the version keeps its default, so a first value of
// 12 means 12 tags. Everything is gathered in a local block and moved to out at the end, so a
// failed read leaves out as it was.
bool ReadSavedTagsBlock(TStream& stream, TSavedTagsBlock& out) {
  return GuardedCall("ReadSavedTagsBlock", false, [&] {
    TSavedTagsBlock read;
    std::int32_t first = 0;
    if (!stream.TryReadBuffer(&first, 4, "saved tags head")) return false;
    std::int32_t count = first;
    if (first == kSavedTagsMarker) {
      if (!stream.TryReadBuffer(&count, 4, "count of saved tags") || !stream.TryReadBuffer(&read.version, 4))
        return false;
    }
    // Checked before the loop, so that a damaged count cannot start a long run of reads and
    // allocations. The version must be known by now, because it sets the smallest size of an item.
    if (count < 0 || !stream.CountFits(count, SmallestSavedTag(read.version), "count of saved tags")) return false;
    const TTagStyleColours style = GetTagStyleColours();
    for (std::int32_t i = 0; i < count; ++i) {
      TVisibleTagRec tag;
      if (!ReadOneSavedTag(stream, read.version, tag)) return false;
      // Tested before empty tags are dropped, so a tag without text still counts here. One tag
      // whose text or background colour differs from the current style is enough to set the flag.
      if (tag.stored.foreground_colour != style.tag_text || tag.stored.background_colour != style.tag_background)
        read.has_colour_tags = true;
      // An empty tag has been read in full, which keeps the stream in step, but it is not kept.
      // The list can thus end up shorter than the stored count.
      if (!tag.stored.tag.empty()) read.tags.push_back(std::move(tag));
    }
    out = std::move(read);
    return true;
  });
}

// ---------------------------------------------------------------------------
// The holder's blocks
// ---------------------------------------------------------------------------

bool T_WholeConcordHolder::SaveSavedTags(TStream& stream) {
  return GuardedCall("T_WholeConcordHolder.SaveSavedTags", false, [&] {
    // The member is raised along with the written value, so memory and file name the same version
    // after a save.
    fTagFileTagsVersion = std::max(1, fTagFileTagsVersion);
    WriteSavedTagsBlock(stream, fArrayOfSavedTags, fTagFileTagsVersion);
    return true;
  });
}

// The colour flag is cleared first and set again only after a good read. On failure the earlier
// tags and their version stay. UpdateTagOnlyStrings comes last because it works from the new tag
// array.
bool T_WholeConcordHolder::ReadSavedTags(TStream& stream) {
  DataHasColourTags = false;
  TSavedTagsBlock block;
  if (!ReadSavedTagsBlock(stream, block)) return false;
  fArrayOfSavedTags = std::move(block.tags);
  fTagFileTagsVersion = block.version;
  DataHasColourTags = block.has_colour_tags;
  UpdateTagOnlyStrings();
  return true;
}

void T_WholeConcordHolder::UpdateTagOnlyStrings() {
  HasMediaTags = std::any_of(fArrayOfSavedTags.begin(), fArrayOfSavedTags.end(),
                             [](const TVisibleTagRec& t) { return t.stored.isMediaTag; });
  TConcordanceList& list = *fConcordanceList;
  // Where several tags qualify, the last one of each type wins. If none does, the list's string
  // keeps its earlier value.
  for (const TVisibleTagRec& t : fArrayOfSavedTags) {
    if (!t.stored.added.isTagForTagStringOnlyDisplay()) continue;
    if (t.stored.tag_type == on_tag) list.tag_string_only_on = t.stored.tag;
    if (t.stored.tag_type == off_tag) list.tag_string_only_off = t.stored.tag;
  }
}

// The reverse of the Set...Computed calls in SaveToStream. ReadAnalysisBlocks relies on the result
// to know which blocks to expect.
void T_WholeConcordHolder::WorkDoneFromSettings(TConcordanceWorkDoneRec& out) const {
  out.Association_computed = fSettings.AssociationComputed();
  out.Collocates_computed = fSettings.CollocatesComputed();
  out.Patterns_computed = fSettings.PatternsComputed();
  out.Plot_computed = fSettings.PlotComputed();
  out.Timeline_computed = fSettings.TimelineComputed();
  out.Clusters_computed = fSettings.ClustersComputed();
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

bool T_WholeConcordHolder::SaveAnalysisBlocks(TStream& Stream) {
  // The order clusters, collocates, plot, patterns, timeline must match ReadAnalysisBlocks. A list
  // that was not computed leaves nothing in the stream; only its settings flag tells the reader
  // so. Association has a flag but no block here.
  if (work_done.Clusters_computed && !fClusterList->SaveToStream(Stream)) return false;
  if (work_done.Collocates_computed && !fCollocateList->SaveToStream(Stream)) return false;
  if (work_done.Plot_computed && !fConcPlotList->SaveToStream(Stream)) return false;
  if (work_done.Patterns_computed) {
    // Raises an older version number but never lowers a newer one: 9 becomes 11, 12 stays 12.
    fPatternsList->SetVersionNumber(std::max(fPatternsList->VersionNumber(), 11));
    if (!fPatternsList->SaveToStream(Stream)) return false;
  }
  return !work_done.Timeline_computed || fTimeLineList->SaveToStream(Stream);
}

bool T_WholeConcordHolder::SaveToStream(TStream& Stream) {
  return GuardedCall("T_WholeConcordHolder.SaveToStream", false, [&] {
    TConcordanceList& lines = *fConcordanceList;
    // The lines the file will hold: a line marked not for saving is left out
    // of the line block, so it is not counted here either (else the count
    // would change when the file is read and saved again).
    SetCorvantisHolderMainListCount(lines.WrittenCount());
    if (!TCorvantisholder::SaveToStream(Stream)) return false;
    fCollocateList->SetVersionNumber(std::max(fCollocateList->VersionNumber(), 13));
    // Both values steer a later read. A nonzero search_words_saved makes ReadSearchWordsBlock
    // expect a search-word block, and a nonzero search_words_with_tag_info makes ReadLineBlocks
    // keep the lines' own tag flags instead of working them out again.
    search_words_saved = 3;
    search_words_with_tag_info = 1;
    fSettings.SetSearchWordsSaved(search_words_saved);
    fSettings.SetSearchWordsWithTagInfo(search_words_with_tag_info);
    // The flags are copied from work_done before the record is written, so they agree with the
    // blocks that SaveAnalysisBlocks, which tests the same fields, adds at the end.
    fSettings.SetAssociationComputed(work_done.Association_computed);
    fSettings.SetCollocatesComputed(work_done.Collocates_computed);
    fSettings.SetPatternsComputed(work_done.Patterns_computed);
    fSettings.SetPlotComputed(work_done.Plot_computed);
    fSettings.SetTimelineComputed(work_done.Timeline_computed);
    fSettings.SetClustersComputed(work_done.Clusters_computed);
    Stream.WriteBuffer(fSettings.data(), TConcSettingsRec32::kSize);
    if (!fTextFilesWithSearchWord->SaveToStream(Stream)) return false;
    fNotes.SaveToStream(Stream);
    if (!SavedTextSettings(Stream) || !SaveSavedTags(Stream)) return false;
    fSWs->SaveToStream(Stream);
    if (!lines.SaveToStream(Stream)) return false;
    // ReadLineBlocks looks for this block only when the line list's version is above 14.
    if (!fTextFilesWithoutSearchWord.SaveToStream(Stream, lines.OperatingInUnicode())) return false;
    return SaveAnalysisBlocks(Stream);
  });
}

bool T_WholeConcordHolder::SaveWholeToBytes(std::vector<std::uint8_t>& out) {
  // Cleared before anything can fail, so a caller never finds bytes of an earlier save after a
  // false result.
  out.clear();
  return GuardedCall("T_WholeConcordHolder.SaveWholeToBytes", false, [&] {
    // The current tool is set to the concordance only for the length of the save; the scoped value
    // puts the former one back on every way out, exceptions included.
    const TScopedValue<Byte> tool(current_tool_var, static_cast<Byte>(tool_concordance));
    TMemoryStream m;
    if (!StartSaveToFile(m, u"", 0, 0, 0) || !SaveToStream(m)) return false;
    out = m.TakeBytes();
    return true;
  });
}

bool T_WholeConcordHolder::SaveConcordanceFile(WideView path) {
  if (path.empty()) return false;
  return GuardedCall("T_WholeConcordHolder.SaveConcordanceFile", false, [&] {
    const TScopedValue<Byte> tool(current_tool_var, static_cast<Byte>(tool_concordance));
    return SaveToFile(path, 0, 0, 0);
  });
}

bool T_WholeConcordHolder::SaveWholeListAsText(WideView fname) {
  if (fname.empty()) return false;
  return GuardedCall("T_WholeConcordHolder.SaveWholeListAsText", false, [&] {
    TConcordanceList& lines = *fConcordanceList;
    TUtf16TextBytes text;
    // Goes over all Count() rows, whereas the saved concordance counts with WrittenCount(). The
    // whole text is built in memory first, so the file is not replaced until every row has been
    // formatted.
    for (std::int32_t row = 0; row < lines.Count(); ++row)
      text.AddLine(lines.CentredDisplayText(
          lines.DisplayLine(row, fSettings.DisplayOptions(), fSettings.HideOptions(), fSettings.BlankSearchWord())));
    return ReplaceFileContents(PathFromWide(fname), text.Bytes());
  });
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

bool T_WholeConcordHolder::ReadSettingsBlocks(TStream& Stream) {
  // Read into a local record first: a short read leaves fSettings untouched.
  TConcSettingsRec32 read;
  if (!Stream.TryReadBuffer(read.data(), TConcSettingsRec32::kSize, "concordance settings")) return false;
  fSettings = read;
  // Must run before ReadAnalysisBlocks, which tests work_done.
  WorkDoneFromSettings(work_done);
  if (!ReadNamed(Stream, "texts with the search word",
                 [&] { return fTextFilesWithSearchWord->ReadFromStream(Stream); }))
    return false;
  SetAtLeastOneTextFileInPlace(static_cast<Byte>(fTextFilesWithSearchWord->fTextFilesStillInPlace));
  Yikes();
  if (!ReadNamed(Stream, "notes", [&] { return fNotes.LoadFromStream(Stream); })) return false;
  Yikes();
  if (!ReadNamed(Stream, "text settings", [&] { return ReadTextSettings(Stream); })) return false;
  Yikes();
  if (!ReadNamed(Stream, "saved tags", [&] { return ReadSavedTags(Stream); })) return false;
  SetConcSaveRec(fSettings);
  fCollocateList->ComputeLeftAndRightSpan();
  search_words_saved = fSettings.SearchWordsSaved();
  SetCVBaseListsLCIDToTextSettingsLCID();
  if (TProgressClass* progress = ProgressObject()) progress->ProgressShortMessage(ftextsettings.LanguageName());
  return true;
}

bool T_WholeConcordHolder::ReadSearchWordsBlock(TStream& Stream) {
  if (search_words_saved != 0) {
    search_words_with_tag_info = fSettings.SearchWordsWithTagInfo();
    return ReadNamed(Stream, "search words", [&] { return fSWs->ReadFromStream(Stream); });
  }
  // The oldest files keep only the typed text; a text that no longer
  // parses leaves no search words (a line's search-word number is checked
  // where it is used).
  search_words_with_tag_info = 0;
  // Emptied first, so that no words of an earlier concordance remain when the typed text is blank
  // or does not parse.
  fSWs->Clear();
  const WideString typed = fSettings.SearchWords();
  if (!TrimView(typed).empty()) fSWs->AddedSearchWords(typed);
  return true;
}

// Fills in the tag flag for files whose search words carry no tag information. It needs both the
// search words and the lines, so ReadLineBlocks calls it after the lines are read.
void T_WholeConcordHolder::TakeLineTagFlagsFromSearchWords() {
  const std::array<char16_t, 12> tag_chars = ftextsettings.UnwantedTagArray();
  // Each search word is examined once and the lines then look up the answer, as many lines can
  // share a word.
  std::vector<bool> contains(static_cast<std::size_t>(fSWs->Count()));
  for (std::int32_t i = 0; i < fSWs->Count(); ++i)
    contains[static_cast<std::size_t>(i)] = ContainsPairedTagMarkup(fSWs->GetSWR(i).text, tag_chars);
  TConcordanceList& lines = *fConcordanceList;
  for (std::int32_t row = 0; row < lines.Count(); ++row) {
    TConcordEntryRec& line = lines.Entry(row)->fData;
    // The number comes from the file and counts from 0: with 2 search words, -1 and 2 are both
    // skipped and the line keeps its flag.
    if (line.sw_number < 0 || line.sw_number >= fSWs->Count()) continue;
    line.sw_contains_a_tag = contains[static_cast<std::size_t>(line.sw_number)];
    // Only a negative node length is replaced; a stored one of 0 or more stands. A hit of 40,000
    // characters gives 32,767.
    if (line.sw_contains_a_tag && line.Node().coll_length < 0)
      line.Node().coll_length = NodeLengthOfHit(line.hit_characters);
  }
}

bool T_WholeConcordHolder::ReadLineBlocks(TStream& Stream) {
  TConcordanceList& lines = *fConcordanceList;
  if (!ReadNamed(Stream, "concordance lines", [&] { return lines.ReadFromStream(Stream); })) return false;
  if (search_words_with_tag_info == 0) TakeLineTagFlagsFromSearchWords();
  // Lists up to version 14 have no such block, so the next bytes already belong to the analysis
  // blocks and nothing may be read here.
  if (lines.VersionNumber() <= 14) return true;
  return ReadNamed(Stream, "texts without the search word",
                   [&] { return fTextFilesWithoutSearchWord.ReadFromStream(Stream, lines.OperatingInUnicode()); });
}

bool T_WholeConcordHolder::ReadAnalysisBlocks(TStream& Stream) {
  if (work_done.Clusters_computed) {
    if (!ReadNamed(Stream, "clusters", [&] { return fClusterList->ReadFromStream(Stream); })) return false;
    // Cluster lists up to version 10 get their lengths set after reading.
    if (fClusterList->VersionNumber() <= 10) fClusterList->SetClusterLengths();
  }
  if (work_done.Collocates_computed &&
      !ReadNamed(Stream, "collocates", [&] { return fCollocateList->ReadFromStream(Stream); }))
    return false;
  if (work_done.Plot_computed && !ReadNamed(Stream, "plot", [&] { return fConcPlotList->ReadFromStream(Stream); }))
    return false;
  if (work_done.Patterns_computed &&
      !ReadNamed(Stream, "patterns", [&] { return fPatternsList->ReadFromStream(Stream); }))
    return false;
  return !work_done.Timeline_computed ||
         ReadNamed(Stream, "timeline", [&] { return fTimeLineList->ReadFromStream(Stream); });
}

bool T_WholeConcordHolder::ReadWholeFromStream(TStream& Stream) {
  // No data are shown while the lists are being filled.
  const TScopedValue<bool> busy(Global_Busy_Dont_Show_Data, true);
  bool result = false;
  try {
    result = [&] {
      if (!TCorvantisholder::ReadWholeFromStream(Stream)) return false;
      // Checked before any concordance block is read, because the bytes of another kind of list
      // would be misread as settings.
      if (HolderListType() != kListType) {
        Stream.NoteFailure("its check record names another kind of list", 0, "check record");
        return false;
      }
      // The order is fixed: the settings decide how the search words are read, both decide how the
      // lines are finished, and the settings flags pick the analysis blocks. The first failure
      // skips the rest, leaving the holder partly filled.
      const bool ok = ReadSettingsBlocks(Stream) && ReadSearchWordsBlock(Stream) && ReadLineBlocks(Stream) &&
                      ReadAnalysisBlocks(Stream);
      // Done even when a block failed, so filling the lists does not by itself count as a change
      // by the user. An exception skips it.
      MarkAllListsUnmodified();
      for (TCVBaseDataClass* list : std::initializer_list<TCVBaseDataClass*>{
               fConcordanceList.get(), fTextFilesWithSearchWord.get(), fCollocateList.get(), fClusterList.get(),
               fPatternsList.get(), fConcPlotList.get(), fTimeLineList.get()})
        list->ListModified = 0;
      return ok;
    }();
  } catch (...) {
    // An exception is noted on the stream and ends as a false result, so the log line and the
    // clearing of the progress message below still happen.
    Stream.NoteCaughtFailure();
  }
  if (!result) LogStreamFailure("T_WholeConcordHolder.ReadWholeFromStream", Stream);
  if (TProgressClass* progress = ProgressObject()) progress->ProgressShortMessage(u"");
  return result;
}

bool T_WholeConcordHolder::ReadConcordanceFile(WideView path) {
  if (path.empty()) return false;
  return GuardedCall("T_WholeConcordHolder.ReadConcordanceFile", false, [&] {
    // A named pipe or a folder is no concordance (and is never waited on).
    const std::filesystem::path file = PathFromWide(path);
    std::error_code ec;
    // The error_code form does not raise: a missing or unreachable path simply gives false.
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    TFileStream stream(file, TFileStream::Mode::OpenRead);
    const std::int64_t size = stream.Size();
    const std::string where = "T_WholeConcordHolder.ReadConcordanceFile: " + file.string();
    // The limit is 16 GiB, or 17,179,869,184 bytes; a file of exactly that size is still accepted.
    if (size > kMaxConcordanceFileBytes) {
      if (keeping_log) AddToLogFile(where + ": larger than a concordance file may be");
      return false;
    }
    TFileOfKnownSize m(stream, size);
    m.SetSourceName(file.string());
    // Has to come before ReadWholeFromStream, which goes on from where this leaves the stream. The
    // log message tells a file too short for a check record from one whose record names something
    // else.
    if (!StartReadFromStreamAs(m, tool_concordance)) {
      if (keeping_log) {
        AddToLogFile(where + ": not read as a list file: " +
                     (size < static_cast<std::int64_t>(TCheckSignature::kSize)
                          ? std::string("shorter than its 57-byte check record")
                          : "its check record " + ForeignSignatureReason(fCheck.Signature(), tool_concordance)));
      }
      return false;
    }
    if (!ReadWholeFromStream(m)) return false;
    // Set only after a complete read, so a failed one keeps the earlier file name.
    SavedFilename = WideString(path);
    return true;
  });
}

}  // namespace cv7
