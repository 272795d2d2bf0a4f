// The word-list file (see wordlist_holder.h for its layout) and the text
// export of a word list.
#include <filesystem>
#include <string>
#include <vector>

#include "list_foundation/corvan_minimal_progress.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {

namespace {

// The lowest version a word list is saved with. ReadWholeFromStream looks for the key-word list,
// its settings and the colours only when the version is above 0, so a list saved here has those
// blocks read back.
constexpr std::int32_t kFirstVersionOfWordlistInFile = 11;
constexpr std::size_t kLanguageNameShown = 51;

// Reads one block of the file with its name given to the stream, so that a
// failure inside it that names no field of its own names the block.
template <typename Body>
bool ReadNamed(TStream& stream, const char* block, Body&& body) {
  // The scope has to be a named local: it lives until body() has returned, so the block name
  // covers the whole read.
  const TStream::TFieldScope scope(stream, block);
  return body();
}

}  // namespace

// Writes the base part, then settings, notes and text settings, then the blocks of the list type.
// ReadWholeFromStream takes them in the same order with nothing to skip or search by, so a block
// added or moved here must change there too.
bool T_WholeWordlistHolder::SaveToStream(TStream& Stream) {
  return GuardedCall("T_WholeWordlistHolder::SaveToStream", false, [&] {
    const Byte lt = HolderListType();
    // An index is not written through this stream; a relationships list
    // needs its index open.
    if (lt == lt_wordlist_index) return false;
    // Null when no index is open. It is tested before anything is written, so a refused
    // relationships save leaves the stream untouched.
    TMutualInfoList* relationships = fIndexHandler ? fIndexHandler->fMutualInfoList.get() : nullptr;
    if (lt == lt_relationships && relationships == nullptr) return false;
    // The rows the file will hold: rows not for saving are left out of the
    // list's entry block, and so out of the count.
    if (lt == lt_word_list) fWLWords->MarkOmittedRowsNotForSaving();
    // The count is set before the base class writes its part, and after the rows have been marked,
    // since WrittenCount() depends on those marks. A type without a branch here gets 0.
    SetCorvantisHolderMainListCount(lt == lt_word_list                ? fWLWords->WrittenCount()
                                    : lt == lt_relationships          ? relationships->WrittenCount()
                                    : lt == lt_detailed_consistency ? fDetailedConsistency->WrittenCount()
                                                                      : 0);
    if (!TCorvantisholder::SaveToStream(Stream)) return false;
    Stream.WriteBuffer(fWordlistSettings.data(), wordlist_settings_rec::kSize);
    fNotes.SaveToStream(Stream);
    if (!SavedTextSettings(Stream)) return false;
    if (lt == lt_relationships) return relationships->SaveToStream(Stream);
    if (lt == lt_detailed_consistency) return fDetailedConsistency->SaveToStream(Stream) && fStats->SaveToStream(Stream);
    // Other types, such as a key-word list, end after the text settings.
    if (lt != lt_word_list) return true;
    // Raises the version of the list in memory too, and it stays raised after the save: 0 becomes
    // 11, while 12 is left alone.
    if (fWLWords->VersionNumber() < kFirstVersionOfWordlistInFile)
      fWLWords->SetVersionNumber(kFirstVersionOfWordlistInFile);
    if (!fWLWords->SaveToStream(Stream)) return false;
    if (!fStats->SaveToStream(Stream)) return false;
    if (!fKeywordsList->SaveToStream(Stream)) return false;
    if (!KWSettingsSaved(Stream, fKeywordsList->Settings)) return false;
    return SavedColours(Stream);
  });
}

// Each step runs only if result is still true, so the first failing block stops the reading.
// Blocks read before that stay in the holder, so callers must go by the returned value.
bool T_WholeWordlistHolder::ReadWholeFromStream(TStream& Stream) {
  bool result = false;
  try {
    result = TCorvantisholder::ReadWholeFromStream(Stream);
    if (result) {
      // Word lists, detailed-consistency lists and, with an index open, its
      // relationships list are read here.
      TMutualInfoList* relationships = fIndexHandler ? fIndexHandler->fMutualInfoList.get() : nullptr;
      // A relationships list without an open index matches no branch and ends in the final else,
      // as a failure.
      if (HolderListType() == lt_relationships && relationships != nullptr) {
        wordlist_settings_rec ws;
        // Read into a local first, so that a short read leaves fWordlistSettings as it was.
        result = Stream.TryReadBuffer(ws.data(), wordlist_settings_rec::kSize, "word-list settings");
        if (result) fWordlistSettings = ws;
        result = result && fNotes.LoadFromStream(Stream) && ReadTextSettings(Stream) &&
                 relationships->ReadFromStream(Stream);
      } else if (HolderListType() == lt_detailed_consistency) {
        wordlist_settings_rec ws;
        result = Stream.TryReadBuffer(ws.data(), wordlist_settings_rec::kSize, "word-list settings");
        if (result) fWordlistSettings = ws;
        result = result && fNotes.LoadFromStream(Stream) && ReadTextSettings(Stream);
        // Needs the text settings just read, and comes before the list itself is loaded.
        if (result) SetCVBaseListsLCIDToTextSettingsLCID();
        result = result && fDetailedConsistency->ReadFromStream(Stream);
        // No word list is read for this type, so fWLWords takes its Unicode mode from the
        // consistency list, which must be loaded by now.
        if (result) fWLWords->SetCodepageAndUnicode(fDetailedConsistency->OperatingInUnicode(), TextCodePage());
        result = result && fStats->ReadFromStream(Stream);
        if (result) {
          fStats->SetSortToFNameSort();
          // The bounds are inclusive row numbers: 0 to 9 for ten rows, 0 to -1 for none.
          fStats->DoASort(-1, 0, fStats->Count() - 1, false);
        }
      } else if (HolderListType() == lt_word_list) {
        // The whole 24-byte settings record must be there.
        wordlist_settings_rec ws;
        result = Stream.TryReadBuffer(ws.data(), wordlist_settings_rec::kSize, "word-list settings");
        if (result) fWordlistSettings = ws;
        result = result && ReadNamed(Stream, "notes", [&] { return fNotes.LoadFromStream(Stream); });
        result = result && ReadNamed(Stream, "text settings", [&] { return ReadTextSettings(Stream); });
        if (result) {
          SetCVBaseListsLCIDToTextSettingsLCID();
          if (TProgressClass* progress = ProgressObject())
            progress->ProgressShortMessage(WideString(ftextsettings.LanguageName()).substr(0, kLanguageNameShown));
        }
        result = result && ReadNamed(Stream, "word list", [&] { return fWLWords->ReadFromStream(Stream); });
        result = result && ReadNamed(Stream, "statistics", [&] { return fStats->ReadFromStream(Stream); });
        if (result) {
          fStats->SetSortToFNameSort();
          fStats->DoASort(-1, 0, fStats->Count() - 1, false);
        }
        // Tested only after the word list has been read. A list with version 0 ends at the
        // statistics, and that counts as a complete read.
        if (result && fWLWords->VersionNumber() > 0) {
          result =
              ReadNamed(Stream, "key-word list", [&] { return fKeywordsList->ReadFromStream(Stream); }) &&
              ReadNamed(Stream, "key-word settings", [&] { return KWSettingsRead(Stream, fKeywordsList->Settings); }) &&
              ReadNamed(Stream, "colours", [&] { return ReadColours(Stream, CorvantisHolderVersionNumber()); });
        }
        if (result) {
          WordlistCounts[kWLCountTypes] = fWLWords->Count();
          WordlistCounts[kWLCountEntries] = fWLWords->Count();
        }
      } else {
        result = false;
      }
    }
  } catch (...) {
    // The exception goes no further: it becomes a false result, and the closing steps below still
    // run.
    Stream.NoteCaughtFailure();
    result = false;
  }
  if (!result) LogStreamFailure("T_WholeWordlistHolder::ReadWholeFromStream", Stream);
  // From here on the steps run after success and failure alike, so the progress message is cleared
  // and the busy flag dropped even when the file could not be read.
  MarkAllListsUnmodified();
  if (TProgressClass* progress = ProgressObject()) progress->ProgressShortMessage(u"");
  if (keeping_log) WriteSettingsToLog(result, u"ReadWholeFromStream");
  Global_Busy_Dont_Show_Data = false;
  return result;
}

// Chooses the way of saving by list type. In the branches handled here SavedFilename changes only
// once the save has succeeded, so a failed one keeps the earlier name.
bool T_WholeWordlistHolder::SaveToFile(WideView fname, std::int32_t cheight, std::int32_t cwidth,
                                       std::int32_t pixels) {
  return GuardedCall("T_WholeWordlistHolder::SaveToFile", false, [&] {
    const Byte lt = HolderListType();
    if (lt == lt_wordlist_index) {
      // The open index saves itself under the name: its index word list's
      // headings and the holder's notes go into the new type file.
      if (!fIndexHandler || fIndexHandler->fIndexMode < ifom_read_only) return false;
      // Must precede the save, so that the index has the current lemmas when it is written.
      CopyLemmasToIndex();
      if (!fIndexHandler->SaveReadOnlyAs(fname, fNotes, fIndexWords->GridHeadings())) return false;
      SavedFilename = WideString(fname);
      fIndexWords->ListModified = 0;
      return true;
    }
    if (lt == lt_relationships) {
      // With its index open: the index's name is the file's parent.
      if (!fIndexHandler || !fIndexHandler->fMutualInfoList) return false;
      // Stored before any writing starts, so the name is in place when the holder is written.
      SaveAParentFilenameInExtraStuff(fIndexHandler->BaseName() + u".tokens");
      TSafeFileWriter writer(PathFromWide(fname));
      if (!writer.Ok()) return false;
      if (!StartSaveToFile(writer.Stream(), fname, cheight, cwidth, pixels)) return false;
      // Commit() is reached only if every block was written.
      if (!SaveToStream(writer.Stream()) || !writer.Commit()) return false;
      SavedFilename = WideString(fname);
      return true;
    }
    if (lt != lt_key_word_list) return TCorvantisholder::SaveToFile(fname, cheight, cwidth, pixels);
    // A key-word list kept by a word-list holder: exactly the name given.
    TSafeFileWriter writer(PathFromWide(fname));
    if (!writer.Ok()) return false;
    if (!StartSaveToFile(writer.Stream(), fname, cheight, cwidth, pixels)) return false;
    if (!SaveToStream(writer.Stream())) return false;
    if (!writer.Commit()) return false;
    SavedFilename = WideString(fname);
    return true;
  });
}

// Writes one line per row, the word, a tab and data.f, in the list's current order. Unlike
// SaveToStream it leaves no rows out. The text is built whole in memory before the file is
// touched.
bool T_WholeWordlistHolder::SaveWholeListAsText(WideView fname) {
  if (fname.empty()) return false;
  return GuardedCall("T_WholeWordlistHolder::SaveWholeListAsText", false, [&] {
    const bool u = fWLWords->OperatingInUnicode();
    TUtf16TextBytes text;
    // The cast comes before the multiplication, which would overflow 32 bits at 200 million rows
    // (2.4 billion).
    text.Reserve(static_cast<std::size_t>(fWLWords->Count()) * 12);
    for (std::int32_t i = 0; i < fWLWords->Count(); ++i) {
      // Yields at rows 0, 1024, 2048 and so on, which keeps the cost per row small.
      if (i % 1024 == 0) MyYieldProcess();
      TWordlistEntry* e = fWLWords->Item(i);
      text.Add(e->MainWordOnly(u)).Add(u"\t").AddAscii(std::to_string(e->data.f)).EndLine();
    }
    return ReplaceFileContents(PathFromWide(fname), text.Bytes());
  });
}

}  // namespace cv7
