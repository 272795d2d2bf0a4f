/*
 * Takes one text from its file or zip entry to a buffer of characters with a kind for each.
 * SetupTheBuffer measures the text and copies the settings; ReadAndProcess then makes the chunk
 * stream and calls ProcessOneChunk until the text ends, a chunk fails or panic_mode is set. A
 * chunk comes from the pre-parsed cache or from the stream; a streamed one is prepared in place,
 * cut, converted where needed and classified. The stream's Last_chunk_ended_at links the chunks:
 * the cut moves it back, and the next load starts there. The encoding is decided once and kept for
 * the later chunks.
 */
#include "text_input/file_buf_handler.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// This decides only whether the vector routine is compiled; HasVbmi still asks the running
// processor before ByteKindsInto uses it.
#define CV7_BYTE_KINDS_VBMI 1
#else
#define CV7_BYTE_KINDS_VBMI 0
#endif

#include "list_foundation/corvan_minimal.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "suite/general/file_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/general/worker_effects.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chunk_encoding.h"
#include "text_input/chunk_stream.h"
#include "text_input/html_entities.h"
#include "text_input/preparsed_cache.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {

// One value for each thread. The constructor sets it to 0 and ProcessOneChunk rewrites it for each
// chunk it hands on, counted from the chunk's start when the chunk is not the first.
thread_local std::int64_t Global_LowestJumpTo = 0;

namespace {
// The character kinds' memory of the last text read on this thread, kept
// for the next: a run over many texts then maps no fresh pages for each.
thread_local TKindsVector t_spare_kinds;
}  // namespace

// Keeps whichever memory is larger. After the swap fwchar_kinds holds the smaller old spare, which
// goes when the processor does.
void TBufferProcessor::KeepKindsForTheNextText() noexcept {
  if (fwchar_kinds.capacity() > t_spare_kinds.capacity()) {
    // Clearing drops the kinds but keeps the capacity, which is all that the next text wants.
    fwchar_kinds.clear();
    t_spare_kinds.swap(fwchar_kinds);
  }
}

// --- enciphered texts ----------------------------------------------------------------

namespace {
// Guards g_decipher_hook, which all threads share; it is held while the hook is set or copied, not
// while it runs.
std::mutex g_decipher_mutex;
// Empty until SetDecipherHook is called, and DecipherTextInPlace answers false while it is.
TDecipherHook g_decipher_hook;
}  // namespace

void SetDecipherHook(TDecipherHook hook) {
  std::lock_guard<std::mutex> lock(g_decipher_mutex);
  g_decipher_hook = std::move(hook);
}

// Works on its own copy of the hook, so the lock is free during the call: several threads can
// decipher at once, and a hook replaced meanwhile stays alive until this call is done.
bool DecipherTextInPlace(WideView mark, std::span<std::uint8_t> text) {
  TDecipherHook hook;
  {
    std::lock_guard<std::mutex> lock(g_decipher_mutex);
    hook = g_decipher_hook;
  }
  if (!hook) return false;
  return GuardedCall("deciphering a text", false, [&] { return hook(mark, text); });
}

// Compares the end of the name with the extension, ignoring case for A to Z alone; other
// characters must match exactly. A name shorter than the extension answers false before the
// subtraction below could wrap.
bool IsEncipheredTextName(WideView name) {
  const std::size_t n = kEncryptedExtension.size();
  if (name.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char16_t a = name[name.size() - n + i], b = kEncryptedExtension[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// --- the processor ------------------------------------------------------------------------------

TBufferProcessor::TBufferProcessor(ITextReaderHost* holder, TOnUpdateAllFileHandledInfo on_file_handled,
                                   TOnUnicodeChange on_unicode_change, TTextTagHandler* tag_handler,
                                   const TChosenFileDetailsFullRec& details, Byte list_type,
                                   bool requiring_precomposed, bool may_save_cache, bool is_first_file)
    : fone_data_to_process(details),
      fThis_List(list_type),
      IsFirstFile(is_first_file),
      May_Save_CVbufferfile(may_save_cache),
      RequiringPrecomposedCharacters(requiring_precomposed),
      fTagHandler(tag_handler),
      fOnUnicodeChange(std::move(on_unicode_change)),
      fOnUpdateAllFileHandledInfo(std::move(on_file_handled)),
      WH(holder) {
  // Without a host the processor keeps its own settings; TextSett and SetMustUseUnicode choose
  // between the two by the same test.
  if (WH == nullptr) GetTextSettings(fOwnTextSettings);
  BufferDetails.SectionStarts = std::make_unique<TSectionStartsList>();
  WideString folder = details.folder_path;
  if (!folder.empty() && folder.back() != u'/') folder.push_back(u'/');
  fFullFilename = folder + details.short_filename;
  // Entry numbers count from 1, so 0 means a text that is not in an archive.
  FileHandledInfo.SetInZipArchive(details.zip_entry_number > 0);
  // The handler gets plain pointers into BufferDetails, which this object owns; the destructor
  // takes them back.
  if (fTagHandler != nullptr) {
    fTagHandler->ArrayOfTextMarkersFoundPtr = BufferDetails.Arr_OfTextMarkersFound.data();
    fTagHandler->BufsSectionStarts = BufferDetails.SectionStarts.get();
  }
  Global_LowestJumpTo = 0;
  SpareBufferSize = kDefaultSpareBufferSize;
  fCodePage = ResolveCodePage(TextSett().CodePage());
}

TBufferProcessor::~TBufferProcessor() {
  KeepKindsForTheNextText();
  if (fOnUpdateAllFileHandledInfo) {
    // An exception that left a destructor would end the program, so a failing callback is logged
    // and the clean-up below still runs.
    try {
      fOnUpdateAllFileHandledInfo(FileHandledInfo, IsFirstFile);
    } catch (...) {
      LogCaughtFailure("reporting a text's file-handled record");
    }
  }
  // The handler outlives us: it must not keep pointers into our details.
  if (fTagHandler != nullptr) {
    // Cleared only while they are still ours: another processor may have pointed the same handler
    // at its own details since.
    if (fTagHandler->ArrayOfTextMarkersFoundPtr == BufferDetails.Arr_OfTextMarkersFound.data())
      fTagHandler->ArrayOfTextMarkersFoundPtr = nullptr;
    if (fTagHandler->BufsSectionStarts == BufferDetails.SectionStarts.get())
      fTagHandler->BufsSectionStarts = nullptr;
  }
}

const textsett_rec32& TBufferProcessor::TextSett() const {
  return WH != nullptr ? WH->TextSettings() : fOwnTextSettings;
}

void TBufferProcessor::SetMustUseUnicode(bool value) {
  if (WH != nullptr)
    WH->SetTextSettingsMustUseUnicode(value);
  else
    fOwnTextSettings.SetMustUseUnicode(value);
}

// The processor and the tag handler must agree on the width of a character, so the two flags are
// set together.
void TBufferProcessor::SetTagHandlerUnicode(bool value) {
  fUse_Unicode = value;
  if (fTagHandler != nullptr) fTagHandler->fUse_Unicode = value;
}

std::filesystem::path TBufferProcessor::FilePath() const { return PathFromWide(fFullFilename); }

bool TBufferProcessor::TextGoesOnAfterChunk() const {
  // A zipped text's stated size is only a guess: its entry says where it ends.
  return fReadTheWholeFile && fStream != nullptr && !fStream->TextEndReached(fFileSize);
}

// Does nothing with the chunk, and its false ends the chunk loop in ReadAndProcess.
bool TBufferProcessor::ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) { return false; }

// Tries the recorded entry number first and accepts it only if the name there still matches, then
// searches by name. Number 3 is tried as index 2; number 0 gives -1 and goes straight to the
// search.
bool TBufferProcessor::ZipEntryOfText(std::filesystem::path& zip, std::int64_t& index) const {
  WideString archive, entry;
  if (!SplitZipFileFullFileName(fFullFilename, archive, entry)) return false;
  zip = PathFromWide(archive);
  TZipEntryInfo e;
  index = fone_data_to_process.zip_entry_number - 1;
  if (index >= 0 && ZipEntryAt(zip, index, e) && e.name == entry) return true;
  index = FindZipEntry(zip, entry);
  if (index >= 0) return true;
  if (keeping_log) AddToLogFile(Format(u"%s: the archive no longer holds this entry", {WideView(fFullFilename)}));
  return false;
}

// A missing or unreadable text measures 0 rather than throwing, and SetupTheBuffer turns that into
// a refusal.
void TBufferProcessor::MeasureFile(bool store_size) {
  std::int64_t size = 0;
  if (IsZipText()) {
    std::filesystem::path zip;
    std::int64_t index = -1;
    TZipEntryInfo e;
    if (ZipEntryOfText(zip, index) && ZipEntryAt(zip, index, e) && !e.is_directory)
      size = static_cast<std::int64_t>(e.size);
  } else {
    std::error_code ec;
    const auto s = std::filesystem::file_size(FilePath(), ec);
    size = ec ? 0 : static_cast<std::int64_t>(s);
    if (keeping_log)
      AddToLogFile(Format(u"Analysing %s: %.0n bytes", {WideView(fFullFilename), static_cast<double>(size)}));
  }
  fFileSize = size;
  if (store_size) FileHandledInfo.SetFileSize(size);
  // Whole chunks only, so it serves as the index of the last chunk expected: a text of five and a
  // half chunks gives 5, and the log says "of 6".
  fChunksToDo = static_cast<std::int32_t>(size / kChunkBytes);
  file_analysed = true;
}

bool TBufferProcessor::SetupTheBuffer() {
  MeasureFile(true);
  if (fFileSize <= 0) {
    if (keeping_log) {
      AddToLogFile(Format(u"%s: no bytes to read (the text is empty, missing or unreadable), so it gives no words",
                          {WideView(fFullFilename)}));
      AddToLogFile(u"SetupTheBuffer failed");
    }
    return false;
  }
  const textsett_rec32& ts = TextSett();
  fCodePage = ResolveCodePage(ts.CodePage());
  // The code page may have changed, so the table of byte kinds is built again when next needed.
  fByteKindsReady = false;
  ftag_clearing_max = GetIgnoreTagsSpan();
  Clearing_Excess_Spaces = false;
  Translating_Tags = GetTagsTranslateWanted();
  Retaining_TagFileTags = GetTagsWanted();
  End_Of_Header = GetEndOfTextHeader();
  Cutting_Header = !End_Of_Header.empty();
  // Both halves of the first pair are needed; a starter without an ender turns neither removing
  // nor marking on.
  const bool pair0 = fTagHandler != nullptr && fTagHandler->UnwantedStarter(0) != 0 &&
                     fTagHandler->UnwantedEnder(0) != 0;
  Removing_IgnoreTags = pair0;
  Marking_IgnoreTags = pair0;
  Removing_Punctuation = true;
  fMarking_Text_Elements = true;

  wide_allowables.clear();
  for (char16_t c : ts.WordCharacters())
    if (c != 0) wide_allowables.push_back(c);
  // The limit comes before the hyphen is added, so ten characters from the settings still leave
  // room for it as the eleventh.
  if (wide_allowables.size() > 10) wide_allowables.resize(10);
  if (!ts.HyphenBreaksWord()) wide_allowables.push_back(u'-');
  fNarrowAllowables.clear();
  for (char16_t c : wide_allowables) {
    bool lossy = false;
    // A character joins the narrow list only if the code page holds it exactly and in one byte,
    // since narrow text is compared byte by byte.
    const std::string b = WideToCodePage(fCodePage, WideView(&c, 1), &lossy);
    if (!lossy && b.size() == 1) fNarrowAllowables.push_back(b[0]);
  }

  Removing_unwanted_TagFile_Tags = GetTagsExcludeWanted();
  fCheckingBetween = false;
  if (GetTextSelectingAtAll())
    for (int i = 1; i <= kTextSelectStrings; ++i)
      LoadTextSelectString(i, TextSelectRecFromString(GetTextSelectAtAllString(i)));
  fHandlingOnlyPartsOfTexts = fTagHandler != nullptr && fTagHandler->HandlingOnlyPartsOfText;
  // These conditions can only withdraw the permission given at construction; nothing here grants
  // it.
  May_Save_CVbufferfile = May_Save_CVbufferfile && !fHandlingOnlyPartsOfTexts && !fCheckingBetween;
  // No cache for a zipped text, nor ever for an enciphered one.
  if (IsZipText() || IsEncipheredTextName(fFullFilename)) May_Save_CVbufferfile = false;
  if (fTagHandler != nullptr) fTagHandler->ClearArrayOfTagsPresent();
  return true;
}

// Owns the stream for the length of one text. The stream gets its size, range and starting place
// before the first chunk, and it goes, with any cache reader or writer, before the answer is
// returned.
bool TBufferProcessor::ReadAndProcess(std::int32_t file_number) {
  fStream = std::make_unique<TMyMemoryStream>(*this);
  RunOrDefer([name = fFullFilename] {
    if (TProgressClass* progress = ProgressObject()) progress->ProgressLongMessage(name);
  });
  if (keeping_log)
    AddToLogFile(u"TEXT FILE = " + fFullFilename + u" at " + FormatDateTime(u"hh:nn:ss", Now()));
  MyYieldProcessNow();  // every text, whatever the hook's interval
  if (!file_analysed) MeasureFile(false);
  fStream->fcomplete_file_size = fFileSize;
  fStream->fchunks_altogether = fFileSize / kChunkBytes;
  fStream->the_lot = fReadTheWholeFile;
  fStream->fPointerToStartReadingFrom = StartReadingFrom;
  fStream->fSpareBufferSize = SpareBufferSize;
  FindPreparsedCache();
  bool result = true;
  if (FileHandledInfo.FileSize() != 0 || fFileSize != 0) {
    if (fReadTheWholeFile) {
      // The end test is skipped for chunk 0, as nothing has been loaded by then for it to judge.
      for (std::int32_t c = 0; result && panic_mode.load() == 0; ++c) {
        if (fStream->TextEndReached(fFileSize) && c > 0) break;
        if (keeping_log)
          AddToLogFile(Format(u"%s chunk %d of %d ********",
                              {WideView(fone_data_to_process.short_filename), c + 1, fChunksToDo + 1}));
        result = ProcessOneChunk(c, file_number);
        HandleTextStatsAtEndOfBuffer(c + 1, fChunksToDo + 1);
        // The estimate can fall short, as a zip entry may inflate past its stated size. With an
        // estimate of 0 and text left after chunk 0 it becomes 1, so the next log line reads
        // "chunk 2 of 2".
        if (c >= fChunksToDo && !fStream->TextEndReached(fFileSize)) fChunksToDo = c + 1;
      }
    } else if (panic_mode.load() == 0) {
      result = ProcessOneChunk(0, -1);
    }
  }
  // The file is rewritten only after the last chunk has been read, because the stream's byte
  // positions refer to the old contents.
  if (PleaseConvertTheFileToUnicode && result) ConvertFileToUTF16();
  if (keeping_log)
    AddToLogFile(u"TEXT FILE analysed. " +
                 Format(u"Size = %d (whole file = %s) and processed = %s",
                        {fFileSize, WideView(fReadTheWholeFile ? u"True" : u"False"),
                         WideView(result ? u"True" : u"False")}));
  fCacheWriter.reset();  // an unfinished cache is dropped
  fCacheReader.reset();
  fStream.reset();
  return result;
}

// 0 means there is no jump. A listed position below 1 is raised to 1, so a real entry cannot be
// mistaken for that.
std::int64_t TBufferProcessor::FirstJumpToPosition(const TChosenFileDetailsFullRec& details) {
  if (!details.jump_to_list || details.jump_to_list->Count() == 0) return 0;
  const std::int64_t pos = std::max<std::int64_t>(1, details.jump_to_list->GetAValue(0));
  if (keeping_log) AddToLogFile(FirstJumpToPositionLog(pos));
  return pos;
}

WideString TBufferProcessor::FirstJumpToPositionLog(std::int64_t position) {
  return Format(u"Jumping to position %d (hex %.8x)", {position, position});
}

// Drops the position just used and answers the one now at the front, or 0 when that was the last.
std::int64_t TBufferProcessor::NextJumpToPosition(TChosenFileDetailsFullRec& details) {
  if (!details.jump_to_list || details.jump_to_list->Count() == 0) return 0;
  details.jump_to_list->Delete(0);
  return FirstJumpToPosition(details);
}

// Loads or fetches one chunk, prepares it and hands it on. False stops the text; true for a chunk
// that was skipped or rejected lets the loop go on.
bool TBufferProcessor::ProcessOneChunk(std::int32_t chunk, std::int32_t file_number) {
  // Empties the kinds on every way out, exceptions included, and leaves their memory for the next
  // chunk.
  struct KindsRelease {
    TKindsVector& kinds;
    ~KindsRelease() { kinds.clear(); }
  } release{fwchar_kinds};

  MyYieldProcess();
  // Taken before the load, while Last_chunk_ended_at is still the place where this chunk begins.
  if (fTagHandler != nullptr) fTagHandler->FileBytePos = fStream->Last_chunk_ended_at;
  bool ok = false;
  bool from_cache = false;
  if (has_CVBufferFile) {
    // Every chunk of a cached text comes from its cache, which records where
    // each chunk lies in the text.
    const TFileHandledRec before = FileHandledInfo;
    if (ReadPreparsedChunk(bufferFilename, chunk, fChunksToDo)) {
      from_cache = true;
      // A cached chunk counts only if it covers some of the text; one that ends where it starts
      // stops the loop.
      ok = fStream->Last_chunk_ended_at > fChunkStart;
    } else if (chunk > 0) {
      // Only the first chunk may fall back to the text itself. Later on, the earlier chunks have
      // already come from the cache, so the text fails instead.
      if (keeping_log) AddToLogFile(u"Pre-parsed file " + bufferFilename + u" could not be read");
      return false;
    } else {
      has_CVBufferFile = false;
      fCacheReader.reset();
      // A failed cache read may have filled in part of the record; the text is now read afresh and
      // must start from the old one.
      FileHandledInfo = before;
    }
  }
  if (!from_cache) {
    const std::int64_t n = fStream->LoadFromAFile(fone_data_to_process, fStream->Last_chunk_ended_at);
    fChunkStart = fStream->fGetChunkFrom;
    // Must be known before PrepareChunkBuffer, which cuts a tail off every chunk but the last.
    fLastChunk = !fReadTheWholeFile || fStream->TextEndReached(fFileSize);
    fBuffer = fStream->Memory();
    StartOfText = fBuffer;
    BufferDetails.ValidBufferCharacters = static_cast<std::int32_t>(n);
    ok = n > 0 && PrepareChunkBuffer(n) && DoAllPreProcessing(chunk);
  }
  if (!ok || FileHandledInfo.RejectedBySelection()) return ok;
  MyYieldProcess();
  const std::int64_t jump = FirstJumpToPosition(fone_data_to_process);
  Global_LowestJumpTo = jump;
  // The jump position counts from the start of the text, the chunk's from its own start. A jump to
  // 5,000,000 in a chunk that begins at 4,194,304 gives 805,696; a jump that lies before the chunk
  // gives 0.
  if (jump > 0 && fChunkStart > 0) Global_LowestJumpTo = std::max<std::int64_t>(0, jump - fChunkStart);
  // A chunk that ends before the jump position is read but not handed on. Without a jump the
  // position is 0 and every chunk passes.
  if (fStream->Last_chunk_ended_at >= jump) return ProcessAChunkOfFile(file_number, chunk, fChunksToDo);
  return ok;
}

bool TBufferProcessor::PrepareChunkBuffer(std::int64_t bytes) {
  // Names the activity that BugRecMessage puts into the error text if the preparation throws.
  SetBugRec(u"allocating memory", u"AllocationDone");
  try {
    return PrepareChunkBufferInner(bytes);
  } catch (const std::exception& e) {
    fwchar_kinds.clear();
    // The failure report carries the activity; a failed allocation stays
    // inside it, as running out of memory is no fault of the text.
    std::throw_with_nested(Exception(Utf16ToUtf8(BugRecMessage()) + ": " + e.what()));
  }
}

// Decides the encoding in a fixed order: byte-order mark, the look of UTF-16, UTF-8 signature,
// valid UTF-8, and otherwise a single-byte code page. Answers how many bytes of mark and signature
// come before the text.
std::size_t TBufferProcessor::DetectTextEncoding(const std::uint8_t* bytes, std::size_t n, bool whole_text) {
  FileHandledInfo.SetUTF8Signature(false);
  for (std::size_t i = 0; i < 4; ++i) fTextSignature[i] = i < n ? bytes[i] : 0;
  FileSignatureBytes = 0;
  std::size_t skip = 0;
  // An enciphered text keeps its mark at bytes 2-103 and its text from 104;
  // a UTF-16 one has its byte-order mark at 0.
  const std::size_t mark = static_cast<std::size_t>(fStream->encryption_mark_size);
  // Held to n, so that a read shorter than the mark leaves no text instead of letting n - text_at
  // wrap round to a huge count.
  const std::size_t text_at = std::min(n, mark > 0 ? mark + 2 : 0);
  bool utf16 = false;
  if (n >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    FileSignatureBytes = 2;
    LittleEndian = bytes[0] == 0xFE;  // big-endian mark: bytes are swapped
    skip = std::max<std::size_t>(2, text_at);
    utf16 = true;
  } else {
    bool big = false;
    utf16 = LooksLikeUTF16(bytes + text_at, n - text_at, big);
    // As with the byte-order mark, the flag is true when the bytes have to be swapped.
    LittleEndian = utf16 && big;
    skip = text_at;
  }
  const std::uint8_t* text = bytes + skip;
  const std::size_t text_n = n - skip;
  fSourceEncoding = utf16 ? (LittleEndian ? TTextEncoding::Utf16BE : TTextEncoding::Utf16LE)
                          : TTextEncoding::SingleByte;
  FileHandledInfo.SetIsUTF16(utf16);
  SetTagHandlerUnicode(utf16);
  FileHandledInfo.SetIsHTML(false);
  fIsHTML = false;
  if (!utf16) {
    const bool sig = text_n >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF;
    FileHandledInfo.SetUTF8Signature(sig);
    if (sig) {
      fSourceEncoding = TTextEncoding::Utf8;
      FileSignatureBytes = 3;
      // Steps over the signature, so that it is neither counted as text nor seen by the HTML test.
      skip += 3;
      AskAboutUTF8Conversion();
      SetMustUseUnicode(true);
    } else if (TextIsUtf8(bytes, n, skip, whole_text)) {
      fSourceEncoding = TTextEncoding::Utf8;
    }
    fIsHTML = StartsWithHTMLTagA(bytes + skip, n - skip);
  } else {
    // The HTML test on the first six characters in little-endian order.
    if (n - skip >= 12) {
      char16_t w[6];
      for (int i = 0; i < 6; ++i) {
        const std::uint8_t* p = bytes + skip + 2 * i;
        // Puts each character together from its two bytes without touching the buffer, which is
        // swapped later. In big-endian text the bytes 00 3C give 003C, the "<".
        w[i] = LittleEndian ? static_cast<char16_t>((p[0] << 8) | p[1]) : static_cast<char16_t>(p[0] | (p[1] << 8));
      }
      fIsHTML = StartsWithHTMLTag(w, 6);
    }
  }
  FileHandledInfo.SetIsHTML(fIsHTML);
  fEncodingKnown = true;
  // Kept because the first chunk takes its skip from here; later chunks have no mark to step over.
  fHeadSkip = skip;
  return skip;
}

// Tests the bytes in hand first, so a text that fails there is not scanned to its end. Otherwise
// the rest is read too, because one bad byte far into the text would make UTF-8 the wrong choice
// for every chunk.
bool TBufferProcessor::TextIsUtf8(const std::uint8_t* bytes, std::size_t n, std::size_t text_at, bool whole_text) {
  TUtf8Verdict verdict;
  if (!verdict.Add(bytes + text_at, n - text_at)) return false;
  // An enciphered text is deciphered only in memory: its bytes on disk say
  // nothing.
  if (!whole_text && !fStream->encrypted_stream) {
    const auto more = [&verdict](const std::uint8_t* b, std::size_t m) { return verdict.Add(b, m); };
    // If the rest cannot be read the question stays open, and the text is treated as not UTF-8.
    if (!fStream->ScanText(static_cast<std::int64_t>(n), more)) return false;
  }
  return verdict.IsUtf8();
}

void TBufferProcessor::LogIfBinary(const std::uint8_t* bytes, std::size_t n) const {
  if (!keeping_log || !LooksLikeBinaryData(bytes, n)) return;
  AddToLogFile(
      Format(u"%s: looks like binary data (an executable, an image or compressed data), not text; "
             u"its bytes are counted as words all the same",
             {WideView(fFullFilename)}));
}

void TBufferProcessor::AskAboutUTF8Conversion() {
  if (IsZipText() || fStream->encrypted_stream || !fReadTheWholeFile) return;
  std::uint8_t options = GetConvertTextFileOptions();
  // Both bits, 0x04 and 0x08, must be set for the question to be put, and it is not put in a run
  // without messages.
  if ((options & 0x0C) != 0x0C || Global_run_without_error_messages) return;
  const bool hidden = TemporarilyHideProgress();
  const std::int32_t answer = OKtoSaveXInUnicode(0, fFullFilename);
  // Answers 9 and 10 clear bit 0x04 so that the question does not come again; 6 and 10 ask for the
  // conversion. Answer 10 therefore does both.
  if (answer == 9 || answer == 10) {
    options = static_cast<std::uint8_t>(options & ~0x04);
    SetConvertTextFileOptions(options);
  }
  // Only a request: the file is still being read, and ReadAndProcess converts it once all chunks
  // have succeeded.
  if (answer == 6 || answer == 10) PleaseConvertTheFileToUnicode = true;
  if (hidden) RestoreTemporarilyHiddenProgress();
}

// Runs for each chunk, after the encoding is known. DetectTextEncoding sets the Unicode flag for
// UTF-16 sources alone; this raises it also for texts that will be converted. Single-byte HTML is
// among them, so that its entities are replaced in UTF-16 text.
void TBufferProcessor::AfterEncodingDetected() {
  const bool utf16_source =
      fSourceEncoding == TTextEncoding::Utf16LE || fSourceEncoding == TTextEncoding::Utf16BE;
  fConvertToUTF16 = !utf16_source && (TextSett().MustUseUnicode() || fIsHTML ||
                                      fSourceEncoding == TTextEncoding::Utf8);
  if (fConvertToUTF16) {
    FileHandledInfo.SetConvertedToUTF16(true);
    SetTagHandlerUnicode(true);
  }
  if (fUse_Unicode && !TextSett().MustUseUnicode()) SetMustUseUnicode(true);
  if (fOnUnicodeChange) fOnUnicodeChange(fUse_Unicode);
}

// The order matters: skip the mark, swap bytes, blank the zeros, cut the tail, convert, compose,
// replace entities, classify. The cut counts bytes of the source, so it must come before the
// conversion, and the kinds must match the final characters.
bool TBufferProcessor::PrepareChunkBufferInner(std::int64_t bytes_read) {
  std::uint8_t* src = fStream->Memory();
  std::size_t n = static_cast<std::size_t>(bytes_read);
  std::size_t skip = 0;
  if (!fEncodingKnown) {
    if (!fReadTheWholeFile && fChunkStart > 0) {
      // A window inside the text: the encoding is decided by the text's start.
      std::vector<std::uint8_t> head(4096 + kEncryptionMarkSize + 4);
      // Stays 0 if the file cannot be opened or read; that is logged, and only running out of
      // memory is passed on.
      std::size_t got = 0;
      try {
        TFileStream f(FilePath(), TFileStream::Mode::OpenRead);
        got = static_cast<std::size_t>(f.Read(head.data(), static_cast<std::int64_t>(head.size())));
      } catch (const std::bad_alloc&) {
        throw;
      } catch (...) {
        LogCaughtFailure("reading the start of a text for its encoding");
      }
      // The answer is not used, as the window starts inside the text and has no mark to skip. A
      // head that was not filled means the whole text was seen.
      DetectTextEncoding(head.data(), got, got < head.size());
    } else {
      skip = DetectTextEncoding(src, n, fStream->TextEndReached(fFileSize));
      if (fSourceEncoding == TTextEncoding::SingleByte || fSourceEncoding == TTextEncoding::Utf8)
        LogIfBinary(src + skip, n - std::min(skip, n));
    }
  }
  if (fChunkStart == 0) skip = fHeadSkip;
  // A chunk shorter than its mark leaves no text, rather than a negative count.
  skip = std::min(skip, n);
  src += skip;
  n -= skip;

  const bool utf16 = fSourceEncoding == TTextEncoding::Utf16LE || fSourceEncoding == TTextEncoding::Utf16BE;
  AfterEncodingDetected();
  MyYieldProcess();

  // An odd byte at the end of UTF-16 text makes no character: 7 bytes give 3 units.
  std::size_t units = utf16 ? n / 2 : n;
  if (utf16) {
    auto* u = reinterpret_cast<char16_t*>(src);
    if (LittleEndian) SwapUtf16Bytes(u, units);
    // A zero inside the text would look like the terminator that is written after it.
    for (std::size_t i = 0; i < units; ++i)
      if (u[i] == 0) u[i] = u' ';
  } else {
    // Zero bytes are rare: find them with memchr.
    std::uint8_t* const end = src + units;
    for (std::uint8_t* p = src; p < end; ++p) {
      p = static_cast<std::uint8_t*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
      if (p == nullptr) break;
      *p = ' ';
    }
  }

  if (!fLastChunk) {
    const bool utf8_steps = !utf16 && (fSourceEncoding == TTextEncoding::Utf8 || fConvertToUTF16);
    const std::size_t kept = ChunkCutPosition(src, units, utf16, utf8_steps);
    const std::size_t tail_bytes = (units - kept) * (utf16 ? 2 : 1);
    units = kept;
    // Gives the tail back to the next chunk. If 990 of 1,000 UTF-16 units are kept, the position
    // goes back by 20 bytes, and the next load starts with those ten units.
    fStream->Last_chunk_ended_at -= static_cast<std::int64_t>(tail_bytes);
  }

  if (utf16) {
    auto* u = reinterpret_cast<char16_t*>(src);
    u[units] = 0;  // the memory holds 8 spare bytes
    StartOfText = u;
  } else if (fConvertToUTF16) {
    const std::string_view bytes(reinterpret_cast<const char*>(src), units);
    WideString wide;
    if (fSourceEncoding == TTextEncoding::Utf8)
      DecodeUtf8Into(bytes, wide);
    else
      wide = CodePageToWide(fCodePage, bytes);
    // The converted text must outlast this call, so it is copied from the local string into the
    // stream. The four extra zeros end it.
    auto& ub = fStream->fUnicode_Buffer;
    ub.assign(wide.size() + 4, 0);
    std::copy(wide.begin(), wide.end(), ub.begin());
    units = wide.size();
    StartOfText = ub.data();
  } else {
    src[units] = 0;
    StartOfText = src;
  }

  if (fUse_Unicode) {
    auto* u = static_cast<char16_t*>(StartOfText);
    if (RequiringPrecomposedCharacters) {
      const WideString folded = NormalizeNFC(WideView(u, units));
      // The buffer is replaced only if composing changed something. The result goes to memory of
      // its own, again with four zeros after it, and later steps use that copy.
      if (folded.size() != units || !std::equal(folded.begin(), folded.end(), u)) {
        fFolded.assign(folded.size() + 4, 0);
        std::copy(folded.begin(), folded.end(), fFolded.begin());
        u = fFolded.data();
        units = folded.size();
        StartOfText = u;
      }
    }
    if (fIsHTML) {
      // The list is shared, and it is loaded when the first HTML text finds it empty.
      if (GlobalEntityList().Count() == 0) LoadUserHTMLEntities(PathFromWide(GetUserReadWriteFolder()));
      units = static_cast<std::size_t>(
          ReplaceHTMLEntities(u, static_cast<std::int32_t>(units), GlobalEntityList()));
      // The replacement works in the same buffer and answers a new length, so the terminator has
      // to be set again.
      u[units] = 0;
    }
  }
  // ComputeCharacterKinds takes its length from here, so the final count must be stored first.
  BufferDetails.ValidBufferCharacters = static_cast<std::int32_t>(units);
  return ComputeCharacterKinds();
}

namespace {

#if CV7_BYTE_KINDS_VBMI
// Lets the compiler use these instructions in the marked function alone, while the rest of the
// program still runs on processors without them.
#define CV7_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// ByteKindsInto 64 bytes at a time, for processors with the byte permutes
// of AVX-512 VBMI (the build does not assume them): the table's low and
// high bytes are each four registers of 64 entries, a byte's low seven
// bits pick one of two registers' 128 entries and its top bit the pair.
// Answers the bytes done (a multiple of 64).
CV7_VBMI std::size_t ByteKindsVbmi(const std::array<Word, 256>& table, const std::uint8_t* s, std::size_t n,
                                   Word* k) {
  // The aligned loads below need these tables on 64-byte boundaries.
  alignas(64) std::uint8_t low[256];
  alignas(64) std::uint8_t high[256];
  for (std::size_t b = 0; b < 256; ++b) {
    low[b] = static_cast<std::uint8_t>(table[b] & 0xFF);
    high[b] = static_cast<std::uint8_t>(table[b] >> 8);
  }
  const __m512i low0 = _mm512_load_si512(low), low1 = _mm512_load_si512(low + 64);
  const __m512i low2 = _mm512_load_si512(low + 128), low3 = _mm512_load_si512(low + 192);
  const __m512i high0 = _mm512_load_si512(high), high1 = _mm512_load_si512(high + 64);
  const __m512i high2 = _mm512_load_si512(high + 128), high3 = _mm512_load_si512(high + 192);
  // The unpacks interleave low and high bytes within each 128-bit lane:
  // these put the 64-bit quarters of kinds back in text order.
  const __m512i first_half = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
  const __m512i second_half = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i x = _mm512_loadu_si512(s + i);
    const __mmask64 upper = _mm512_movepi8_mask(x);
    // Byte C1, for example, has its top bit set and 65 in the low seven, so it takes entry 1 of
    // low3, which is table[193].
    const __m512i lo = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(low0, x, low1),
                                              _mm512_permutex2var_epi8(low2, x, low3));
    const __m512i hi = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(high0, x, high1),
                                              _mm512_permutex2var_epi8(high2, x, high3));
    const __m512i a = _mm512_unpacklo_epi8(lo, hi);
    const __m512i b = _mm512_unpackhi_epi8(lo, hi);
    // A register holds 32 kinds of 16 bits, so 64 bytes of text fill two stores.
    _mm512_storeu_si512(k + i, _mm512_permutex2var_epi64(a, first_half, b));
    _mm512_storeu_si512(k + i + 32, _mm512_permutex2var_epi64(a, second_half, b));
  }
  return i;
}

#undef CV7_VBMI

bool HasVbmi() {
  // The processor is asked once; later calls read the stored answer.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
  }();
  return has;
}
#endif

// k[i] = table[s[i]] for i < n. The kinds are written four to a store:
// a chunk's kinds are megabytes, and one store per byte was the loop's cost.
void ByteKindsInto(const std::array<Word, 256>& table, const std::uint8_t* s, std::size_t n, Word* k) {
  // Shared by the three loops: each goes on where the one before stopped, and the last takes the
  // bytes left over.
  std::size_t i = 0;
#if CV7_BYTE_KINDS_VBMI
  if (HasVbmi()) i = ByteKindsVbmi(table, s, n, k);
#endif
  if constexpr (std::endian::native == std::endian::little) {
    const auto four = [&table](const std::uint8_t* b) {
      // On a little-endian processor the lowest 16 bits come first in memory, so kinds 1, 2, 3, 4
      // packed as 0004000300020001 are stored in text order. Other processors use the plain loop
      // below.
      return std::uint64_t{table[b[0]]} | std::uint64_t{table[b[1]]} << 16 | std::uint64_t{table[b[2]]} << 32 |
             std::uint64_t{table[b[3]]} << 48;
    };
    for (; i + 8 <= n; i += 8) {
      const std::uint64_t lo = four(s + i);
      const std::uint64_t hi = four(s + i + 4);
      std::memcpy(k + i, &lo, 8);
      std::memcpy(k + i + 4, &hi, 8);
    }
  }
  for (; i < n; ++i) k[i] = table[s[i]];
}

}  // namespace

// Composes two lookups, byte to character and character to kind, into one table. The ready flag is
// set even when the code page has no single-byte table, so that it is not looked up again for each
// chunk; ComputeCharacterKinds then calls CharTypes1Ansi.
void TBufferProcessor::BuildSingleByteKinds() {
  const char16_t* to_wide = SingleByteTable(fCodePage);
  fByteKindsReady = true;
  fSingleByteTable = to_wide != nullptr;
  if (!fSingleByteTable) return;
  const std::uint16_t* table = CharType1Table();
  for (int b = 0; b < 256; ++b) fByteKinds[b] = table[to_wide[b]];
}

// Fills one kind for each unit of the buffer, a byte or a UTF-16 unit as fUse_Unicode says, so a
// kind and its character share one index.
bool TBufferProcessor::ComputeCharacterKinds() {
  const auto n = static_cast<std::size_t>(BufferDetails.ValidBufferCharacters);
  // A processor without kinds memory takes the thread's spare, which its destructor can hand back.
  if (fwchar_kinds.capacity() == 0) fwchar_kinds.swap(t_spare_kinds);
  if (fwchar_kinds.capacity() < n + 2) {
    // Room for the longest chunk any text can have, at once: the memory is
    // kept for the thread's next text, and moving kinds to new memory for
    // each larger text costs the copy and a page fault for every page of
    // it again (most of a run's page faults when texts on many threads
    // come in every size). Pages never written are never mapped.
    fwchar_kinds.reserve(std::max(n, static_cast<std::size_t>(kChunkBytes)) + 2);
  }
  fwchar_kinds.resize(n + 2);
  Word* k = fwchar_kinds.data();
  // Two zero kinds follow the text, so code that looks one or two places past the last character
  // finds no kind there.
  k[n] = 0;
  k[n + 1] = 0;
  if (fUse_Unicode) {
    const auto* s = static_cast<const char16_t*>(StartOfText);
    const std::uint16_t* table = CharType1Table();
    for (std::size_t i = 0; i < n; ++i) {
      const char16_t c = s[i];
      if (c < 0xD800 || c > 0xDFFF) {
        k[i] = table[c];
      } else if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
        // Both halves of a pair get the kind of the whole character: D801 DC00 is looked up once
        // as U+10400 and fills two places.
        k[i] = k[i + 1] = CharType1OfCodePoint(CombineSurrogates(c, s[i + 1]));
        ++i;
      } else {
        // Half a pair on its own is no character and gets no kind.
        k[i] = 0;
      }
    }
    if (RequiringPrecomposedCharacters) {
      // Runs after the table lookup because it overrides it: the zero-width joiner becomes merely
      // defined, while the non-joiner also counts as a letter.
      for (std::size_t i = 0; i < n; ++i) {
        if (s[i] == 0x200D) k[i] = C1_DEFINED;
        else if (s[i] == 0x200C) k[i] = C1_DEFINED | C1_ALPHA;
      }
    }
  } else {
    if (!fByteKindsReady) BuildSingleByteKinds();
    const auto* s = static_cast<const std::uint8_t*>(StartOfText);
    if (fSingleByteTable) {
      ByteKindsInto(fByteKinds, s, n, k);
    } else {
      CharTypes1Ansi(fCodePage, reinterpret_cast<const char*>(s), n, k);
    }
  }
  return true;
}

// Answers a copy, so it stays valid when the next chunk overwrites the buffer; empty while no
// chunk is in hand.
WideString TBufferProcessor::BufferAsWide() const {
  const auto n = static_cast<std::size_t>(BufferDetails.ValidBufferCharacters);
  if (StartOfText == nullptr) return {};
  if (fUse_Unicode) return WideString(static_cast<const char16_t*>(StartOfText), n);
  return CodePageToWide(fCodePage, std::string_view(static_cast<const char*>(StartOfText), n));
}

// Reads the UTF-8 file again from disk in pieces and writes it out as little-endian UTF-16. It
// does not use the prepared chunks, whose characters may have been changed on the way.
bool TBufferProcessor::ConvertFileToUTF16() {
  if (IsZipText() || !fReadTheWholeFile) return false;
  const std::filesystem::path path = FilePath();
  const bool ok = ReplaceFileWith(path, [&](TStream& out) {
    TFileStream in(path, TFileStream::Mode::OpenRead);
    WriteUtf16LESignature(out);
    // The four extra bytes leave room for the start of a sequence carried over in front of a full
    // read.
    std::vector<std::uint8_t> piece(kChunkBytes + 4);
    std::size_t carry = 0;
    bool first = true;
    for (;;) {
      const std::int64_t r = in.Read(piece.data() + carry, kChunkBytes);
      if (r < 0) return false;
      std::size_t n = carry + static_cast<std::size_t>(r);
      std::size_t from = 0;
      // The UTF-8 signature is dropped because the new file already has its UTF-16 one. Only the
      // first piece can hold it.
      if (first && n >= 3 && piece[0] == 0xEF && piece[1] == 0xBB && piece[2] == 0xBF) from = 3;
      first = false;
      // A read of 0 bytes is the end: whatever was carried is converted then, even if unfinished,
      // as no more bytes can complete it.
      const std::size_t use = r == 0 ? n : Utf8CompleteLength(piece.data(), n);
      WideString wide = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(piece.data()) + from, use - from));
      std::vector<std::uint8_t> le(wide.size() * 2);
      for (std::size_t i = 0; i < wide.size(); ++i) {
        // The low byte is written first by hand, so the file is little-endian whatever the
        // processor's own order.
        le[2 * i] = static_cast<std::uint8_t>(wide[i] & 0xFF);
        le[2 * i + 1] = static_cast<std::uint8_t>(wide[i] >> 8);
      }
      out.WriteBytes(le);
      carry = n - use;
      // Moves a split sequence to the front. If a piece ends in E2 82, those two bytes move to 0
      // and 1, and the next read puts its AC at 2.
      if (carry > 0) std::memmove(piece.data(), piece.data() + use, carry);
      if (r == 0) break;
    }
    return true;
  });
  if (keeping_log)
    AddToLogFile((ok ? u"Converted to UTF-16: " : u"Could not convert to UTF-16: ") + fFullFilename);
  return ok;
}

}  // namespace cv7
