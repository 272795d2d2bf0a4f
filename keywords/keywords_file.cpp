// The key-word file ".kws": saving and reading the holder's body behind the
// common list-file header, the zip entry and the text export.
#include <algorithm>

#include "keywords/keywords_holder.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "platform/scoped_value.h"
#include "platform/stream.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {
// Saves a key-words holder to a stream and reads it back, and builds on that pair to give the file
// as bytes or as a zip entry. SaveToStream and the two body readers handle the same blocks in the
// same order, so a change to one side needs the same change on the other. Reading goes from the
// base class's header to the list type in the check record, which picks the body reader; both
// bodies begin with ReadFileFrame. Failures while reading are noted on the stream and logged once
// at the end.
constexpr Byte kKindKeyWords = 1;
constexpr Byte kKindDatabase = 2;

// Settings read from a file are taken within their range: a smallest
// frequency below 0 means no smallest frequency.
void ClampSettingsRead(CV_keywords_settings_type32& s) {
  if (s.MinFreq() < 0) s.SetMinFreq(0);
}

// The low ten bits of a locale identifier are its primary language: 0x0409 and 0x0809 both give 9,
// so two regional forms of one language compare as equal.
std::uint16_t PrimaryLanguage(std::uint32_t lcid) { return static_cast<std::uint16_t>(lcid & 0x3FF); }
}  // namespace

bool T_WholeKeywordsHolder::SaveToStream(TStream& Stream) {
  try {
    if (!fKWList) return false;
    const bool database = HolderListType() == kKindDatabase;
    if (database && !fKWDBList) return false;
    // The rows the file will hold (rows not for saving are left out).
    SetCorvantisHolderMainListCount(database ? fKWDBList->WrittenCount() : fKWList->WrittenCount());
    // The base class writes the main list count in its header, so the count has to be set before
    // this call.
    if (!TCorvantisholder::SaveToStream(Stream)) return false;
    // A copy, so that the live settings keep their positive max_wanted.
    CV_keywords_settings_type32 copy = fKWList->Settings;
    if (!KWSettingsSaved(Stream, copy)) return false;
    if (!SavedColours(Stream)) return false;
    fNotes.SaveToStream(Stream);
    if (!SavedTextSettings(Stream)) return false;
    // A database file ends with the database's own stream; the plots, links and clusters belong to
    // the other kind only.
    if (database) return fKWDBList->SaveToStream(Stream);
    // Key words, clusters, plots, links: ReadKind1Body reads them in exactly this order, and no
    // block can be moved on one side alone.
    if (!fKWList->SaveToStream(Stream)) return false;
    if (!fClusterList->SaveToStream(Stream)) return false;
    if (!fPlots->SaveToStream(Stream)) return false;
    if (!fKWLinks->SaveToStream(Stream)) return false;
    // This count stays last, so that a reader can tell from the bytes left whether a file has it.
    Stream.WriteInt32(fPlots->words_in_file);
    return true;
  } catch (...) {
    LogCaughtFailure("T_WholeKeywordsHolder::SaveToStream");
    return false;
  }
}

bool T_WholeKeywordsHolder::ReadFileFrame(TStream& Stream) {
  // Taken before ReadTextSettings replaces the locale; the comparison at the end needs the old
  // value.
  const std::uint32_t lcid_before = ftextsettings.LocaleId();
  {
    const TStream::TFieldScope scope(Stream, "key-word settings");
    if (!KWSettingsRead(Stream, fKWList->Settings)) {
      Stream.NoteFailure("no known layout of the record fits");
      return false;
    }
  }
  ClampSettingsRead(fKWList->Settings);
  // ComputeAllLinks takes its spans from these two fields and not from the settings, so they must
  // follow what the file holds.
  fmin_link_span = fKWList->Settings.MinLinkDistance();
  fmax_link_span = fKWList->Settings.MaxLinkDistance();
  {
    const TStream::TFieldScope scope(Stream, "colours");
    // The layout of the colours is read by the version of the settings, which therefore have to be
    // read first.
    if (!ReadColours(Stream, fKWList->Settings.Version())) return false;
  }
  {
    const TStream::TFieldScope scope(Stream, "notes");
    if (!fNotes.LoadFromStream(Stream)) return false;
  }
  {
    const TStream::TFieldScope scope(Stream, "text settings");
    if (!ReadTextSettings(Stream)) return false;
  }
  SetCVBaseListsLCIDToTextSettingsLCID();
  // Only a change of primary language is announced; another region of the same language passes
  // without a message.
  if (PrimaryLanguage(ftextsettings.LocaleId()) != PrimaryLanguage(lcid_before))
    if (TProgressClass* progress = ProgressObject()) progress->ProgressShortMessage(ftextsettings.LanguageName());
  return true;
}

bool T_WholeKeywordsHolder::ReadKind2Body(TStream& Stream) {
  if (!fKWDBList || !ReadFileFrame(Stream)) return false;
  const TStream::TFieldScope scope(Stream, "key-word database");
  return fKWDBList->ReadFromStream(Stream);
}

bool T_WholeKeywordsHolder::ReadKind1Body(TStream& Stream) {
  Yikes();
  if (!ReadFileFrame(Stream)) return false;
  // Runs one read inside a named field scope, so that a failure noted during it falls under that
  // block's name. The chain of && below stops at the first block that fails and leaves the earlier
  // lists filled.
  const auto named = [&Stream](const char* block, auto&& read) {
    const TStream::TFieldScope scope(Stream, block);
    return read();
  };
  bool ok = named("key-word list", [&] { return fKWList->ReadFromStream(Stream); }) &&
            named("clusters", [&] { return fClusterList->ReadFromStream(Stream); }) &&
            named("plots", [&] { return fPlots->ReadFromStream(Stream); }) &&
            named("links", [&] { return fKWLinks->ReadFromStream(Stream); });
  if (ok) {
    // Older files end before words_in_file: it is 0 then. A part of it is a
    // damaged file.
    fPlots->words_in_file = 0;
    const std::int64_t left = Stream.Size() - Stream.Position();
    // With 0 bytes left the count stays 0 and the read succeeds, with 1 to 3 it fails, and with 4
    // or more the first four are taken.
    if (left >= 4) {
      std::int32_t words = 0;
      ok = Stream.TryReadBuffer(&words, 4, "words in file");
      if (ok) fPlots->words_in_file = words;
    } else if (left > 0) {
      Stream.NoteFailure("a part of its 4 bytes (" + std::to_string(left) + " left)", -1, "words in file");
      ok = false;
    }
  }
  // Both flags are set from the rows now in the lists, also after a failed read, so they agree
  // with what can be shown.
  fKWList->Settings.SetPlotsComputed(fPlots->Count() > 0);
  fKWList->Settings.SetLinksComputed(fKWLinks->Count() > 0 || fClusterList->Count() > 0);
  if (TCVStatsList* stats = KeyWordStatsList(*fKWList)) {
    stats->SetSortToFNameSort();
    if (stats->Count() > 1) stats->DoASort(-1, 0, stats->Count() - 1, false);
  }
  return ok;
}

bool T_WholeKeywordsHolder::ReadWholeFromStream(TStream& Stream) {
  // No data are shown while the lists are being filled.
  const TScopedValue<bool> busy(Global_Busy_Dont_Show_Data, true);
  bool result = false;
  try {
    if (fKWList && TCorvantisholder::ReadWholeFromStream(Stream)) {
      // The base read has filled fCheck by now; its list-type name decides which body follows and
      // which type the holder takes.
      const int kind = ListTypeFromSignature32(fCheck.ListTypeName());
      if (kind == kKindKeyWords) {
        SetHolderListType(kKindKeyWords);
        result = ReadKind1Body(Stream);
      } else if (kind == kKindDatabase) {
        SetHolderListType(kKindDatabase);
        result = ReadKind2Body(Stream);
      }
      // Any other kind is no key-word file.
      else {
        Stream.NoteFailure("its check record names no key-word list", 0, "check record");
      }
      if (keeping_log) WriteSettingsToLog(result, u"ReadWholeFromStream");
      // Filling the lists is no edit by the user, so they are marked unmodified whether or not the
      // body could be read.
      MarkAllListsUnmodified();
      if (TProgressClass* progress = ProgressObject()) progress->ProgressShortMessage(u"");
    }
  } catch (...) {
    Stream.NoteCaughtFailure();
    result = false;
  }
  if (!result) LogStreamFailure("T_WholeKeywordsHolder::ReadWholeFromStream", Stream);
  return result;
}

bool T_WholeKeywordsHolder::SaveWholeToBytes(std::vector<std::uint8_t>& out) {
  // Emptied first and filled only after the whole save has worked, so a failure leaves no partial
  // file in it.
  out.clear();
  try {
    TMemoryStream m;
    if (!StartSaveToFile(m, u"", 0, 0, 0)) return false;
    if (!SaveToStream(m)) return false;
    out = m.TakeBytes();
    return true;
  } catch (...) {
    LogCaughtFailure("T_WholeKeywordsHolder::SaveWholeToBytes");
    return false;
  }
}

bool T_WholeKeywordsHolder::SaveWholeListAsText(WideView FName) {
  if (!fKWList) return false;
  return fKWList->SaveKeyWordsAsText(FName);
}

bool T_WholeKeywordsHolder::AddToZipFile(void* AZip, WideView FName) {
  if (AZip == nullptr || FName.empty()) return false;
  const WideString& archive = *static_cast<const WideString*>(AZip);
  // The entry is always a key-word (kind 1) file; the holder's own check
  // record and list type are put back afterwards, whatever happens.
  const TCheckSignature saved_check = fCheck;
  const Byte saved_type = HolderListType();
  bool result = false;
  try {
    SetHolderListType(kKindKeyWords);
    fCheck.Clear();
    fCheck.SetSignature(ListFileSignature(kKindKeyWords));
    fCheck.SetListTypeName(list_signature32(kKindKeyWords));
    TMemoryStream m;
    // SaveToStream begins after the check record, so the record is written here by hand.
    m.WriteBuffer(fCheck.data(), TCheckSignature::kSize);
    if (SaveToStream(m)) {
      const auto& bytes = m.Bytes();
      // Success needs both a successful add and an archive that then reports at least one entry.
      result = AddZipEntryFromMemory(PathFromWide(archive), FName,
                                     std::span<const std::uint8_t>(bytes.data(), bytes.size())) &&
               ZipEntryCount(PathFromWide(archive)) >= 1;
    }
  } catch (...) {
    LogCaughtFailure("T_WholeKeywordsHolder::AddToZipFile");
    result = false;
  }
  fCheck = saved_check;
  SetHolderListType(saved_type);
  return result;
}

}  // namespace cv7
