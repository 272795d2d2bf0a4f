#include "text_input/file_buf_handler.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <unistd.h>

#include "list_foundation/corvan_minimal.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "suite/general/file_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "text_input/html_entities.h"
#include "text_input/preparsed_cache.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {

std::int64_t Global_LowestJumpTo = 0;

// --- enciphered texts ----------------------------------------------------------------

namespace {
std::mutex g_decipher_mutex;
TDecipherHook g_decipher_hook;
}  // namespace

void SetDecipherHook(TDecipherHook hook) {
  std::lock_guard<std::mutex> lock(g_decipher_mutex);
  g_decipher_hook = std::move(hook);
}

bool DecipherTextInPlace(WideView mark, std::span<std::uint8_t> text) {
  TDecipherHook hook;
  {
    std::lock_guard<std::mutex> lock(g_decipher_mutex);
    hook = g_decipher_hook;
  }
  if (!hook) return false;
  try {
    return hook(mark, text);
  } catch (...) {
    return false;
  }
}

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

// --- encoding helpers ----------------------------------------------------------------------

bool LooksLikeUTF16(const std::uint8_t* bytes, std::size_t n, bool& big_endian) {
  big_endian = false;
  n = std::min<std::size_t>(n, 64 * 1024) & ~std::size_t{1};
  if (n < 6) return false;
  std::size_t le = 0, be = 0;  // units that read as Latin-1 in each order
  for (std::size_t i = 0; i < n; i += 2) {
    const std::uint8_t a = bytes[i], b = bytes[i + 1];
    if (b == 0 && a != 0) ++le;
    if (a == 0 && b != 0) ++be;
  }
  const std::size_t units = n / 2;
  if (le * 10 >= units * 6 && be * 10 < units) return true;
  if (be * 10 >= units * 6 && le * 10 < units) {
    big_endian = true;
    return true;
  }
  return false;
}

std::size_t Utf8CompleteLength(const std::uint8_t* bytes, std::size_t n) {
  // Look back over at most three continuation bytes for the lead byte of
  // the last sequence.
  std::size_t i = n;
  std::size_t back = 0;
  while (i > 0 && back < 4) {
    const std::uint8_t b = bytes[i - 1];
    if ((b & 0xC0) != 0x80) {
      std::size_t need = 1;
      if (b >= 0xF0 && b <= 0xF4) need = 4;
      else if (b >= 0xE0) need = 3;
      else if (b >= 0xC2 && b <= 0xDF) need = 2;
      if (need > 1 && back + 1 < need) return i - 1;  // incomplete: cut before its lead
      return n;
    }
    --i;
    ++back;
  }
  return n;
}

namespace {

// The kept length when the chunk is cut d characters from its end (d = 1:
// the last character goes), staying outside UTF-8 sequences and surrogate
// pairs.
std::size_t CutOneCharacter(const void* text, std::size_t n, bool utf16, bool utf8) {
  if (n == 0) return 0;
  if (utf16) {
    const auto* u = static_cast<const char16_t*>(text);
    std::size_t p = n - 1;
    if (p > 0 && IsLowSurrogate(u[p]) && IsHighSurrogate(u[p - 1])) --p;
    return p;
  }
  const auto* b = static_cast<const std::uint8_t*>(text);
  std::size_t p = n - 1;
  if (utf8) {
    std::size_t steps = 0;
    while (p > 0 && (b[p] & 0xC0) == 0x80 && steps < 3) {
      --p;
      ++steps;
    }
  }
  return p;
}

// The kept length of an uncut chunk: only an unfinished character goes.
std::size_t KeepWhole(const void* text, std::size_t n, bool utf16, bool utf8) {
  if (utf16) {
    const auto* u = static_cast<const char16_t*>(text);
    return (n > 0 && IsHighSurrogate(u[n - 1])) ? n - 1 : n;
  }
  if (utf8) return Utf8CompleteLength(static_cast<const std::uint8_t*>(text), n);
  return n;
}

// Decodes UTF-8 into out (replacing its content), widening runs of ASCII
// directly and handing the rest to the converter block by block; blocks end
// between sequences, so the result equals a conversion of the whole.
void DecodeUtf8Into(std::string_view bytes, WideString& out) {
  out.clear();
  out.reserve(bytes.size());
  constexpr std::size_t kBlock = 4096;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t end = std::min(bytes.size(), i + kBlock);
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
    bool ascii = true;
    for (std::size_t j = i; j < end; ++j) ascii = ascii && b[j] < 0x80;
    if (ascii) {
      out.append(b + i, b + end);  // each byte widens to itself
    } else {
      if (end < bytes.size()) {
        const std::size_t keep = Utf8CompleteLength(b + i, end - i);
        if (keep > 0) end = i + keep;
      }
      out += Utf8ToUtf16(bytes.substr(i, end - i));
    }
    i = end;
  }
}

}  // namespace

std::size_t ChunkCutPosition(const void* text, std::size_t n, bool utf16, bool utf8) {
  for (const unsigned limit : {31u, 32u}) {
    std::size_t distance = 0;
    std::size_t i = n;
    while (i > 0) {
      --i;
      unsigned c;
      if (utf16) {
        c = static_cast<const char16_t*>(text)[i];
        if (IsLowSurrogate(static_cast<char16_t>(c)) && i > 0 &&
            IsHighSurrogate(static_cast<const char16_t*>(text)[i - 1]))
          --i;  // one character
      } else {
        c = static_cast<const std::uint8_t*>(text)[i];
        if (utf8 && (c & 0xC0) == 0x80) continue;  // inside a sequence
      }
      ++distance;
      if (distance > static_cast<std::size_t>(kBoundarySearchChars)) break;
      if (c <= limit) {
        if (distance == static_cast<std::size_t>(kBoundarySearchChars) || i == 0)
          return KeepWhole(text, n, utf16, utf8);
        return i;
      }
    }
  }
  return CutOneCharacter(text, n, utf16, utf8);
}

bool StartsWithHTMLTag(const char16_t* text, std::size_t n) {
  if (n < 6 || text[0] != u'<' || text[5] != u'>') return false;
  static constexpr char16_t kTag[] = u"HTML";
  for (int i = 0; i < 4; ++i) {
    char16_t c = text[1 + i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (c != kTag[i]) return false;
  }
  return true;
}

bool StartsWithHTMLTagA(const std::uint8_t* bytes, std::size_t n) {
  if (n < 6) return false;
  char16_t w[6];
  for (int i = 0; i < 6; ++i) w[i] = bytes[i];
  return StartsWithHTMLTag(w, 6);
}

// --- the chunk stream -----------------------------------------------------------------------

TMyMemoryStream::TMyMemoryStream(TBufferProcessor& owner)
    : BufferProcessor(owner),
      fPointerToStartReadingFrom(owner.StartReadingFrom),
      fcomplete_file_size(owner.fFileSize),
      the_lot(owner.fReadTheWholeFile),
      fSpareBufferSize(owner.SpareBufferSize) {
  fchunks_altogether = fcomplete_file_size / kChunkBytes;
}

namespace {

// The chunk memory of the last text read on this thread, kept for the next.
using TChunkMemory = std::vector<char16_t, TDefaultInitAllocator<char16_t>>;
thread_local TChunkMemory t_spare_chunk_memory;

}  // namespace

TMyMemoryStream::~TMyMemoryStream() {
  if (memory_.capacity() > t_spare_chunk_memory.capacity()) t_spare_chunk_memory.swap(memory_);
}

void TMyMemoryStream::SetChunkSize(std::int64_t bytes) {
  const std::int64_t total = bytes + 8;
  if (memory_.capacity() == 0) memory_.swap(t_spare_chunk_memory);
  // Every byte below `bytes` is written by the read that follows; only the
  // guard bytes after them are set here.
  memory_.resize(static_cast<std::size_t>((total + 1) / 2));
  fMemSize = total;
  std::uint8_t* m = Memory();
  std::memset(m + bytes, 0, static_cast<std::size_t>(memory_.size() * 2 - static_cast<std::size_t>(bytes)));
  m[bytes] = 0x20;
}

std::int64_t TMyMemoryStream::LoadFromAFile(std::int32_t chunk_number,
                                            const TChosenFileDetailsFullRec& details,
                                            std::int64_t start) {
  (void)chunk_number;
  MyYieldProcess();
  fReadThisChunk = 0;
  if (details.zip_entry_number > 0) return LoadZipEntry();
  return LoadChunkFromFile(BufferProcessor.FilePath(), start);
}

std::int64_t TMyMemoryStream::LoadZipEntry() {
  WideString archive, entry;
  if (!SplitZipFileFullFileName(BufferProcessor.fFullFilename, archive, entry)) return 0;
  const std::filesystem::path zip(archive);
  std::int64_t index = FindZipEntry(zip, entry);
  if (index < 0) index = BufferProcessor.fone_data_to_process.zip_entry_number - 1;
  std::vector<std::uint8_t> data;
  if (!ReadZipEntry(zip, index, data, BufferProcessor.ZipEntryCap)) {
    if (keeping_log)
      AddToLogFile(Format(u"Could not read zip entry %s (at most %d bytes)",
                          {WideView(BufferProcessor.fFullFilename), BufferProcessor.ZipEntryCap}));
    return 0;
  }
  const auto bytes = static_cast<std::int64_t>(data.size());
  SetChunkSize(bytes);
  if (bytes > 0) std::memcpy(Memory(), data.data(), data.size());
  fGetChunkFrom = 0;
  fReadThisChunk = bytes;
  Last_chunk_ended_at = bytes;
  return bytes;
}

std::int64_t TMyMemoryStream::LoadChunkFromFile(const std::filesystem::path& path, std::int64_t start) {
  try {
    TFileStream file(path, TFileStream::Mode::OpenRead);
    const bool enciphered = IsEncipheredTextName(path.u16string());
    if (enciphered) {
      encrypted_stream = true;
      encryption_mark_size = kEncryptionMarkSize;
    }
    return LoadFromAStream(file, start);
  } catch (const std::exception& e) {
    if (keeping_log) AddToLogFile(std::string_view(e.what()));
    return 0;
  }
}

std::int64_t TMyMemoryStream::LoadFromAStream(TStream& file, std::int64_t start) {
  const std::int64_t size = file.Size();
  std::int64_t bytes;
  if (the_lot) {
    file.SetPosition(std::min(start, size));
    bytes = std::max<std::int64_t>(std::min<std::int64_t>(kChunkBytes, size - start), 0);
    fGetChunkFrom = start;
    Last_chunk_ended_at = start + bytes;
    if (keeping_log)
      AddToLogFile(Format(u"Last chunk ended at %.8x, getting from %.8x: have just read %.6x bytes",
                          {Last_chunk_ended_at, start, bytes}));
  } else {
    std::int64_t pos = (BufferProcessor.StartReadingFrom / 256) * 256;
    if (pos < 0) pos = 0;
    BufferProcessor.StartReadingFrom = pos;
    file.SetPosition(std::min(pos, size));
    bytes = std::max<std::int64_t>(std::min<std::int64_t>(fSpareBufferSize - 2, size - pos), 0);
    fGetChunkFrom = pos;
    Last_chunk_ended_at = pos + bytes;
  }
  SetChunkSize(bytes);
  if (bytes > 0) {
    std::int64_t got = 0;
    while (got < bytes) {
      const std::int64_t r = file.Read(Memory() + got, bytes - got);
      if (r <= 0) break;
      got += r;
    }
    if (got < bytes) {  // the file shrank while we read it
      Last_chunk_ended_at -= bytes - got;
      std::memset(Memory() + got, 0, static_cast<std::size_t>(bytes - got + 8));
      Memory()[got] = 0x20;
      bytes = got;
    }
  }
  fReadThisChunk = bytes;
  if (encrypted_stream && bytes > 0) {
    // The mark: 51 UTF-16 characters at offset 2, cut at the first 0xFFFF.
    if (bytes < 2 + kEncryptionMarkSize || fGetChunkFrom != 0) return 0;
    WideString mark;
    for (int i = 0; i < kEncryptionMarkSize / 2; ++i) {
      const std::uint8_t* p = Memory() + 2 + 2 * i;
      const auto c = static_cast<char16_t>(p[0] | (p[1] << 8));
      if (c == 0xFFFF) break;
      mark.push_back(c);
    }
    const std::size_t from = 2 + kEncryptionMarkSize;
    if (!DecipherTextInPlace(mark, std::span<std::uint8_t>(Memory() + from, static_cast<std::size_t>(bytes) - from))) {
      if (keeping_log) AddToLogFile(u"Enciphered text cannot be deciphered here");
      return 0;
    }
  }
  return bytes;
}

// --- the processor ------------------------------------------------------------------------------

TBufferProcessor::TBufferProcessor(TCorvantisholder* holder, TOnUpdateAllFileHandledInfo on_file_handled,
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
  if (WH == nullptr) GetTextSettings(fOwnTextSettings);
  BufferDetails.SectionStarts = std::make_unique<TSectionStartsList>();
  WideString folder = details.folder_path;
  if (!folder.empty() && folder.back() != u'/') folder.push_back(u'/');
  fFullFilename = folder + details.short_filename;
  FileHandledInfo.SetInZipArchive(details.zip_entry_number > 0);
  if (fTagHandler != nullptr) {
    fTagHandler->ArrayOfTextMarkersFoundPtr = BufferDetails.Arr_OfTextMarkersFound.data();
    fTagHandler->BufsSectionStarts = BufferDetails.SectionStarts.get();
  }
  Global_LowestJumpTo = 0;
  SpareBufferSize = kDefaultSpareBufferSize;
  fCodePage = ResolveCodePage(TextSett().CodePage());
}

TBufferProcessor::~TBufferProcessor() {
  if (fOnUpdateAllFileHandledInfo) {
    try {
      fOnUpdateAllFileHandledInfo(FileHandledInfo, IsFirstFile);
    } catch (...) {
    }
  }
  // The handler outlives us: it must not keep pointers into our details.
  if (fTagHandler != nullptr) {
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

void TBufferProcessor::SetTagHandlerUnicode(bool value) {
  fUse_Unicode = value;
  if (fTagHandler != nullptr) fTagHandler->fUse_Unicode = value;
}

std::filesystem::path TBufferProcessor::FilePath() const { return std::filesystem::path(fFullFilename); }

// --- the pre-parsed cache -------------------------------------------------------------------

namespace {
// The characters of the buffer are UTF-16 when the text was UTF-16 or was
// converted to it.
int CacheUnitSize(const TFileHandledRec& info) { return info.IsUTF16() || info.ConvertedToUTF16() ? 2 : 1; }

bool FolderIsWritable(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  return ::access(folder.c_str(), W_OK) == 0;
}
}  // namespace

std::uint64_t TBufferProcessor::PreparsedSettingsFingerprint() const {
  TFingerprint f;
  f.AddValue<std::int32_t>(1);  // the layout of the chunk records
  const textsett_rec32& ts = TextSett();
  f.Add(ts.data(), ts.size());
  f.AddValue(fCodePage);
  f.AddValue(fThis_List);
  f.AddValue(RequiringPrecomposedCharacters);
  f.AddValue(ftag_clearing_max);
  for (bool b : {Retaining_TagFileTags, Retaining_Section_Starts, Compacting_Text, Clearing_All_Control_Chars,
                 Cutting_Header, Marking_IgnoreTags, Removing_unwanted_TagFile_Tags, Removing_IgnoreTags,
                 Translating_Tags, Clearing_Excess_Spaces, Removing_Punctuation, fMarking_Text_Elements})
    f.AddValue(b);
  f.AddValue(static_cast<std::uint64_t>(End_Of_Header.size()));
  f.Add(End_Of_Header.data(), End_Of_Header.size() * sizeof(char16_t));
  f.AddValue(static_cast<std::uint64_t>(wide_allowables.size()));
  f.Add(wide_allowables.data(), wide_allowables.size() * sizeof(char16_t));
  return f.Value();
}

void TBufferProcessor::FindPreparsedCache() {
  has_CVBufferFile = false;
  fCacheReader.reset();
  fCacheWriter.reset();
  fCacheChunks = 0;
  CurrentStreamSize = 0;
  if (!fReadTheWholeFile || !May_Save_CVbufferfile || IsZipText() || IsEncipheredTextName(fFullFilename)) return;
  bufferFilename = fFullFilename + WideString(kPreparsedExtension);
  fCacheFingerprint = PreparsedSettingsFingerprint();
  const std::filesystem::path cache(bufferFilename);
  if (!FolderIsWritable(cache) || !IsRegularFileNoFollow(cache)) return;
  try {
    auto reader = std::make_unique<TFileStream>(cache, TFileStream::Mode::OpenRead);
    fCacheTextTime = TextModificationTime(FilePath());
    if (!CheckPreparsedCache(*reader, fFileSize, fCacheTextTime, fCacheFingerprint)) {
      if (keeping_log) AddToLogFile(u"Pre-parsed file " + bufferFilename + u" is out of date and will be replaced");
      return;
    }
    reader->SetPosition(0);
    TBufferSignature sig;
    reader->ReadBuffer(sig.data(), kBufferSignatureSize);
    fChunksToDo = sig.ChunkCount() - 1;
    fCacheReader = std::move(reader);
    has_CVBufferFile = true;
  } catch (const std::exception&) {
    has_CVBufferFile = false;
  }
}

bool TBufferProcessor::SavePreparsedToStream(TStream& stream, std::int32_t chunk, std::int32_t) {
  try {
    if (chunk == 0) stream.WriteBuffer(FileHandledInfo.data(), kFileHandledRecSize);
    const int unit = CacheUnitSize(FileHandledInfo);
    // A buffer whose width the file-handled record does not tell is not kept.
    if ((unit == 2) != fUse_Unicode || StartOfText == nullptr) return false;
    const std::int32_t n = BufferDetails.ValidBufferCharacters;
    if (n < 0 || fwchar_kinds.size() < static_cast<std::size_t>(n) + 2) return false;
    WritePreparsedBuffer(stream, StartOfText, n, unit);
    stream.WriteInt32(n + 2);
    std::vector<std::uint8_t> kinds(static_cast<std::size_t>(n + 2) * 2);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n) + 2; ++i) {
      kinds[2 * i] = static_cast<std::uint8_t>(fwchar_kinds[i]);
      kinds[2 * i + 1] = static_cast<std::uint8_t>(fwchar_kinds[i] >> 8);
    }
    stream.WriteBytes(kinds);
    TBufferDetailsFileRec d;
    d.SetHasMediaTags(BufferDetails.HasMediaTags);
    d.SetHasSectionTags(BufferDetails.HasSectionTags);
    d.SetValidBufferCharacters(n);
    for (int i = 0; i < 8; ++i) d.SetMarkersFound(i, BufferDetails.Arr_OfTextMarkersFound[static_cast<std::size_t>(i)]);
    d.SetChunkStart(fChunkStart);
    d.SetChunkEnd(fStream ? fStream->Last_chunk_ended_at : fFileSize);
    d.SetSourceEncoding(static_cast<std::uint8_t>(fSourceEncoding));
    stream.WriteBuffer(d.data(), kBufferDetailsFileSize);
    BufferDetails.SectionStarts->SaveToStream(stream);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBufferProcessor::ReadPreparsedFromStream(TStream& stream, std::int32_t chunk, std::int32_t) {
  try {
    if (chunk == 0) {
      TFileHandledRec info;
      if (!stream.TryReadBuffer(info.data(), kFileHandledRecSize)) return false;
      FileHandledInfo = info;
      FileHandledInfo.SetFileSize(fFileSize);
      const bool unicode = CacheUnitSize(info) == 2;
      SetTagHandlerUnicode(unicode);
      if (unicode) SetMustUseUnicode(true);
      fEncodingKnown = true;
      fIsHTML = info.IsHTML();
      if (fOnUnicodeChange) fOnUnicodeChange(fUse_Unicode);
    }
    const int unit = CacheUnitSize(FileHandledInfo);
    if ((unit == 2) != fUse_Unicode) return false;
    std::int32_t n = 0;
    if (!ReadPreparsedBuffer(stream, unit, fCacheBuffer, n)) return false;
    if (!stream.CountFits(1, 4)) return false;
    const std::int32_t k = stream.ReadInt32();
    if (k != static_cast<std::int64_t>(n) + 2 || !stream.CountFits(k, 2)) return false;
    std::vector<std::uint8_t> kinds(static_cast<std::size_t>(k) * 2);
    if (!stream.TryReadBuffer(kinds.data(), static_cast<std::int64_t>(kinds.size()))) return false;
    TBufferDetailsFileRec d;
    if (!stream.TryReadBuffer(d.data(), kBufferDetailsFileSize)) return false;
    if (d.ValidBufferCharacters() != n || d.ChunkStart() < 0 || d.ChunkEnd() <= d.ChunkStart() ||
        d.ChunkEnd() > fFileSize)
      return false;
    TSectionStartsList sections;
    if (!sections.LoadFromStream(stream)) return false;

    fwchar_kinds.resize(static_cast<std::size_t>(k));
    for (std::size_t i = 0; i < fwchar_kinds.size(); ++i)
      fwchar_kinds[i] = static_cast<Word>(kinds[2 * i] | (kinds[2 * i + 1] << 8));
    fBuffer = reinterpret_cast<std::uint8_t*>(fCacheBuffer.data());
    StartOfText = fCacheBuffer.data();
    BufferDetails.ValidBufferCharacters = n;
    BufferDetails.HasMediaTags = d.HasMediaTags();
    BufferDetails.HasSectionTags = d.HasSectionTags();
    for (int i = 0; i < 8; ++i) BufferDetails.Arr_OfTextMarkersFound[static_cast<std::size_t>(i)] = d.MarkersFound(i);
    BufferDetails.SectionStarts->Clear();
    BufferDetails.SectionStarts->TakeOver(sections);
    if (d.SourceEncoding() <= static_cast<std::uint8_t>(TTextEncoding::Utf16BE))
      fSourceEncoding = static_cast<TTextEncoding>(d.SourceEncoding());
    fChunkStart = d.ChunkStart();
    if (fStream) {
      fStream->fGetChunkFrom = d.ChunkStart();
      fStream->fReadThisChunk = d.ChunkEnd() - d.ChunkStart();
      fStream->Last_chunk_ended_at = d.ChunkEnd();
    }
    CurrentStreamSize = stream.Position();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBufferProcessor::ReadPreparsedChunk(WideView cache_name, std::int32_t chunk, std::int32_t last_chunk) {
  // Only the cache found whole and current before the first chunk is read.
  if (!has_CVBufferFile || !fCacheReader || WideView(bufferFilename) != cache_name) return false;
  try {
    TStream& s = *fCacheReader;
    if (chunk == 0) {
      s.SetPosition(0);
      TBufferSignature sig;
      if (!s.TryReadBuffer(sig.data(), kBufferSignatureSize) || !sig.HasSignatureConst()) return false;
    } else {
      s.SetPosition(CurrentStreamSize);
    }
    return ReadPreparsedFromStream(s, chunk, last_chunk);
  } catch (const std::exception&) {
    return false;
  }
}

bool TBufferProcessor::SavePreparsedChunk(WideView cache_name, std::int32_t chunk, std::int32_t last_chunk) {
  if (!fReadTheWholeFile || !May_Save_CVbufferfile || has_CVBufferFile || IsZipText() ||
      IsEncipheredTextName(fFullFilename) || FileHandledInfo.RejectedBySelection())
    return false;
  try {
    if (chunk == 0) {
      fCacheWriter.reset();
      fCacheChunks = 0;
      const std::filesystem::path cache{WideString(cache_name)};
      std::error_code ec;
      const auto st = std::filesystem::symlink_status(cache, ec);
      if (!FolderIsWritable(cache) || (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)))
        return false;
      if (fCacheFingerprint == 0) fCacheFingerprint = PreparsedSettingsFingerprint();
      fCacheTextTime = TextModificationTime(FilePath());
      auto writer = std::make_unique<TSafeFileWriter>(cache);
      if (!writer->Ok()) return false;
      TBufferSignature sig;
      sig.Setversion_num(1);
      sig.SetSignatureConst();
      sig.SetTextSize(fFileSize);
      sig.SetTextTime(fCacheTextTime);
      sig.SetSettingsFingerprint(fCacheFingerprint);
      writer->Stream().WriteBuffer(sig.data(), kBufferSignatureSize);
      fCacheWriter = std::move(writer);
    } else if (!fCacheWriter || chunk != fCacheChunks) {
      return false;
    }
    TStream& s = fCacheWriter->Stream();
    if (!SavePreparsedToStream(s, chunk, last_chunk)) {
      fCacheWriter.reset();
      return false;
    }
    ++fCacheChunks;
    CurrentStreamSize = s.Position();
    if (fStream && fStream->Last_chunk_ended_at >= fFileSize) return FinishPreparsedCache();
    return true;
  } catch (const std::exception&) {
    fCacheWriter.reset();
    return false;
  }
}

bool TBufferProcessor::FinishPreparsedCache() {
  std::unique_ptr<TSafeFileWriter> writer = std::move(fCacheWriter);
  if (!writer) return false;
  // A text that changed while it was read is not cached.
  std::error_code ec;
  const auto size = std::filesystem::file_size(FilePath(), ec);
  if (ec || static_cast<std::int64_t>(size) != fFileSize || TextModificationTime(FilePath()) != fCacheTextTime)
    return false;
  TStream& s = writer->Stream();
  const std::int64_t total = s.Position();
  TBufferSignature sig;
  s.SetPosition(0);
  s.ReadBuffer(sig.data(), kBufferSignatureSize);
  sig.SetChunkCount(fCacheChunks);
  sig.SetCacheSize(total);
  s.SetPosition(0);
  s.WriteBuffer(sig.data(), kBufferSignatureSize);
  s.SetPosition(total);
  return writer->Commit();
}
bool TBufferProcessor::ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) { return false; }

void TBufferProcessor::MeasureFile(bool store_size) {
  std::int64_t size = 0;
  if (IsZipText()) {
    WideString archive, entry;
    if (SplitZipFileFullFileName(fFullFilename, archive, entry)) {
      const auto entries = ZipEntries(std::filesystem::path(archive));
      std::int64_t index = -1;
      for (const auto& e : entries)
        if (e.name == entry) {
          index = e.index;
          break;
        }
      if (index < 0) index = fone_data_to_process.zip_entry_number - 1;
      for (const auto& e : entries)
        if (e.index == index && !e.is_directory) size = static_cast<std::int64_t>(e.size);
    }
  } else {
    std::error_code ec;
    const auto s = std::filesystem::file_size(FilePath(), ec);
    size = ec ? 0 : static_cast<std::int64_t>(s);
    if (keeping_log)
      AddToLogFile(Format(u"Analysing %s: %.0n bytes", {WideView(fFullFilename), static_cast<double>(size)}));
  }
  fFileSize = size;
  if (store_size) FileHandledInfo.SetFileSize(size);
  fChunksToDo = static_cast<std::int32_t>(size / kChunkBytes);
  file_analysed = true;
}

bool TBufferProcessor::SetupTheBuffer() {
  MeasureFile(true);
  if (fFileSize <= 0) {
    if (keeping_log) AddToLogFile(u"SetupTheBuffer failed");
    return false;
  }
  const textsett_rec32& ts = TextSett();
  fCodePage = ResolveCodePage(ts.CodePage());
  fByteKindsReady = false;
  ftag_clearing_max = GetIgnoreTagsSpan();
  Clearing_Excess_Spaces = false;
  Translating_Tags = GetTagsTranslateWanted();
  Retaining_TagFileTags = GetTagsWanted();
  End_Of_Header = GetEndOfTextHeader();
  Cutting_Header = !End_Of_Header.empty();
  const bool pair0 = fTagHandler != nullptr && fTagHandler->UnwantedStarter(0) != 0 &&
                     fTagHandler->UnwantedEnder(0) != 0;
  Removing_IgnoreTags = pair0;
  Marking_IgnoreTags = pair0;
  Removing_Punctuation = true;
  fMarking_Text_Elements = true;

  wide_allowables.clear();
  for (char16_t c : ts.WordCharacters())
    if (c != 0) wide_allowables.push_back(c);
  if (wide_allowables.size() > 10) wide_allowables.resize(10);
  if (!ts.HyphenBreaksWord()) wide_allowables.push_back(u'-');
  fNarrowAllowables.clear();
  for (char16_t c : wide_allowables) {
    bool lossy = false;
    const std::string b = WideToCodePage(fCodePage, WideView(&c, 1), &lossy);
    if (!lossy && b.size() == 1) fNarrowAllowables.push_back(b[0]);
  }

  Removing_unwanted_TagFile_Tags = GetTagsExcludeWanted();
  fCheckingBetween = false;
  if (GetTextSelectingAtAll())
    for (int i = 1; i <= kTextSelectStrings; ++i)
      LoadTextSelectString(i, TextSelectRecFromString(GetTextSelectAtAllString(i)));
  fHandlingOnlyPartsOfTexts = fTagHandler != nullptr && fTagHandler->HandlingOnlyPartsOfText;
  May_Save_CVbufferfile = May_Save_CVbufferfile && !fHandlingOnlyPartsOfTexts && !fCheckingBetween;
  // No cache for a zipped text, nor ever for an enciphered one.
  if (IsZipText() || IsEncipheredTextName(fFullFilename)) May_Save_CVbufferfile = false;
  if (fTagHandler != nullptr) fTagHandler->ClearArrayOfTagsPresent();
  return true;
}

bool TBufferProcessor::ReadAndProcess(std::int32_t file_number) {
  fStream = std::make_unique<TMyMemoryStream>(*this);
  if (TProgressClass* progress = ProgressObject()) progress->ProgressLongMessage(fFullFilename);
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
      for (std::int32_t c = 0; result && panic_mode.load() == 0; ++c) {
        if (fStream->Last_chunk_ended_at >= fFileSize && c > 0) break;
        if (c > 0 && IsZipText()) break;  // an entry is exactly one chunk
        if (keeping_log)
          AddToLogFile(Format(u"%s chunk %d of %d ********",
                              {WideView(fone_data_to_process.short_filename), c + 1, fChunksToDo + 1}));
        result = ProcessOneChunk(c, file_number);
        HandleTextStatsAtEndOfBuffer(c + 1, fChunksToDo + 1);
        if (c >= fChunksToDo && fStream->Last_chunk_ended_at < fFileSize && !IsZipText()) fChunksToDo = c + 1;
      }
    } else if (panic_mode.load() == 0) {
      result = ProcessOneChunk(0, -1);
    }
  }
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

std::int64_t TBufferProcessor::FirstJumpToPosition(const TChosenFileDetailsFullRec& details) {
  if (!details.jump_to_list || details.jump_to_list->Count() == 0) return 0;
  const std::int64_t pos = std::max<std::int64_t>(1, details.jump_to_list->GetAValue(0));
  if (keeping_log) AddToLogFile(FirstJumpToPositionLog(pos));
  return pos;
}

WideString TBufferProcessor::FirstJumpToPositionLog(std::int64_t position) {
  return Format(u"Jumping to position %d (hex %.8x)", {position, position});
}

std::int64_t TBufferProcessor::NextJumpToPosition(TChosenFileDetailsFullRec& details) {
  if (!details.jump_to_list || details.jump_to_list->Count() == 0) return 0;
  details.jump_to_list->Delete(0);
  return FirstJumpToPosition(details);
}

bool TBufferProcessor::ProcessOneChunk(std::int32_t chunk, std::int32_t file_number) {
  struct KindsRelease {
    TKindsVector& kinds;
    ~KindsRelease() { kinds.clear(); }
  } release{fwchar_kinds};

  MyYieldProcess();
  if (fTagHandler != nullptr) fTagHandler->FileBytePos = fStream->Last_chunk_ended_at;
  bool ok = false;
  bool from_cache = false;
  if (has_CVBufferFile) {
    // Every chunk of a cached text comes from its cache, which records where
    // each chunk lies in the text.
    const TFileHandledRec before = FileHandledInfo;
    if (ReadPreparsedChunk(bufferFilename, chunk, fChunksToDo)) {
      from_cache = true;
      ok = fStream->Last_chunk_ended_at > fChunkStart;
    } else if (chunk > 0) {
      if (keeping_log) AddToLogFile(u"Pre-parsed file " + bufferFilename + u" could not be read");
      return false;
    } else {
      has_CVBufferFile = false;
      fCacheReader.reset();
      FileHandledInfo = before;
    }
  }
  if (!from_cache) {
    const std::int64_t n = fStream->LoadFromAFile(chunk, fone_data_to_process, fStream->Last_chunk_ended_at);
    fChunkStart = fStream->fGetChunkFrom;
    fLastChunk = !fReadTheWholeFile || IsZipText() || fStream->Last_chunk_ended_at >= fFileSize;
    fBuffer = fStream->Memory();
    StartOfText = fBuffer;
    BufferDetails.ValidBufferCharacters = static_cast<std::int32_t>(n);
    ok = n > 0 && PrepareChunkBuffer(n, chunk, fChunksToDo) &&
         DoAllPreProcessing(static_cast<std::int32_t>(n), chunk, fChunksToDo);
  }
  if (!ok || FileHandledInfo.RejectedBySelection()) return ok;
  MyYieldProcess();
  const std::int64_t jump = FirstJumpToPosition(fone_data_to_process);
  Global_LowestJumpTo = jump;
  if (jump > 0 && fChunkStart > 0) Global_LowestJumpTo = std::max<std::int64_t>(0, jump - fChunkStart);
  if (fStream->Last_chunk_ended_at >= jump) return ProcessAChunkOfFile(file_number, chunk, fChunksToDo);
  return ok;
}

bool TBufferProcessor::PrepareChunkBuffer(std::int64_t bytes, std::int32_t chunk, std::int32_t last_chunk) {
  (void)last_chunk;
  SetBugRec(u"allocating memory", u"AllocationDone");
  try {
    return PrepareChunkBufferInner(bytes, chunk);
  } catch (const std::exception&) {
    fwchar_kinds.clear();
    throw Exception(Utf16ToUtf8(BugRecMessage()));
  }
}

std::size_t TBufferProcessor::DetectTextEncoding(const std::uint8_t* bytes, std::size_t n) {
  FileHandledInfo.SetUTF8Signature(false);
  for (std::size_t i = 0; i < 4; ++i) fTextSignature[i] = i < n ? bytes[i] : 0;
  FileSignatureBytes = 0;
  std::size_t skip = 0;
  // An enciphered text keeps its mark at bytes 2-103 and its text from 104;
  // a UTF-16 one has its byte-order mark at 0.
  const std::size_t mark = static_cast<std::size_t>(fStream->encryption_mark_size);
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
      skip += 3;
      AskAboutUTF8Conversion();
      SetMustUseUnicode(true);
    }
    fIsHTML = StartsWithHTMLTagA(bytes + skip, n - skip);
  } else {
    // The HTML test on the first six characters in little-endian order.
    if (n - skip >= 12) {
      char16_t w[6];
      for (int i = 0; i < 6; ++i) {
        const std::uint8_t* p = bytes + skip + 2 * i;
        w[i] = LittleEndian ? static_cast<char16_t>((p[0] << 8) | p[1]) : static_cast<char16_t>(p[0] | (p[1] << 8));
      }
      fIsHTML = StartsWithHTMLTag(w, 6);
    }
  }
  FileHandledInfo.SetIsHTML(fIsHTML);
  fEncodingKnown = true;
  fHeadSkip = skip;
  return skip;
}

void TBufferProcessor::AskAboutUTF8Conversion() {
  if (IsZipText() || fStream->encrypted_stream || !fReadTheWholeFile) return;
  std::uint8_t options = GetConvertTextFileOptions();
  if ((options & 0x0C) != 0x0C || Global_run_without_error_messages) return;
  const bool hidden = TemporarilyHideProgress();
  const std::int32_t answer = OKtoSaveXInUnicode(0, fFullFilename);
  if (answer == 9 || answer == 10) {
    options = static_cast<std::uint8_t>(options & ~0x04);
    SetConvertTextFileOptions(options);
  }
  if (answer == 6 || answer == 10) PleaseConvertTheFileToUnicode = true;
  if (hidden) RestoreTemporarilyHiddenProgress();
}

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

bool TBufferProcessor::PrepareChunkBufferInner(std::int64_t bytes_read, std::int32_t chunk) {
  std::uint8_t* src = fStream->Memory();
  std::size_t n = static_cast<std::size_t>(bytes_read);
  std::size_t skip = 0;
  if (!fEncodingKnown) {
    if (!fReadTheWholeFile && fChunkStart > 0) {
      // A window inside the text: the encoding is decided by the text's start.
      std::vector<std::uint8_t> head(4096 + kEncryptionMarkSize + 4);
      std::size_t got = 0;
      try {
        TFileStream f(FilePath(), TFileStream::Mode::OpenRead);
        got = static_cast<std::size_t>(f.Read(head.data(), static_cast<std::int64_t>(head.size())));
      } catch (const std::exception&) {
      }
      DetectTextEncoding(head.data(), got);
    } else {
      skip = DetectTextEncoding(src, n);
    }
  }
  (void)chunk;
  if (fChunkStart == 0) skip = fHeadSkip;
  skip = std::min(skip, n);
  src += skip;
  n -= skip;

  const bool utf16 = fSourceEncoding == TTextEncoding::Utf16LE || fSourceEncoding == TTextEncoding::Utf16BE;
  AfterEncodingDetected();
  MyYieldProcess();

  std::size_t units = utf16 ? n / 2 : n;
  if (utf16) {
    auto* u = reinterpret_cast<char16_t*>(src);
    if (LittleEndian) SwapUtf16Bytes(u, units);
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
    fStream->Last_chunk_ended_at -= static_cast<std::int64_t>(tail_bytes);
  }

  if (utf16) {
    auto* u = reinterpret_cast<char16_t*>(src);
    u[units] = 0;  // the memory holds 8 spare bytes
    StartOfText = u;
  } else if (fConvertToUTF16) {
    const std::string_view bytes(reinterpret_cast<const char*>(src), units);
    WideString wide;
    if (fSourceEncoding == TTextEncoding::Utf8 || IsValidUtf8(bytes))
      DecodeUtf8Into(bytes, wide);
    else
      wide = CodePageToWide(fCodePage, bytes);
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
      if (folded.size() != units || !std::equal(folded.begin(), folded.end(), u)) {
        fFolded.assign(folded.size() + 4, 0);
        std::copy(folded.begin(), folded.end(), fFolded.begin());
        u = fFolded.data();
        units = folded.size();
        StartOfText = u;
      }
    }
    if (fIsHTML) {
      if (GlobalEntityList().Count() == 0) LoadUserHTMLEntities(std::filesystem::path(GetUserReadWriteFolder()));
      units = static_cast<std::size_t>(
          ReplaceHTMLEntities(u, static_cast<std::int32_t>(units), GlobalEntityList()));
      u[units] = 0;
    }
  }
  BufferDetails.ValidBufferCharacters = static_cast<std::int32_t>(units);
  return ComputeCharacterKinds();
}

void TBufferProcessor::BuildSingleByteKinds() {
  const char16_t* to_wide = SingleByteTable(fCodePage);
  fByteKindsReady = true;
  fSingleByteTable = to_wide != nullptr;
  if (!fSingleByteTable) return;
  const std::uint16_t* table = CharType1Table();
  for (int b = 0; b < 256; ++b) fByteKinds[b] = table[to_wide[b]];
}

bool TBufferProcessor::ComputeCharacterKinds() {
  const auto n = static_cast<std::size_t>(BufferDetails.ValidBufferCharacters);
  if (fwchar_kinds.capacity() < n + 2) {
    // Room for the longest chunk of the text at once: a later chunk may be
    // a little longer than this one, and moving megabytes of kinds to new
    // memory costs the copy and a page fault for every page of it.
    const auto longest = static_cast<std::size_t>(std::clamp<std::int64_t>(fFileSize, 0, kChunkBytes));
    fwchar_kinds.reserve(std::max(n, longest) + 2);
  }
  fwchar_kinds.resize(n + 2);
  Word* k = fwchar_kinds.data();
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
        k[i] = k[i + 1] = CharType1OfCodePoint(CombineSurrogates(c, s[i + 1]));
        ++i;
      } else {
        k[i] = 0;
      }
    }
    if (RequiringPrecomposedCharacters) {
      for (std::size_t i = 0; i < n; ++i) {
        if (s[i] == 0x200D) k[i] = C1_DEFINED;
        else if (s[i] == 0x200C) k[i] = C1_DEFINED | C1_ALPHA;
      }
    }
  } else {
    if (!fByteKindsReady) BuildSingleByteKinds();
    const auto* s = static_cast<const std::uint8_t*>(StartOfText);
    if (fSingleByteTable) {
      for (std::size_t i = 0; i < n; ++i) k[i] = fByteKinds[s[i]];
    } else {
      CharTypes1Ansi(fCodePage, reinterpret_cast<const char*>(s), n, k);
    }
  }
  return true;
}

WideString TBufferProcessor::BufferAsWide() const {
  const auto n = static_cast<std::size_t>(BufferDetails.ValidBufferCharacters);
  if (StartOfText == nullptr) return {};
  if (fUse_Unicode) return WideString(static_cast<const char16_t*>(StartOfText), n);
  return CodePageToWide(fCodePage, std::string_view(static_cast<const char*>(StartOfText), n));
}

bool TBufferProcessor::ConvertFileToUTF16() {
  if (IsZipText() || !fReadTheWholeFile) return false;
  const std::filesystem::path path = FilePath();
  const bool ok = ReplaceFileWith(path, [&](TStream& out) {
    TFileStream in(path, TFileStream::Mode::OpenRead);
    const std::uint8_t bom[2] = {0xFF, 0xFE};
    out.WriteBuffer(bom, 2);
    std::vector<std::uint8_t> piece(kChunkBytes + 4);
    std::size_t carry = 0;
    bool first = true;
    for (;;) {
      const std::int64_t r = in.Read(piece.data() + carry, kChunkBytes);
      if (r < 0) return false;
      std::size_t n = carry + static_cast<std::size_t>(r);
      std::size_t from = 0;
      if (first && n >= 3 && piece[0] == 0xEF && piece[1] == 0xBB && piece[2] == 0xBF) from = 3;
      first = false;
      const std::size_t use = r == 0 ? n : Utf8CompleteLength(piece.data(), n);
      WideString wide = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(piece.data()) + from, use - from));
      std::vector<std::uint8_t> le(wide.size() * 2);
      for (std::size_t i = 0; i < wide.size(); ++i) {
        le[2 * i] = static_cast<std::uint8_t>(wide[i] & 0xFF);
        le[2 * i + 1] = static_cast<std::uint8_t>(wide[i] >> 8);
      }
      out.WriteBytes(le);
      carry = n - use;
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
