// The results holder and the list-file header. See work_derived.h for the
// header layout.
#include "text_input/work_derived.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "components/styled_listbox/my_styled_tms_components.h"
#include "list_foundation/centred_dialogs.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/text_editor_open.h"
#include "platform/collation.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "stats_headings_dialogs/print_utilities.h"
#include "suite/general/file_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/stream_forms.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "text_input/my_tag_swap_lists.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {

namespace fs = std::filesystem;

namespace {

// Texts of the holder's notes and messages.
constexpr WideView kNoneText = u"none";
// The %s and %d places in these texts are filled in order from the braces at each Format call, so
// a reworded text must keep their number, kind and order.
constexpr WideView kUserDateVersion = u"Made by %s on %s with version %s";
constexpr WideView kDateAndUser = u"%s (%s)";
constexpr WideView kMergedWith = u"merged with %s";
constexpr WideView kTookMilliseconds = u"took %d milliseconds";
constexpr WideView kTookTime = u"took %s";
constexpr WideView kTookSeconds = u"took %d seconds";
constexpr WideView kHTMLTexts = u"HTML texts";
constexpr WideView kZippedTexts = u"texts in zip archives";
constexpr WideView kUTF16Texts = u"Unicode (UTF-16) texts";
constexpr WideView kUTF8Texts = u"UTF-8 texts";
constexpr WideView kUTF16 = u"Unicode (UTF-16)";
constexpr WideView kConvertedTo = u"texts converted to %s";
constexpr WideView kDocumentHeader = u"document headers end at %s";
constexpr WideView kCutInNTexts = u"cut in %d texts";
constexpr WideView kTagsToIgnoreNote = u"tags to ignore: ";
constexpr WideView kTagsAndSpan = u"%s (span %d characters)";
constexpr WideView kNTagsTranslated = u"%d tags to translate";
constexpr WideView kNTagsKept = u"%d tags to keep";
constexpr WideView kNTagsExcluded = u"%d tags to exclude";
constexpr WideView kSelectingWithin = u"selecting within parts of texts";
constexpr WideView kKeeping = u"keeping %s";
constexpr WideView kCutting = u"cutting %s";
constexpr WideView kNTextsCut = u"%d texts cut";
constexpr WideView kNTextsKept = u"%d texts kept";
constexpr WideView kSelectingBetween = u"selecting texts by their content";
// StartStandardNotes picks a name by the same index, 0 to 3, that it uses for
// Global_stopLemmaMatchLoaded and GetLemmaMatchStopFilename, so the order here must match theirs.
constexpr WideView kListKindNames[4] = {u"lemma list", u"match list", u"stop list", u"relation-word list"};
constexpr WideView kLanguageUsed = u"language: %s";
constexpr WideView kFontNameSize = u"font: %s %d";
constexpr WideView kWordCharacters = u"characters within words: %s (%s)";
constexpr WideView kAllowedAnywhere = u"allowed anywhere";
constexpr WideView kAllowedAtStart = u"allowed at the start";
constexpr WideView kAllowedAtEnd = u"allowed at the end";
constexpr WideView kAllowedInMiddle = u"allowed in the middle";
constexpr WideView kNumbersIncluded = u"numbers included";
constexpr WideView kNumbersExcluded = u"numbers excluded";
constexpr WideView kHyphensSeparate = u"hyphens separate words";
constexpr WideView kHyphensJoin = u"hyphens join words";
constexpr WideView kMarkedBy = u"%s marked by %s";
constexpr WideView kAuto = u"auto";
constexpr WideView kNotMarked = u"not marked";
// Indexed by marker minus kFirstMarker in AddSettingsNotes. The range from kFirstMarker to
// kLastMarker must not span more than these eight names, and a new marker needs its name at the
// matching place.
constexpr WideView kMarkerNames[8] = {u"sentence start", u"sentence end", u"paragraph start",
                                       u"paragraph end",  u"heading start", u"heading end",
                                       u"section start",  u"section end"};
constexpr WideView kTotalTextsToProcess = u"%d texts to process";
constexpr WideView kZipFileInSections = u"a zip file with this many texts is handled in sections";
constexpr WideView kZipping = u"Zipping";
constexpr WideView kNFound = u"%d found";
constexpr WideView kXNotFound = u"%d not found";
constexpr WideView kClosingNotes = u"Closing Notes & lists";
constexpr std::int32_t kZipWarningHelpContext = 1780;

// One text shared by the whole process. SetIndividualProgressContext overwrites it whatever number
// it is given, so the latest caller's text is the one returned.
WideString g_individual_progress_context;

// The user's login name.
WideString CurrentUserName() {
  // The environment is asked first and the password database only when USER is unset or empty.
  // With neither, the name is empty and the notes show an empty place for it.
  if (const char* u = std::getenv("USER"); u != nullptr && *u != 0) return Utf8ToUtf16(u);
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_name != nullptr)
    return Utf8ToUtf16(pw->pw_name);
  return WideString();
}

// Encoded line breaks and tabs of a marker text spelled out.
WideString Readable(WideView text) {
  // A marker of a carriage return and a line feed comes out as "<CR><LF>", which keeps the note
  // that quotes it on one line.
  WideString out;
  for (char16_t c : text) {
    switch (c) {
      case u'\r': out += u"<CR>"; break;
      case u'\n': out += u"<LF>"; break;
      case u'\t': out += u"<TAB>"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// |v| without overflow (the most negative value gives the largest).
std::int32_t SaturatedAbs(std::int32_t v) {
  // The positive counterpart of INT32_MIN does not fit in 32 bits, and negating it would be
  // undefined behaviour, so it is handled before the sign is turned.
  if (v == INT32_MIN) return INT32_MAX;
  return v < 0 ? -v : v;
}

// Writes a block of a list file; false, with the reason logged as a failure
// of what_failed, when the stream refuses it.
bool TryWrite(TStream& s, const void* p, std::int64_t n, std::string_view what_failed) {
  try {
    // A short write also gives false, but without a log entry; only a thrown std::exception is
    // logged. Exceptions of other types pass through to the caller.
    return s.Write(p, n) == n;
  } catch (const std::exception&) {
    LogCaughtFailure(what_failed);
    return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Callback and small records
// ---------------------------------------------------------------------------

void TShowProgressNOutOfandMessageProc::operator()(std::int32_t n, std::int32_t out_of, WideView msg) const {
  // An unset callback is allowed, so callers may report progress without testing for one.
  if (code == nullptr) return;
  // The view need not end in a zero, so the text is copied to a zeroed buffer and cut to
  // kMessageUnits - 1 units, which leaves room for the terminator. The buffer lives only during
  // the call: a callback that wants the text later must copy it.
  char16_t buffer[kMessageUnits] = {};
  const std::size_t len = std::min(msg.size(), kMessageUnits - 1);
  std::copy_n(msg.data(), len, buffer);
  code(data, n, out_of, buffer);
}

// Reads the fixed raw block first, because the version number inside it decides what follows: a
// parent filename in newer files, a fixed trailer in older ones. A short read or an exception
// gives false, and the record may then be partly filled.
bool TCorvantisHolderExtraStuffHolder::ReadFromStream(TStream& Stream) {
  // Starts from a reset record, since the older layout sets no parent filename of its own.
  data.Reset();
  try {
    if (!Stream.TryReadBuffer(data.data(), TCorvantisHolderExtraStuff::kRawSize)) return false;
    if (data.CorvantisHolderVersion() >= TCorvantisHolderExtraStuff::kParentFilenameVersion)
      return ReadAString(Stream, data.parent_filename);
    // The old trailer's bytes are dropped. They are read only to move the stream past them and to
    // notice a file that ends too early.
    std::uint8_t trailer[TCorvantisHolderExtraStuff::kOldTrailerSize];
    return Stream.TryReadBuffer(trailer, TCorvantisHolderExtraStuff::kOldTrailerSize);
  } catch (...) {
    LogCaughtFailure("reading a list file's extra details");
    return false;
  }
}

// The filename form of the tail is written whatever the version says. The version in the raw block
// must therefore be at least kParentFilenameVersion, or ReadFromStream would take the filename for
// an old trailer; the holder raises the version before it calls this.
bool TCorvantisHolderExtraStuffHolder::SaveToStream(TStream& Stream) {
  try {
    Stream.WriteBuffer(data.data(), TCorvantisHolderExtraStuff::kRawSize);
    WriteAString(Stream, data.parent_filename);
    return true;
  } catch (...) {
    LogCaughtFailure("writing a list file's extra details");
    return false;
  }
}

// Returns the index of the new entry. A null pointer is accepted and takes a place too, and the
// same list can be added twice, so code that walks the entries has to test each one for null.
std::int32_t TCVBaseListList::Add(TCVBaseDataClass* p, const TGetCentreOfMainFormEvent& aOnGetFormCentre) {
  if (p != nullptr) p->OnGetCentreOfMainForm = aOnGetFormCentre;
  items_.push_back(p);
  return static_cast<std::int32_t>(items_.size()) - 1;
}

// An index out of range gives null rather than an error, the same answer as for an entry that was
// added as null.
TCVBaseDataClass* TCVBaseListList::Items(std::int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<std::size_t>(index)];
}

std::int32_t TCVBaseListList::IndexOf(const TCVBaseDataClass* p) const {
  const auto it = std::find(items_.begin(), items_.end(), p);
  return it == items_.end() ? -1 : static_cast<std::int32_t>(it - items_.begin());
}

// Takes out the first matching entry only and does not delete the list object. Entries behind it
// move down by one, so indexes that Add returned for them no longer hold.
bool TCVBaseListList::Remove(const TCVBaseDataClass* p) {
  const auto it = std::find(items_.begin(), items_.end(), p);
  if (it == items_.end()) return false;
  items_.erase(it);
  return true;
}

void SetIndividualProgressContext(std::int32_t /*n*/, WideView text) { g_individual_progress_context = WideString(text); }
WideString IndividualProgressContext() { return g_individual_progress_context; }

// Splits the time into hours, minutes, seconds and milliseconds and shows only the form that suits
// its size. For example, 3723004 ms gives 1 hour, 2 minutes and 3 seconds and is shown as "62:03";
// 1500 ms is shown as 1 second, since the rest is dropped.
WideString TimingNoteText(std::int32_t list_type, std::int64_t ms) {
  // A negative time counts as zero, which ends in the empty text below.
  if (ms < 0) ms = 0;
  const std::int64_t hours = ms / 3600000;
  const std::int64_t minutes = (ms / 60000) % 60;
  const std::int64_t seconds = (ms / 1000) % 60;
  const std::int64_t msec = ms % 1000;
  WideString text;
  if (hours == 0 && minutes == 0 && seconds == 0) {
    // Times up to 200 ms are not worth a note. The empty text is the signal for that, and
    // AddATimingNote adds nothing when it gets it.
    if (msec <= 200) return WideString();
    text = Format(kTookMilliseconds, {msec});
  } else if (hours > 0 || minutes > 0) {
    // Hours are folded into the minutes, so the first number can pass 59 and, in long runs, have
    // more than two digits.
    text = Format(kTookTime, {Format(u"%.2d:%.2d", {hours * 60 + minutes, seconds})});
  } else {
    text = Format(kTookSeconds, {seconds});
  }
  return u"\t" + list_type_as_string(list_type) + u" (" + text + u")";
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

TCorvantisholder::TCorvantisholder(TGetCentreOfMainFormEvent AOnCentreOfMainForm,
                                   TOnMainListEntriesKnown AOnMainEntriesKnown, TOnFileInformation AOnDudFile,
                                   const textsett_rec32& ATextSettings, bool AUsingStoplist, bool AUsingLemmaList,
                                   TTextTagHandler* ATextTagHandler,
                                   TTagsToTranslateList* aTextTranslateTagHandler)
    : CorvantisExtraStuff(std::make_unique<TCorvantisHolderExtraStuffHolder>()) {
  // This is one flag for the whole program, cleared by each new holder and set by each destroyed
  // one, so its value follows whichever happened last.
  Global_Busy_Dont_Show_Data = false;
  fOnGetCentreOfMainForm = std::move(AOnCentreOfMainForm);
  GetPlotSettings(plot_settings);
  ftextsettings = ATextSettings;
  fOnMainListEntriesKnown = std::move(AOnMainEntriesKnown);
  fOnDudFile = std::move(AOnDudFile);
  Using_Stoplist = AUsingStoplist;
  Using_Lemmalist = AUsingLemmaList;
  // Either handler may be null. The notes then count 0 tags, and ReCheckTags stops after its
  // logging check.
  TextTagHandler = ATextTagHandler;
  TextTranslateTagHandler = aTextTranslateTagHandler;
  NewTabsheetMade = false;
  // The shared stop level is left alone: a holder made while a run goes on
  // (a reference word list read by the key-words run) or just after its
  // caller reset the level must not wipe a stop asked for meanwhile.
}

TCorvantisholder::~TCorvantisholder() {
  Global_Busy_Dont_Show_Data = true;
  if (keeping_log) AddToLogFile(kClosingNotes);
}

// ---------------------------------------------------------------------------
// Virtual operations: base behaviour
// ---------------------------------------------------------------------------

std::int32_t TCorvantisholder::GetRelativeEntropyBasis() {
  // The base class has no basis of its own and answers with the value kept in the extra details,
  // which a file read replaces.
  return CorvantisExtraStuff->data.Saved_RelativeEntropyBasis();
}

// A hook with no work in the base class. MergeWith calls it before it touches the notes.
void TCorvantisholder::PairListsWith(TCorvantisholder* /*another*/) {}

// The caller's set is emptied, so the base class reports no modified list types whatever the set
// held before.
void TCorvantisholder::ModifiedListTypes(list_type_set& out) { out.reset(); }

void TCorvantisholder::SetStandardGridHeadings() {}

// Gives the list fresh standard headings for its type. The result does not say whether headings
// were replaced: it passes on custom_list_read of the standard list, and it is also false when the
// list or its headings are null and nothing was done.
bool TCorvantisholder::ReplaceWithStandardHeadings(TCVBaseDataClass* list, int list_type) {
  if (list == nullptr || list->GridHeadings() == nullptr) return false;
  const std::unique_ptr<TGridHeaderList> standard =
      NewStandardHeaderList(list_type, static_cast<Byte>(GetTimeLinePlotBase()), GetTimeLinePlotBaseRounding());
  // The old headings are cleared first and then copied from the standard list, which is freed when
  // this method returns.
  list->GridHeadings()->Clear();
  list->GridHeadings()->CopyFrom(*standard);
  return standard->custom_list_read;
}

void TCorvantisholder::SetColumnToPrintMeasure(TCVBaseDataClass& list, int column, int tool) {
  if (list.GridHeadings() == nullptr) return;
  // The same 96 pixels per inch that TryToGetClientHeightOrWidth converts to, so that widths and
  // window sizes share one scale.
  constexpr std::int32_t kScreenPixelsPerInch = 96;
  TPrinterSettingsBlock printer;
  GetPrinterInfo(printer);
  const std::int32_t pixels =
      PixelWidth(printer.Units(), kScreenPixelsPerInch, static_cast<float>(GetBaseHeadingsWidth(tool)));
  // A column width is stored in 16 bits. Without the clamp to 0..32767 a larger width would change
  // its value in the cast and could turn negative.
  list.GridHeadings()->SetColumnWidth(column, static_cast<std::int16_t>(std::clamp<std::int32_t>(pixels, 0, INT16_MAX)));
}

void TCorvantisholder::MarkAllListsUnmodified() {
  // Entries can be null, because Add accepts null pointers, so each one is tested before use.
  for (std::int32_t i = 0; i < fCVBaseLists.Count(); ++i)
    if (TCVBaseDataClass* list = fCVBaseLists[i]) list->ListModified = 0;
}

void TCorvantisholder::RebuildCVBaseLists() {}

void TCorvantisholder::CheckMenuItemsAfterLoadFromFile() {
  const Byte how = ftextsettings.TagDisplay();
  // Sets all four items each time, so the one checked before is unchecked. A tag display value
  // above 3 leaves none of them checked.
  for (int v = 0; v < 4; ++v) SetMenuItemChecked(kTagDisplayMenuItems[v], how == v);
}

void TCorvantisholder::ChangeAllToUnicode() {}

// Pairs the lists first, then records the merge with its time and takes over the other holder's
// notes. The base class pairs nothing itself, so without an override of PairListsWith only the
// notes change, and the result is still true.
bool TCorvantisholder::MergeWith(TCorvantisholder* Another, WideView AnothersFilename) {
  if (Another == nullptr) return false;
  PairListsWith(Another);
  fNotes.Add(Format(kMergedWith, {AnothersFilename}) + u" " + DateTimeToStr(Now()));
  // A holder merged with itself gets just the one new line. Adding fNotes to itself would repeat
  // every note and read the list while it grows.
  if (Another != this) fNotes.AddStrings(Another->fNotes);
  return true;
}

// The base class can't write its lists as text, and false tells the caller that nothing was
// written.
bool TCorvantisholder::SaveWholeListAsText(WideView /*fname*/) { return false; }

bool TCorvantisholder::AddToZipFile(void* /*AZip*/, WideView /*fname*/) { return false; }

void TCorvantisholder::UpdateSearchReplaceFilenames(WideView /*original*/, WideView /*replacement*/) {}

void TCorvantisholder::WriteSettingsToLog(bool /*AResult*/, WideView /*aProcedure*/) {}

void TCorvantisholder::UpdateSettingsFromTextbuf(std::int32_t ATag) {
  keeping_log = GetLogging();
  if (keeping_log) SetLogFilename(PathFromWide(GetLogFilename()));
  // Only this value has the tag lists checked again. ReCheckTags also sets keeping_log anew, by
  // the stricter test in CheckWhetherLogging, which wants an existing log file as well.
  if (ATag == 233) ReCheckTags();
  GetPlotSettings(plot_settings);
  textsett_rec32 current;
  GetTextSettings(current);
  // Goes through SetTextSettings rather than a plain assignment, so that a text limit of zero or
  // less is turned into no limit here too.
  SetTextSettings(current);
}

// ---------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------

void TCorvantisholder::SetCorvantisHolderVersionNumber(std::int32_t v) {
  TCorvantisHolderExtraStuff& d = CorvantisExtraStuff->data;
  // The version can only rise: with 5 stored, a request for 7 stores 7 and a request for 3 changes
  // nothing.
  if (v > d.CorvantisHolderVersion()) d.SetCorvantisHolderVersion(v);
}

// Fills the check record from scratch and writes it at the stream's present position. SaveToStream
// later writes the record again at position 0, so this call has to come first, on a stream that
// stands at its start.
bool TCorvantisholder::StartSaveToFile(TStream& s, WideView /*fname*/, std::int32_t cheight, std::int32_t cwidth,
                                       std::int32_t pixels) {
  fCheck.Clear();
  // Readers want the tool of the list's kind, not whichever tool happened
  // to be current at the save.
  const std::int32_t signature = ListFileSignature(HolderListType());
  // A signature of 0 means that the list kind has none of its own; the current tool's is used
  // then.
  fCheck.SetSignature(signature != 0 ? signature : CurrentSignature(current_tool_var));
  // The resolution is stored negated, 96 as -96, and TryToGetClientHeightOrWidth scales a stored
  // size only when it finds a negative value. INT32_MIN has no positive counterpart, so it is
  // replaced by INT32_MAX.
  fCheck.SetDPI(pixels == INT32_MIN ? INT32_MAX : -pixels);
  fCheck.SetHeight(cheight);
  fCheck.SetWidth(cwidth);
  fCheck.SetListTypeName(list_signature32(HolderListType()));
  const bool written = TryWrite(s, fCheck.data(), TCheckSignature::kSize, "writing a list file's check record");
  // This line and the two below run even when the write failed, so the holder's settings, source
  // name and version can change although the result is false.
  ftextsettings.SetSavedMark(1);
  SourceTextFilename = WideString(kNoneText);
  SetCorvantisHolderVersionNumber(kMinWrittenVersion);
  return written;
}

// Loads the check record into fCheck and compares its signature with the wanted tool's. On a match
// the stream stands right behind the record, where ReadWholeFromStream goes on. On a mismatch
// fCheck keeps what was read, and ReadWholeFromFile uses it to explain the refusal.
bool TCorvantisholder::StartReadFromStreamAs(TStream& s, std::int32_t as_tool) {
  try {
    if (!s.TryReadBuffer(fCheck.data(), TCheckSignature::kSize)) return false;
  } catch (...) {
    LogCaughtFailure("reading a list file's check record");
    return false;
  }
  return fCheck.Signature() == CurrentSignature(as_tool);
}

bool TCorvantisholder::StartReadFromStream(TStream& s) { return StartReadFromStreamAs(s, current_tool_var); }

void TCorvantisholder::SaveAParentFilenameInExtraStuff(WideView aFname) {
  CorvantisExtraStuff->data.parent_filename = WideString(aFname);
}

WideString TCorvantisholder::ExtraStuffParentFilename() const { return CorvantisExtraStuff->data.parent_filename; }

// Finishes a save that StartSaveToFile began: it rewrites the check record at the start, now
// marked as having extra details, and then writes those details at the end. The stream must allow
// its position to be set and must hold the check record at position 0.
bool TCorvantisholder::SaveToStream(TStream& Stream) {
  try {
    const std::int64_t pos = Stream.Position();
    // Raised before the details are written, because the version is part of their raw block and
    // tells the reader which tail to expect.
    SetCorvantisHolderVersionNumber(kMinWrittenVersion);
    // ReadWholeFromStream looks for extra details only when this marker is there. It is set just
    // here, so a file that never got this far does not promise them.
    fCheck.SetMarker(TCheckSignature::kExtraStuffMarker);
    Stream.SetPosition(0);
    Stream.WriteBuffer(fCheck.data(), TCheckSignature::kSize);
    // Back to where the contents ended. Without this the extra details would be written right
    // behind the check record, over whatever follows it.
    Stream.SetPosition(pos);
    return CorvantisExtraStuff->SaveToStream(Stream);
  } catch (...) {
    LogCaughtFailure("writing a list file's check record again");
    return false;
  }
}

// Needs fCheck to have been filled by StartReadFromStream or StartReadFromStreamAs, and the stream
// to stand behind the check record. Exceptions, those from the entries callback included, are
// logged and give false.
bool TCorvantisholder::ReadWholeFromStream(TStream& Stream) {
  try {
    const int lt = ListTypeFromSignature32(fCheck.ListTypeName());
    // A list type name that isn't recognised gives a negative number, and the holder then keeps
    // the type it had.
    if (lt >= 0) SetHolderListType(static_cast<Byte>(lt));
    // A file without the marker is complete as it is: this counts as success, but the entries
    // callback is not called.
    if (!fCheck.HasExtraStuff()) return true;
    const bool ok = CorvantisExtraStuff->ReadFromStream(Stream);
    const std::int32_t count = CorvantisHolderMainListCount();
    // The count is reported even when the extra details could not be read; a count of zero is not
    // reported at all.
    if (fOnMainListEntriesKnown && count > 0) fOnMainListEntriesKnown(count);
    return ok;
  } catch (...) {
    LogCaughtFailure("reading a list file's contents behind its check record");
    return false;
  }
}

bool TCorvantisholder::ReadWholeFromFile(WideView fname, std::int32_t as_tool) {
  // Opened outside any try block of this method, so an exception from opening the file goes to the
  // caller and not into the log line below.
  TFileStream file(PathFromWide(fname), TFileStream::Mode::OpenRead);
  // Gives false in each case, so a failing branch can log its reason and return in one statement.
  const auto refused = [&](const std::string& why) {
    if (keeping_log) AddToLogFile(Utf16ToUtf8(fname) + ": not read as a list file: " + why);
    return false;
  };
  if (!StartReadFromStreamAs(file, as_tool)) {
    // A file shorter than the record would leave no signature worth naming, so its length is
    // looked at before the signature is blamed.
    if (file.Size() < static_cast<std::int64_t>(TCheckSignature::kSize))
      return refused("shorter than its 57-byte check record");
    return refused("its check record " + ForeignSignatureReason(fCheck.Signature(), as_tool));
  }
  if (!ReadWholeFromStream(file)) return refused("its contents behind the check record could not be read");
  // Set only after a full read, so a refused file leaves the former name. The check record and the
  // list type may have changed by then.
  SavedFilename = WideString(fname);
  return true;
}

bool TCorvantisholder::WriteWholeFile(TStream& s, WideView fname, std::int32_t cheight, std::int32_t cwidth,
                                      std::int32_t pixels) {
  if (!StartSaveToFile(s, fname, cheight, cwidth, pixels)) return false;
  return SaveToStream(s);
}

// Saves under fname, with the default ending of the list kind added when the name has none:
// "report" gets one, "report.old" is left alone. The result is true only when the contents were
// written and the new file was put in place.
bool TCorvantisholder::SaveToFile(WideView fname, std::int32_t cheight, std::int32_t cwidth, std::int32_t pixels) {
  const bool batch = Global_batch_mode != 0;
  TProgressClass* progress = ProgressObject();
  if (!batch && progress != nullptr) progress->ProgressShortMessage(_CVSaving);

  // SavedFilename already carries the new name while the contents are written, so the old one is
  // kept here to be put back if the save fails.
  const WideString previous = SavedFilename;
  WideString name(fname);
  if (!PathFromWide(name).has_extension()) name += DefaultExtFromListType(HolderListType());
  SavedFilename = name;

  // The new file is written beside the old one and renamed over it only
  // when complete: the old file survives any failure.
  bool result = false;
  // Moved on before each step is tried, so after a failure it names the step that went wrong for
  // the log.
  std::string_view failed_step = "making a temporary file beside it";
  {
    TSafeFileWriter writer(PathFromWide(name));
    if (writer.Ok()) {
      failed_step = "writing its contents";
      result = WriteWholeFile(writer.Stream(), name, cheight, cwidth, pixels);
      if (result) {
        failed_step = "putting the new file in place";
        // Commit runs only after complete contents. The writer's own block ends before the result
        // is handled, so its clean-up is done by the time the failure is logged.
        result = writer.Commit();
      }
    }
  }
  if (!result) {
    SavedFilename = previous;
    if (keeping_log)
      AddToLogFile(Utf16ToUtf8(name) + ": not saved as a list file: " + std::string(failed_step) + " failed");
  }
  // Clears the message after failure as well as success, so that no "saving" text stays behind.
  if (!batch && progress != nullptr) progress->ProgressShortMessage(u"");
  return result;
}

// ---------------------------------------------------------------------------
// Raw blocks
// ---------------------------------------------------------------------------

bool TCorvantisholder::ReadTextSettings(TStream& Stream) {
  // Read into a local record, so that a short or failing read leaves ftextsettings as it was.
  textsett_rec32 read;
  try {
    if (!Stream.TryReadBuffer(read.data(), textsett_rec32::kSize)) return false;
  } catch (...) {
    LogCaughtFailure("reading a list file's text settings");
    return false;
  }
  textsett_rec32 current;
  GetTextSettings(current);
  // When the file's locale is the current one, the user's current font replaces the font stored in
  // the file. With another locale the file's font stays, since the current one was chosen for a
  // different language.
  if (read.LocaleId() == current.LocaleId()) {
    read.CopyIn(textsett_rec32::kFontBlock,
                current.Span(textsett_rec32::kFontBlock, textsett_rec32::kFontBlockSize));
  }
  ftextsettings = read;
  return true;
}

bool TCorvantisholder::SavedTextSettings(TStream& Stream) {
  // The mark lies in the record that is written next, so it has to be set before the write to
  // reach the file.
  ftextsettings.SetSavedMark(1);
  return TryWrite(Stream, ftextsettings.data(), textsett_rec32::kSize, "writing a list file's text settings");
}

bool TCorvantisholder::ReadColours(TStream& Stream, std::int32_t /*aVersionNumber*/) {
  // Read into a local first, so a failed read keeps the colours held before.
  TVestigialColours read;
  try {
    if (!Stream.TryReadBuffer(read.data(), TVestigialColours::kSize)) return false;
  } catch (...) {
    LogCaughtFailure("reading a list file's colours");
    return false;
  }
  vestigial_spare = read;
  return true;
}

bool TCorvantisholder::SavedColours(TStream& Stream) {
  return TryWrite(Stream, vestigial_spare.data(), TVestigialColours::kSize, "writing a list file's colours");
}

bool TCorvantisholder::KWSettingsRead(TStream& Stream, CV_keywords_settings_type32& ASett) {
  // Older layouts: the 1212-byte layout of version 4 (its int32 at 640 is 0
  // or more) and the 2256-byte early version-5 layout (its int32 at 1184 is
  // 3). Both begin with the 1040-byte language block, which is kept; their
  // other fields have no place in the current record and stay zero.
  constexpr std::int64_t kV4Size = 1212;
  constexpr std::int64_t kV5OldSize = 2256;
  // Cleared first because the two older layouts fill only the language block; all the rest then
  // stays zero.
  ASett.Clear();
  bool ok = false;
  try {
    // Each layout is tried from this same position. The holder's version number must be known
    // before this call, since it decides whether the older layouts are tried at all.
    const std::int64_t P = Stream.Position();
    const std::int32_t version = CorvantisHolderVersionNumber();
    if (version < 5) {
      // Sized for the larger of the two old layouts, so one buffer serves both reads and the
      // offsets tested below lie inside it.
      std::vector<std::uint8_t> old(static_cast<std::size_t>(kV5OldSize));
      ok = Stream.TryReadBuffer(old.data(), kV4Size);
      // Puts the number together from single bytes, lowest first, so neither the alignment nor the
      // byte order of the machine matters. Four bytes of FF give -1, which fails the test for the
      // version 4 layout.
      const auto I32At = [&old](std::size_t o) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(old[o]) | (static_cast<std::uint32_t>(old[o + 1]) << 8) |
                                         (static_cast<std::uint32_t>(old[o + 2]) << 16) |
                                         (static_cast<std::uint32_t>(old[o + 3]) << 24));
      };
      if (ok && I32At(640) >= 0) {
        ASett.CopyIn(0, std::span<const std::uint8_t>(old.data(), kLanguageRecordSize));
      } else {
        // The first try has moved the stream, so it goes back before the next layout is read.
        Stream.SetPosition(P);
        ok = Stream.TryReadBuffer(old.data(), kV5OldSize);
        if (ok && I32At(1184) == 3) {
          ASett.CopyIn(0, std::span<const std::uint8_t>(old.data(), kLanguageRecordSize));
        } else {
          Stream.SetPosition(P);
          // The last choice is the current layout, taken without a test of its own; only a short
          // read makes it fail.
          ok = Stream.TryReadBuffer(ASett.data(), kKWSettingsSize);
        }
      }
    } else {
      // Version 5 stored an older font description; its form is not kept,
      // so the record is taken as it was read.
      ok = Stream.TryReadBuffer(ASett.data(), kKWSettingsSize);
    }
  } catch (...) {
    LogCaughtFailure("reading a list file's key-word settings");
    ok = false;
  }
  // KWSettingsSaved stores the wanted number negated, so the sign is removed here: 500 is stored
  // as -500 and comes back as 500.
  if (ok) ASett.SetMaxWanted(SaturatedAbs(ASett.MaxWanted()));
  return ok;
}

// Changes the caller's record as well as writing it: after the call ASett holds at least version 7
// and a negative wanted number. Code that goes on using ASett has to allow for that sign.
bool TCorvantisholder::KWSettingsSaved(TStream& Stream, CV_keywords_settings_type32& ASett) {
  if (ASett.Version() < 7) ASett.SetVersion(7);
  std::int32_t wanted = SaturatedAbs(ASett.MaxWanted());
  // Zero has no negative form, so it is raised to 1 and stored as -1. The largest value,
  // INT32_MAX, can be negated without overflow.
  if (wanted == 0) wanted = 1;
  ASett.SetMaxWanted(-wanted);
  ASett.SetU8(2, 1);
  return TryWrite(Stream, ASett.data(), kKWSettingsSize, "writing a list file's key-word settings");
}

// ---------------------------------------------------------------------------
// Notes
// ---------------------------------------------------------------------------

void TCorvantisholder::AddOneDuringMainComputationNote(WideView aMessage) {
  if (aMessage.empty()) return;
  fNotes.Add(u"\t" + WideString(aMessage));
}

// Unlike a note made during the computation, a later one gets a heading line with the time and the
// user, so it can be told apart from those of the original run. An empty message adds neither
// line.
void TCorvantisholder::AddOneLaterNote(WideView aMessage) {
  if (aMessage.empty()) return;
  fNotes.Add(Format(kDateAndUser, {DateTimeToStr(Now()), CurrentUserName()}));
  fNotes.Add(u"\t" + WideString(aMessage));
}

void TCorvantisholder::AddNoteDetails(WideView Details) {
  TMyStreamableStringlist lines;
  lines.SetText(Details);
  // Blank lines are dropped, and each of the others gets a tab so that it sits under the heading
  // before it.
  for (const WideString& line : lines.Items())
    if (!line.empty()) fNotes.Add(u"\t" + line);
}

void TCorvantisholder::AddATimingNote(std::int32_t list) {
  // The number is used as an index into Global_process_times, so anything outside the table is
  // turned away first.
  if (list < 0 || list >= kListTypeCount) return;
  const WideString note = TimingNoteText(list, Global_process_times[static_cast<std::size_t>(list)]);
  if (!note.empty()) fNotes.Add(note);
}

void TCorvantisholder::StartStandardNotes(WideView aBatchNumber, WideView /*aProcedure*/, WideView aMessage) {
  // Wipes all earlier notes, so this has to run before any other note of the same run is added.
  fNotes.Clear();
  fNotes.Add(list_type_as_string(HolderListType()));
  if (Global_batch_mode != 0) fNotes.Add(u"# " + WideString(aBatchNumber));
  if (!aMessage.empty()) fNotes.Add(aMessage);
  // The version text is cut to 51 characters; a shorter one is used whole.
  fNotes.Add(Format(kUserDateVersion,
                    {CurrentUserName(), DateTimeToStr(Now()), WideString(GetVersionInfo()).substr(0, 51)}));

  // Formats of the texts handled.
  if (mixed_text_formats) {
    // AllFileHandledInfo holds the format of the first text only. Once a later text differed it
    // can't speak for all of them, so one general line replaces the list below.
    fNotes.Add(u"\t" + WideString(_CVMixedTextFormats));
  } else {
    // These tests don't exclude each other: HTML texts in a zip archive, for example, give two
    // lines.
    if (AllFileHandledInfo.IsHTML()) fNotes.Add(u"\t" + WideString(kHTMLTexts));
    if (AllFileHandledInfo.InZipArchive()) fNotes.Add(u"\t" + WideString(kZippedTexts));
    if (AllFileHandledInfo.IsUTF16()) fNotes.Add(u"\t" + WideString(kUTF16Texts));
    if (AllFileHandledInfo.UTF8Signature()) fNotes.Add(u"\t" + WideString(kUTF8Texts));
    if (AllFileHandledInfo.ConvertedToUTF16()) fNotes.Add(u"\t" + Format(kConvertedTo, {kUTF16}));
  }

  // Document headers.
  const WideString end_of_header = GetEndOfTextHeader();
  if (!end_of_header.empty()) {
    fNotes.Add(u"\t" + Format(kDocumentHeader, {end_of_header}) + u" (" +
               Format(kCutInNTexts, {GetTimesEndOfTextHeaderCut()}) + u")");
  }

  // Tags.
  if (ftextsettings.IgnoreTagsActive()) {
    // The array holds six opening marks at 0 to 5 and their closing marks at 6 to 11. With '<' at
    // 0, '>' at 6, '[' at 1 and ']' at 7 the note shows "<> []".
    const auto tags = ftextsettings.UnwantedTagArray();
    WideString pairs;
    for (int i = 0; i < 6; ++i) {
      // A pair counts only when both of its halves are set.
      if (tags[i] == 0 || tags[i + 6] == 0) continue;
      if (!pairs.empty()) pairs += u' ';
      pairs += tags[i];
      pairs += tags[i + 6];
    }
    fNotes.Add(u"\t" + WideString(kTagsToIgnoreNote) + Format(kTagsAndSpan, {pairs, GetIgnoreTagsSpan()}));
  }
  if (GetTagsTranslateWanted()) {
    // Without a handler the line is still written, with 0 tags, because it tells that translation
    // was asked for. The counts for kept and excluded tags work in the same way.
    const std::int32_t n = TextTranslateTagHandler ? TextTranslateTagHandler->Count() : 0;
    fNotes.Add(u"\t" + Format(kNTagsTranslated, {n}));
  }
  if (GetTagsWanted()) {
    const std::int32_t n = TextTagHandler ? TextTagHandler->Count() : 0;
    fNotes.Add(u"\t" + Format(kNTagsKept, {n}));
  }
  if (GetTagsExcludeWanted()) {
    const std::int32_t n =
        (TextTagHandler && TextTagHandler->FExcludeTagList) ? TextTagHandler->FExcludeTagList->Count() : 0;
    fNotes.Add(u"\t" + Format(kNTagsExcluded, {n}));
  }

  // Selection within and between texts.
  if (GetTextSelectingWithin()) {
    fNotes.Add(u"\t" + WideString(kSelectingWithin));
    for (int number = 1; number <= kTextSelectContexts; ++number) {
      WideString context;
      // Contexts are numbered from 1, and those that are unset or empty get no line.
      if (!GetTextSelectWithinContext(number, context) || context.empty()) continue;
      // Contexts come in pairs that share one type: 1 and 2 belong to pair 1, 3 and 4 to pair 2,
      // and so on.
      const int kind = SelectWithinTypeOfPair((number + 1) / 2);
      // A type of 0 or 1 keeps the text in the context; any higher one cuts it.
      fNotes.Add(u"\t\t" + Format(kind <= 1 ? kKeeping : kCutting, {context}));
    }
    if (TextTagHandler) {
      if (TextTagHandler->fparts_of_text_counts.cut_count > 0)
        fNotes.Add(u"\t\t" + Format(kNTextsCut, {TextTagHandler->fparts_of_text_counts.cut_count}));
      if (TextTagHandler->fparts_of_text_counts.keep_count > 0)
        fNotes.Add(u"\t\t" + Format(kNTextsKept, {TextTagHandler->fparts_of_text_counts.keep_count}));
    }
  }
  if (GetTextSelectingAtAll()) fNotes.Add(u"\t" + WideString(kSelectingBetween));

  // Stop, lemma and match lists in force.
  for (int kind = 0; kind < 4; ++kind) {
    if (!Global_stopLemmaMatchLoaded[static_cast<std::size_t>(kind)]) continue;
    fNotes.Add(u"\t" + WideString(kListKindNames[kind]) + u": " +
               GetLemmaMatchStopFilename(current_tool_var, kind));
  }
  AddSettingsNotes();
}

// Writes the settings in force into the notes. Language, font and word characters come from this
// holder's own record, but the marker texts are asked for through separate calls, so they show the
// settings at the time of this call.
void TCorvantisholder::AddSettingsNotes() {
  const textsett_rec32& t = ftextsettings;
  fNotes.Add(u"\t" + Format(kLanguageUsed, {t.LanguageName()}));
  fNotes.Add(u"\t" + Format(kFontNameSize, {t.FontName(), static_cast<std::int32_t>(t.FontSize())}));
  const WideString word_chars = t.WordCharacters();
  if (!word_chars.empty()) {
    const bool at_start = t.ExtraSymbolsAtStart();
    const bool at_end = t.ExtraSymbolsAtEnd();
    // The case with both ends allowed has to be tested first, or it would be reported as allowed
    // at the start only. With neither end allowed, what remains is the middle of a word.
    const WideView where = at_start && at_end ? kAllowedAnywhere
                           : at_start         ? kAllowedAtStart
                           : at_end           ? kAllowedAtEnd
                                              : kAllowedInMiddle;
    fNotes.Add(u"\t" + Format(kWordCharacters, {word_chars, where}));
  }
  if (current_tool_var != tool_chargrams)
    fNotes.Add(u"\t" + WideString(t.NumbersIncluded() ? kNumbersIncluded : kNumbersExcluded));
  fNotes.Add(u"\t" + WideString(t.HyphenBreaksWord() ? kHyphensSeparate : kHyphensJoin));
  for (int marker = textsett_rec32::kFirstMarker; marker <= textsett_rec32::kLastMarker; ++marker) {
    WideString how;
    if (GetStandardTextMarkerAuto(marker)) {
      how = WideString(kAuto);
    } else {
      const WideString text = GetStandardTextMarker(marker);
      // Markers can contain line breaks or tabs, which Readable spells out; an empty text means
      // that nothing is marked.
      how = text.empty() ? WideString(kNotMarked) : Readable(text);
    }
    fNotes.Add(u"\t" + Format(kMarkedBy, {kMarkerNames[marker - textsett_rec32::kFirstMarker], how}));
  }
  if (fTotalTextsToProcess > 0) fNotes.Add(u"\t" + Format(kTotalTextsToProcess, {fTotalTextsToProcess}));
}

// ---------------------------------------------------------------------------
// Text settings
// ---------------------------------------------------------------------------

void TCorvantisholder::SetTextSettings(const textsett_rec32& value) {
  ftextsettings = value;
  // A limit of zero or less stands for no limit. Storing the largest number lets later code
  // compare a count with MaxTexts without a special case.
  if (ftextsettings.MaxTexts() <= 0) ftextsettings.SetMaxTexts(INT32_MAX);
}

// The lists keep their own locale, so a change of language must be passed on to them or they would
// go on working with the old one.
void TCorvantisholder::SetTextSettings_Language(const fixed_lang_details_rec32& value) {
  ftextsettings.SetLanguage(value);
  SetCVBaseListsLCIDToTextSettingsLCID();
}

void TCorvantisholder::SetCVBaseListsLCIDToTextSettingsLCID() {
  for (std::int32_t i = 0; i < fCVBaseLists.Count(); ++i)
    if (TCVBaseDataClass* list = fCVBaseLists[i]) list->SetLCID(ftextsettings.LocaleId());
}

void TCorvantisholder::SetTextSettingsMustUseUnicode(bool Value) { ftextsettings.SetMustUseUnicode(Value); }

void TCorvantisholder::SetTextSettingsTagDisplay(Byte how) { ftextsettings.SetTagDisplay(how); }

// ---------------------------------------------------------------------------
// Files handled
// ---------------------------------------------------------------------------

void TCorvantisholder::UpdateAllFileHandledInfo(const TFileHandledRec& thisfile, bool first_file) {
  // The first text sets the pattern that later ones are compared with and clears the mixed flag,
  // so each run must start with first_file true or it is compared with the run before.
  if (first_file) {
    AllFileHandledInfo = thisfile;
    mixed_text_formats = false;
    return;
  }
  for (std::size_t o : {TFileHandledRec::kIsHTML, TFileHandledRec::kInZipArchive, TFileHandledRec::kIsUTF16,
                        TFileHandledRec::kConvertedToUTF16, TFileHandledRec::kUTF8Signature}) {
    // The flag is only raised here, not lowered: after a UTF-16 text and then a UTF-8 one it stays
    // true, even if all the later texts are UTF-16 again.
    if (thisfile.Bool(o) != AllFileHandledInfo.Bool(o)) mixed_text_formats = true;
  }
}

std::int32_t TCorvantisholder::ZipArchiveFileCount(WideView fname) {
  // An archive that can't be found counts as holding no texts.
  if (!DriveAndFileExist(fname)) return 0;
  MyYieldProcess();
  std::int32_t files = 0;
  // Folders have entries of their own in an archive; only the entries for files are counted.
  for (const TZipEntryInfo& e : ZipEntries(PathFromWide(fname)))
    if (!e.is_directory) ++files;
  return files;
}

void TCorvantisholder::CheckAllFnamesForZippedEntries(const TMyStreamableStringlist& fnames) {
  // The total is expected to count each chosen name once already, the archive included, so an
  // archive adds its texts less one. Three names, one of them an archive of ten texts, give 3 + 9
  // = 12. An archive with no texts lowers the total by one.
  for (const WideString& name : fnames.Items())
    if (IsAZipFile(name)) fTotalTextsToProcess += ZipArchiveFileCount(name) - 1;
}

void TCorvantisholder::CheckAllFnamesForZippedEntries(TSharedChosenFilesClass& fnames) {
  for (std::int32_t i = 0; i < fnames.FileCount(); ++i) {
    const WideString name = fnames.FullFilename(i);
    // The same count as for the plain name list, with the same need for a total that already
    // includes each name once. Calling either method twice for the same files would count the
    // archives' texts twice.
    if (IsAZipFile(name)) fTotalTextsToProcess += ZipArchiveFileCount(name) - 1;
  }
}

void TCorvantisholder::DudTextFile(const TChosenFileDetailsFullRec& D) {
  WideString full = D.folder_path;
  // The slash is added only when it is needed. An empty folder leaves the bare filename, as a
  // slash there would point to the root folder.
  if (!full.empty() && full.back() != u'/') full += u'/';
  full += D.short_filename;
  FailedToRead(0, full);
}

// ---------------------------------------------------------------------------
// Tags and logging
// ---------------------------------------------------------------------------

void TCorvantisholder::StartProcessUsingTextTagHandler() {
  if (TextTagHandler) TextTagHandler->ClearBeforeMulti_fileProcessing();
}

void TCorvantisholder::CheckWhetherLogging() {
  const WideString name = GetLogFilename();
  SetLogFilename(PathFromWide(name));
  // Logging needs all three: it is switched on, a name is set and the log file exists already. The
  // name is handed on above even when logging turns out to be off.
  keeping_log = GetLogging() && !name.empty() && DriveAndFileExist(name);
}

// Brings the tag lists in line with the current settings. Each of the three lists is touched only
// when its own modified flag is set; it is then loaded again if wanted, or emptied if not.
void TCorvantisholder::ReCheckTags() {
  CheckWhetherLogging();
  // Both handlers are needed from here on, as the translation tags are loaded through one into the
  // other. The logging check above runs without them.
  if (TextTagHandler == nullptr || TextTranslateTagHandler == nullptr) return;
  TextTagHandler->LoadCurrentTextMarkers();
  if (GetTagsExcludeModified()) {
    if (GetTagsExcludeWanted()) {
      TextTagHandler->LoadExcludeTagListFromSwapFile();
    } else if (TextTagHandler->FExcludeTagList) {
      TextTagHandler->FExcludeTagList->Clear();
      // The handler is told to prepare its tags again after a list is emptied, with 1 for the
      // exclude list and 0 for the keep list.
      TextTagHandler->PrepareTags(1);
    }
  }
  if (GetTagModified()) {
    if (GetTagsWanted()) {
      // The keep list's loader lets a concordance's handler convert its
      // search-word tag symbols.
      TextTagHandler->LoadFromSwapFile();
    } else {
      // The qualified name calls the Clear of TBaseSwapList itself, even if the handler's own
      // class overrides it.
      TextTagHandler->TBaseSwapList::Clear();
      TextTagHandler->PrepareTags(0);
    }
  }
  if (GetTagTranslateModified()) {
    if (GetTagsTranslateWanted()) {
      TextTagHandler->LoadTranslationTagsFromSwapFile(*TextTranslateTagHandler);
    } else {
      TextTranslateTagHandler->Clear();
      // The emptied list is handed over too, so that the text handler does not go on with the
      // translation tags it had.
      TextTagHandler->SetTranslationTags(*TextTranslateTagHandler);
    }
  }
}

// Changes a zero-terminated text to capitals where it stands and returns its length in units, or 0
// for null. The flag must match the data behind p: char16_t units when true, single bytes in the
// code page of the text settings when false.
std::int32_t TCorvantisholder::Capitalised(void* p, bool in_UNicode) {
  if (p == nullptr) return 0;
  const LCID lcid = ftextsettings.LocaleId();
  if (in_UNicode) {
    auto* text = static_cast<char16_t*>(p);
    const std::size_t n = std::char_traits<char16_t>::length(text);
    const WideString upper = UpperCaseLocale(lcid, WideView(text, n));
    // The text is changed in place: a mapping that changes the length
    // (German sharp s) falls back to the one-unit mapping.
    if (upper.size() == n)
      std::copy(upper.begin(), upper.end(), text);
    else
      UpperCaseInPlace(text, n);
    return static_cast<std::int32_t>(n);
  }
  auto* text = static_cast<char*>(p);
  const std::size_t n = std::char_traits<char>::length(text);
  const std::string upper = UpperCaseLocaleAnsi(lcid, ftextsettings.CodePage(), std::string_view(text, n));
  // Copies no more than the old length, so the terminator is not overwritten even if the capitals
  // take more bytes.
  std::copy_n(upper.begin(), std::min(n, upper.size()), text);
  return static_cast<std::int32_t>(n);
}

bool TCorvantisholder::SetProgressShowProc(TShowProgressNOutOfandMessageProc AShowProgressNOutOfandMessageProc) {
  ShowProgressNOutOfandMessageProc = AShowProgressNOutOfandMessageProc;
  return true;
}

// ---------------------------------------------------------------------------
// File information and small operations
// ---------------------------------------------------------------------------

WideString TCorvantisholder::SuggestedFileInfoFilename() {
  // In this format nn stands for minutes, so at 14:05 the ending is "(1405)_FileInfo.txt".
  const WideString ending = Format(u"%s_FileInfo.txt", {u"(" + FormatDateTime(u"hhnn", Now()) + u")"});
  // Next to an existing saved list the report takes over its name: "/lists/a.lst" gives
  // "/lists/a(1405)_FileInfo.txt". Otherwise the suggested name is used, in the last opened folder
  // or, failing that, the default one.
  if (!SavedFilename.empty() && DriveAndFileExist(SavedFilename)) {
    fs::path p = PathFromWide(SavedFilename);
    p.replace_extension();
    return WideFromPath(p) + ending;
  }
  WideString folder = GetLastOpenedFolder(current_tool_var);
  if (folder.empty()) folder = GetDefaultFolder(current_tool_var);
  fs::path shortname = PathFromWide(SuggestedFilename);
  shortname.replace_extension();
  WideString result = folder;
  if (!result.empty() && result.back() != u'/') result += u'/';
  return result + WideFromPath(shortname) + ending;
}

bool TCorvantisholder::CopyFilenamesInfoToNotepad(const TMyStreamableStringlist& TextFiles,
                                                  const std::vector<bool>& found) {
  const auto is_found = [&found](std::int32_t i) {
    // The vector may be shorter than the list of files; a file without an entry counts as not
    // found.
    return static_cast<std::size_t>(i) < found.size() && found[static_cast<std::size_t>(i)];
  };
  std::int32_t n_found = 0;
  for (std::int32_t i = 0; i < TextFiles.Count(); ++i)
    if (is_found(i)) ++n_found;
  TMyStreamableStringlist lines;
  lines.Add(Format(kNFound, {n_found}));
  // The numbers are places in TextFiles counted from 1, not places in the report. With five files
  // of which 2 and 4 were found, the first part lists 2 and 4 and the second 1, 3 and 5.
  for (std::int32_t i = 0; i < TextFiles.Count(); ++i)
    if (is_found(i)) lines.Add(Format(u"%d\t%s", {i + 1, TextFiles[i]}));
  lines.Add(Format(kXNotFound, {TextFiles.Count() - n_found}));
  for (std::int32_t i = 0; i < TextFiles.Count(); ++i)
    if (!is_found(i)) lines.Add(Format(u"%d\t%s", {i + 1, TextFiles[i]}));

  const WideString name = SuggestedFileInfoFilename();
  const fs::path path = PathFromWide(name);
  // Nothing is opened when the report could not be saved, so an older file of the same name is not
  // shown in its place.
  if (!SaveUtf16TextFile(path, lines.Items())) return false;
  return OpenInNotepad(0, name, WideFromPath(path.parent_path()));
}

void TCorvantisholder::SetDefaultColumnVisibility(TGridHeaderList& headings) {
  // Columns 0 and 1 keep their visibility, and none beyond 20 is changed. With five headings the
  // loop covers 2 to 4; with two or fewer it does nothing.
  const int last = std::min(20, headings.Count() - 1);
  for (int i = 2; i <= last; ++i) headings.SetHeadingVisible(i, GetDefaultColumns(current_tool_var, i));
}

std::int32_t TCorvantisholder::TryToGetClientHeightOrWidth(std::int32_t aScreenMax, bool is_height) const {
  const std::int32_t h = fCheck.Height();
  const std::int32_t w = fCheck.Width();
  // Both sizes must be present, even though only one is asked for; -1 tells the caller that there
  // is no stored size to use.
  if (h <= 0 || w <= 0) return -1;
  std::int64_t value = is_height ? h : w;
  const std::int32_t dpi = fCheck.DPI();
  if (dpi < 0) {
    // The stored size was measured at -dpi pixels per inch; this library
    // lays out at 96.
    const std::int64_t stored_ppi = -static_cast<std::int64_t>(dpi);
    // A height of 800 stored at 120 pixels per inch becomes 800 * 96 / 120 = 640. The product is
    // worked out in 64 bits, since a large stored size would overflow 32.
    value = value * 96 / stored_ppi;
  }
  // The result is kept to about three quarters of the screen. The division comes first, so the
  // limit can be slightly lower: 1080 gives 810, and 1050 gives 786.
  const std::int64_t limit = static_cast<std::int64_t>(aScreenMax / 4) * 3;
  return static_cast<std::int32_t>(std::min(value, limit));
}

WideString TCorvantisholder::SelectingOrCuttingTextFiles() const {
  WideString text;
  if (GetTextSelectingWithin()) AddToListWithSeparatorIfNeeded(text, kSelectingWithin, u"; ");
  if (GetTextSelectingAtAll()) AddToListWithSeparatorIfNeeded(text, kSelectingBetween, u"; ");
  return text;
}

// Sorts the lines shown in the box, by name for column 0 and by number for any other column. A
// sender that isn't such a list box gives false and nothing is changed.
bool TCorvantisholder::SortLemmaListShowing(TComponent* Sender, std::int32_t column, bool ascending) {
  auto* box = dynamic_cast<TStyledColumnListbox*>(Sender);
  if (box == nullptr) return false;
  struct TLine {
    TListItem item;
    WideString name;
    std::int32_t number = 0;
  };
  std::vector<TLine> lines;
  lines.reserve(box->Items.size());
  for (const TListItem& item : box->Items) {
    // A line is a name, a tab and a number. Without a tab the whole text is the name and the
    // number stays 0, as it does when the part behind the tab can't be read as a number.
    const std::size_t tab = item.text.find(u'\t');
    TLine line{item, item.text.substr(0, tab), 0};
    if (tab != WideString::npos) line.number = StrToIntDef(Trim(WideView(item.text).substr(tab + 1)), 0);
    lines.push_back(std::move(line));
  }
  const auto less = [column](const TLine& a, const TLine& b) {
    if (column != 0) return a.number < b.number;
    const WideString ua = UpperCaseAscii(a.name), ub = UpperCaseAscii(b.name);
    // Names are compared without regard to the case of ASCII letters first; the exact text settles
    // a tie, so "Go" comes before "go" in rising order.
    return ua != ub ? ua < ub : a.name < b.name;
  };
  // Falling order swaps the two arguments instead of negating the answer, which would call equal
  // lines less than each other and break the sort. Lines that compare as equal keep their present
  // order in both directions.
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const TLine& a, const TLine& b) { return ascending ? less(a, b) : less(b, a); });
  // Whole items are put back, not just their texts, so whatever else an item carries moves with
  // its line.
  for (std::size_t i = 0; i < lines.size(); ++i) box->Items[i] = std::move(lines[i].item);
  box->Refresh();
  return true;
}

void TCorvantisholder::WarnTooManyFilesInZipfile(std::int32_t n) {
  // Runs that must not stop for messages get no warning at all.
  if (Global_run_without_error_messages) return;
  RecommendX(0, kZipping, Format(kTotalTextsToProcess, {n}) + u": " + WideString(kZipFileInSections),
             kZipWarningHelpContext);
}

// ---------------------------------------------------------------------------
// Text statistics records
// ---------------------------------------------------------------------------

void ComputeTextStatsSDs(TOneTextStatsRaw& rec) {
  // On entry sd holds a sum of squared deviations, and on return it holds the sample standard
  // deviation. The values 2, 4 and 6 arrive as sum 8 with count 3 and give the square root of 8 /
  // 2, which is 2. A record must go through this once only, as a second pass would treat the
  // result as a sum again.
  for (const std::size_t offset : {kStatsTripleSentences, kStatsTripleParagraphs, kStatsTripleHeadings,
                                   kStatsTripleSections, kStatsTripleSttr}) {
    const TTextStatsTripleRef t = TextStatsTriple(rec, offset);
    // With a count of 1 the divisor would be zero, and a single value has no spread, so such
    // entries get 0.
    if (t.count > 1 && t.sd > 0)
      t.sd = static_cast<float>(std::sqrt(static_cast<double>(t.sd) / (static_cast<double>(t.count) - 1)));
    else
      t.sd = 0;
  }
}

}  // namespace cv7
