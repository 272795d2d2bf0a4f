// The text buffer reader and its pre-processing pipeline.
//
// One TBufferProcessor reads one text: it measures the file, reads it in
// chunks of at most 2 MiB (a text inside a zip archive is read whole, as one
// chunk, with a size cap), finds out how the text is encoded, turns each
// chunk into one buffer of characters with one 16-bit character kind per
// character, runs the pre-processing steps (text selection, parts of texts,
// header cutting, text markers, tags, allowed middle characters,
// punctuation) and hands the chunk to its tool's child class through
// ProcessAChunkOfFile. The calling order is: construct, SetupTheBuffer,
// ReadAndProcess, destroy.
//
// Encodings (decided on the first chunk and kept for the whole text):
//   FF FE / FE FF          UTF-16 little / big endian (the mark is skipped;
//                          big-endian chunks are swapped in place)
//   EF BB BF               UTF-8 (the signature is skipped); the text is
//                          decoded to UTF-16 and the holder switched to
//                          UTF-16
//   no mark                UTF-16 when LooksLikeUTF16 says so, otherwise
//                          single-byte text in the text settings' code page;
//                          when the holder works in UTF-16 (or the text is
//                          HTML) a single-byte chunk is decoded as UTF-8 when
//                          it is well-formed UTF-8 and from the code page
//                          otherwise.
// Zero characters in a text become spaces.
//
// Chunk boundaries: every chunk but the last is cut back to the nearest
// control character (code 0-31) within 10,000 characters of its end, else to
// the nearest space; the cut-off tail starts the next chunk, so no word is
// split and the chunks rejoin to the whole text. The cut is made in the
// text's own encoding before any conversion, stepping over whole UTF-8
// sequences and never between the halves of a surrogate pair, and the file
// position of the next chunk steps back exactly the tail's length in bytes.
//
// The buffer (StartOfText) is single-byte or UTF-16 (the tag handler's
// fUse_Unicode says which), holds ValidBufferCharacters characters and is
// followed by a zero character. The kinds array holds
// ValidBufferCharacters + 2 entries, the last two 0. Kind values: the
// CT_CTYPE1 classes of platform/char_types.h, plus the tag and marker
// values of tag_handling_general.h and the middle-character markings of
// pre_processing_steps.h.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "list_foundation/work_derived.h"
#include "platform/base_types.h"
#include "platform/large_arrays.h"
#include "platform/stream.h"
#include "suite/general/section_starts.h"
#include "suite/settings/settings_records.h"
#include "text_input/chosen_files.h"
#include "text_input/pre_processing_steps.h"

namespace cv7 {

class TTextTagHandler;
class TSafeFileWriter;

inline constexpr std::int32_t kChunkBytes = 0x200000;        // 2,097,152
inline constexpr std::int32_t kBoundarySearchChars = 10000;  // how far a chunk end looks back
inline constexpr std::int32_t kDefaultSpareBufferSize = 10000;
inline constexpr std::int32_t kEncryptionMarkSize = 102;
// Largest zip entry read into memory unless the processor is told otherwise.
inline constexpr std::int64_t kDefaultZipEntryCap = std::int64_t{256} << 20;
inline constexpr std::u16string_view kPreparsedExtension = u".CVpreparsed";
inline constexpr std::u16string_view kEncryptedExtension = u".CVencrypted";

// The first jump-to position of the text in process, made relative to the
// chunk in hand (0: none); read by the concordance search.
extern std::int64_t Global_LowestJumpTo;

// --- enciphered texts --------------------------------------------------------------
// Deciphers the text of an enciphered file in place: mark is the 51-character
// mark stored at file offset 2 (cut at its first 0xFFFF), text the bytes
// from file offset 104 on. Answers false when the text cannot be deciphered.
using TDecipherHook = std::function<bool(WideView mark, std::span<std::uint8_t> text)>;
// Installs the hook (an empty one restores the default, which answers
// false: no scheme is available, so enciphered texts are not read).
void SetDecipherHook(TDecipherHook hook);
bool DecipherTextInPlace(WideView mark, std::span<std::uint8_t> text);
// True when the name ends with kEncryptedExtension, any case.
bool IsEncipheredTextName(WideView name);

// --- encoding helpers ------------------------------------------------------------------
// Our stand-in for the platform's UTF-16 guess on text without a byte-order
// mark. Looks at the first 64 KiB (an even number of bytes, at least 6):
// UTF-16 when at least 60% of the 16-bit units have a zero high byte and a
// non-zero low byte in one byte order, and fewer than 10% in the other;
// big_endian tells the order. Text without zero bytes is never taken for
// UTF-16.
bool LooksLikeUTF16(const std::uint8_t* bytes, std::size_t n, bool& big_endian);
// The length of the longest prefix that does not end inside a UTF-8
// sequence: a lead byte near the end whose sequence is incomplete is cut off
// with what follows it.
std::size_t Utf8CompleteLength(const std::uint8_t* bytes, std::size_t n);
// Where a chunk of n units (bytes, or UTF-16 units when utf16) is cut: the
// kept length. utf8 makes distances count whole UTF-8 characters and keeps
// cuts outside sequences. Answers n when the chunk stays whole.
std::size_t ChunkCutPosition(const void* text, std::size_t n, bool utf16, bool utf8);
// True when the six characters from the start read "<html>", any case.
bool StartsWithHTMLTag(const char16_t* text, std::size_t n);
bool StartsWithHTMLTagA(const std::uint8_t* bytes, std::size_t n);

// --- buffers that are not zero-filled -------------------------------------------------------
// The chunk memory and the kinds array are written in full before they are
// read, so clearing megabytes on every chunk would be wasted; they are large
// arrays (huge pages where the kernel allows).
template <typename T>
using TDefaultInitAllocator = TLargeArrayAllocator<T, true>;
// The character kinds of a chunk, one per character.
using TKindsVector = std::vector<Word, TDefaultInitAllocator<Word>>;

// --- the chunk in memory ----------------------------------------------------------------
class TBufferProcessor;

class TMyMemoryStream {
 public:
  explicit TMyMemoryStream(TBufferProcessor& owner);
  // Hands its memory back for the next text (see memory_).
  ~TMyMemoryStream();
  TMyMemoryStream(const TMyMemoryStream&) = delete;
  TMyMemoryStream& operator=(const TMyMemoryStream&) = delete;

  // Reads chunk chunk_number (part mode: the window at the processor's
  // StartReadingFrom) into memory; answers the bytes read (0 on failure).
  std::int64_t LoadFromAFile(std::int32_t chunk_number, const TChosenFileDetailsFullRec& details,
                             std::int64_t start);
  std::uint8_t* Memory() { return reinterpret_cast<std::uint8_t*>(memory_.data()); }
  // Sizes the memory to bytes + 8 (the byte after them 0x20, the rest 0).
  void SetChunkSize(std::int64_t bytes);

  TBufferProcessor& BufferProcessor;
  std::int64_t fPointerToStartReadingFrom = 0;
  std::int64_t fchunks_altogether = 0;
  std::int32_t encryption_mark_size = 0;
  std::int64_t fGetChunkFrom = 0;
  std::int64_t fReadThisChunk = 0;
  std::int64_t fMemSize = 0;
  std::int64_t fcomplete_file_size = 0;
  std::vector<char16_t> fUnicode_Buffer;  // a UTF-16 copy of the chunk when one was made
  bool encrypted_stream = false;
  bool the_lot = true;
  std::int32_t fSpareBufferSize = kDefaultSpareBufferSize;
  std::int64_t Last_chunk_ended_at = 0;

 private:
  std::int64_t LoadChunkFromFile(const std::filesystem::path& path, std::int64_t start);
  std::int64_t LoadFromAStream(TStream& file, std::int64_t start);
  std::int64_t LoadZipEntry();
  // char16_t storage so UTF-16 text is aligned. It is taken from a
  // per-thread spare at construction and handed back at destruction, so a
  // run over many texts does not map fresh pages for every text.
  std::vector<char16_t, TDefaultInitAllocator<char16_t>> memory_;
};

// --- the processor ------------------------------------------------------------------------
using TOnUnicodeChange = std::function<void(bool is_unicode)>;
using TOnUpdateAllFileHandledInfo = std::function<void(const TFileHandledRec& info, bool first_file)>;

struct TBufferDetailsRec {
  bool HasMediaTags = false;
  bool HasSectionTags = false;
  std::int32_t ValidBufferCharacters = 0;
  std::unique_ptr<TSectionStartsList> SectionStarts;
  std::array<std::int32_t, 8> Arr_OfTextMarkersFound{};  // markers 14..21
};

enum class TTextEncoding : Byte { SingleByte, Utf8, Utf16LE, Utf16BE };

class TBufferProcessor {
 public:
  // holder and tag handler are not owned and may be null (then the
  // processor keeps text settings of its own, taken from the settings
  // buffer, and runs no tag steps).
  TBufferProcessor(TCorvantisholder* holder, TOnUpdateAllFileHandledInfo on_file_handled,
                   TOnUnicodeChange on_unicode_change, TTextTagHandler* tag_handler,
                   const TChosenFileDetailsFullRec& details, Byte list_type,
                   bool requiring_precomposed, bool may_save_cache, bool is_first_file);
  // Reports FileHandledInfo through the file-handled event.
  virtual ~TBufferProcessor();
  TBufferProcessor(const TBufferProcessor&) = delete;
  TBufferProcessor& operator=(const TBufferProcessor&) = delete;

  // --- virtual operations ---
  // One chunk record of the pre-parsed cache (text_input/preparsed_cache.h);
  // chunk 0 also carries the file-handled record. False on any short
  // transfer or out-of-bounds count.
  virtual bool ReadPreparsedFromStream(TStream& stream, std::int32_t chunk, std::int32_t chunks);
  virtual bool SavePreparsedToStream(TStream& stream, std::int32_t chunk, std::int32_t chunks);
  // After the steps of each chunk; false skips the copying of the tag flags.
  virtual bool AfterPreProcessing() { return true; }
  // After every chunk, processed or not (both counted from 1).
  virtual void HandleTextStatsAtEndOfBuffer(std::int32_t /*chunk*/, std::int32_t /*chunks*/) {}
  // Measures the file and loads the switches; false for an empty or
  // unreadable text. The children call the base first.
  virtual bool SetupTheBuffer();
  // The tool's work on one ready chunk.
  virtual bool ProcessAChunkOfFile(std::int32_t file_number, std::int32_t chunk, std::int32_t chunks);
  // Reads / writes one chunk of the cache named cache_name. A cache is read
  // only when it was found whole and current before the first chunk, and then
  // every chunk comes from it. It is written to a temporary file beside the
  // text and put in place when the last chunk is written, only when the whole
  // text is read, the folder is writable and the cache name is not a
  // symbolic link or other non-regular file.
  virtual bool ReadPreparsedChunk(WideView cache_name, std::int32_t chunk, std::int32_t last_chunk);
  virtual bool SavePreparsedChunk(WideView cache_name, std::int32_t chunk, std::int32_t last_chunk);

  // Reads and processes the text; false when a chunk failed.
  bool ReadAndProcess(std::int32_t file_number);

  Word* WChar_Kinds_Start() { return fwchar_kinds.data(); }
  const Word* WChar_Kinds_Start() const { return fwchar_kinds.data(); }
  std::int32_t ValidBufferCharacters() const { return BufferDetails.ValidBufferCharacters; }
  bool IsUnicode() const { return fUse_Unicode; }
  // The buffer as text (UTF-16 as it is, single-byte bytes widened by the
  // text's code page).
  WideString BufferAsWide() const;

  // --- the steps (pre_processing_steps.cpp) ---
  bool DoAllPreProcessing(std::int32_t bytes, std::int32_t chunk, std::int32_t last_chunk);
  bool TextMeetsSelection();
  bool CutTextHeader();
  void HandleAllowables();
  void LoadTextSelectString(int i, const TTextSelectRec& rec);
  // Hides words that begin with a lower-case letter from the count: their
  // kinds become exactly C1_SPACE.
  void CutLowerCaseWords();
  void CutUpperCaseWords() {}
  // Capitalises the buffer in place (same length).
  void Capitalise();

  static WideString FirstJumpToPositionLog(std::int64_t position);
  static std::int64_t FirstJumpToPosition(const TChosenFileDetailsFullRec& details);
  static std::int64_t NextJumpToPosition(TChosenFileDetailsFullRec& details);

  // The text settings in force (the holder's, or the processor's own).
  const textsett_rec32& TextSett() const;
  void SetMustUseUnicode(bool value);

  // --- fields ---
  TChosenFileDetailsFullRec fone_data_to_process;
  TKindsVector fwchar_kinds;
  std::array<TTextSelectRec, kTextSelectStrings> ftext_select_atall_W;
  std::array<TTextSelectRecA, kTextSelectStrings> ftext_select_atall_A;
  Byte fThis_List = 0;
  bool IsFirstFile = false;
  bool fCheckingBetween = false;
  bool fHandlingOnlyPartsOfTexts = false;
  bool fMarking_Text_Elements = false;
  bool file_analysed = false;
  bool fReadTheWholeFile = true;
  bool has_CVBufferFile = false;
  bool May_Save_CVbufferfile = false;
  bool LittleEndian = false;  // the UTF-16 text is big-endian and is swapped
  bool RequiringPrecomposedCharacters = false;
  std::array<Byte, 4> fTextSignature{};
  std::uint8_t* fBuffer = nullptr;  // the chunk's memory
  std::int32_t fChunksToDo = 0;
  std::int32_t fHeaderLengthInChars = 0;
  std::int32_t ftag_clearing_max = 0;
  WideString fFullFilename;
  TTextTagHandler* fTagHandler = nullptr;
  TOnUnicodeChange fOnUnicodeChange;
  TOnUpdateAllFileHandledInfo fOnUpdateAllFileHandledInfo;
  std::int64_t CurrentStreamSize = 0;
  TCorvantisholder* WH = nullptr;
  bool Removing_Punctuation = false;
  void* StartOfText = nullptr;
  TFileHandledRec FileHandledInfo;
  TBufferDetailsRec BufferDetails;
  WideString bufferFilename;
  std::int64_t KnownBytePosition = 0;
  std::int32_t FileSignatureBytes = 0;
  std::int32_t SpareBufferSize = kDefaultSpareBufferSize;
  bool PleaseConvertTheFileToUnicode = false;
  bool Retaining_TagFileTags = false;
  bool Retaining_Section_Starts = false;
  bool Compacting_Text = false;
  bool Clearing_All_Control_Chars = false;
  bool Cutting_Header = false;
  bool Marking_IgnoreTags = false;
  bool Removing_unwanted_TagFile_Tags = false;
  bool Removing_IgnoreTags = false;
  bool Translating_Tags = false;
  bool Clearing_Excess_Spaces = false;
  std::int64_t StartReadingFrom = 0;
  WideString wide_allowables;
  WideString End_Of_Header;
  // Largest zip entry read into memory.
  std::int64_t ZipEntryCap = kDefaultZipEntryCap;

  // The encoding of the text (valid once the first chunk was read).
  TTextEncoding SourceEncoding() const { return fSourceEncoding; }
  // The chunk stream while a text is read (null otherwise).
  TMyMemoryStream* ChunkStream() { return fStream.get(); }
  // The file position where the chunk in hand begins.
  std::int64_t ChunkFilePosition() const { return fChunkStart; }
  // True while more of the text follows the chunk in hand: a chunk kept
  // whole because no boundary was near its end stops inside a word, which
  // goes on in the next chunk.
  bool TextGoesOnAfterChunk() const {
    return fReadTheWholeFile && !IsZipText() && fStream != nullptr && fStream->Last_chunk_ended_at < fFileSize;
  }

 protected:
  bool fUse_Unicode = false;

 private:
  friend class TMyMemoryStream;

  void MeasureFile(bool store_size);
  bool ProcessOneChunk(std::int32_t chunk, std::int32_t file_number);
  bool PrepareChunkBuffer(std::int64_t bytes, std::int32_t chunk, std::int32_t last_chunk);
  bool PrepareChunkBufferInner(std::int64_t bytes, std::int32_t chunk);
  std::size_t DetectTextEncoding(const std::uint8_t* bytes, std::size_t n);
  void AskAboutUTF8Conversion();
  void AfterEncodingDetected();
  bool ComputeCharacterKinds();
  void BuildSingleByteKinds();
  void SetTagHandlerUnicode(bool value);
  bool ConvertFileToUTF16();
  std::filesystem::path FilePath() const;
  bool IsZipText() const { return fone_data_to_process.zip_entry_number > 0; }

  std::unique_ptr<TMyMemoryStream> fStream;
  std::int64_t fFileSize = 0;
  std::int64_t fChunkStart = 0;
  bool fEncodingKnown = false;
  bool fIsHTML = false;
  bool fConvertToUTF16 = false;
  TTextEncoding fSourceEncoding = TTextEncoding::SingleByte;
  std::uint16_t fCodePage = 0;
  bool fSingleByteTable = false;
  bool fByteKindsReady = false;
  std::array<Word, 256> fByteKinds{};
  // Capitalising single-byte text: the upper-case byte of every byte value
  // for the text's locale and code page (single-byte code pages only).
  std::array<std::uint8_t, 256> fUpperBytes{};
  bool fUpperBytesReady = false;
  bool fUpperBytesUsable = false;
  bool fUpperBytesAsciiPlain = false;  // bytes 0..127: a..z to A..Z, the rest unchanged
  std::uint16_t fUpperBytesCodePage = 0;
  std::uint32_t fUpperBytesLocale = 0;
  std::vector<char16_t> fFolded;  // the precomposed copy of a chunk
  textsett_rec32 fOwnTextSettings;
  std::string fNarrowAllowables;  // wide_allowables in the code page
  bool fLastChunk = false;
  std::size_t fHeadSkip = 0;  // bytes before the text proper at the start of the file

  // The pre-parsed cache.
  // Decides has_CVBufferFile before the first chunk.
  void FindPreparsedCache();
  // The fingerprint of every setting that shapes a prepared chunk.
  std::uint64_t PreparsedSettingsFingerprint() const;
  bool FinishPreparsedCache();
  std::unique_ptr<TSafeFileWriter> fCacheWriter;
  std::unique_ptr<TStream> fCacheReader;
  std::int32_t fCacheChunks = 0;  // chunk records written so far
  std::int64_t fCacheTextTime = 0;
  std::uint64_t fCacheFingerprint = 0;
  std::vector<char16_t> fCacheBuffer;  // the buffer of a chunk taken from the cache
};

}  // namespace cv7
