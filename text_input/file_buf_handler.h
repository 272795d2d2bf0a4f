// The text buffer reader and its pre-processing pipeline.
//
// One TBufferProcessor reads one text: it measures the file, reads it in
// chunks of at most 2 MiB (a text inside a zip archive too, inflated as it is
// read: text_input/chunk_stream.h), finds out how the text is encoded, turns
// each chunk into one buffer of characters with one 16-bit character kind per
// character, runs the pre-processing steps (text selection, parts of texts,
// header cutting, text markers, tags, allowed middle characters,
// punctuation) and hands the chunk to its tool's child class through
// ProcessAChunkOfFile. The calling order is: construct, SetupTheBuffer,
// ReadAndProcess, destroy.
//
// Units beside this one: text_input/chunk_stream.h (the chunk in memory and
// its reading), text_input/chunk_encoding.h (the encoding helpers),
// text_input/preparsed_cache.h (the cache file and the processor's cache
// methods), text_input/pre_processing_steps.h (the steps).
//
// Encodings (decided on the first chunk and kept for the whole text; the
// decision rests on the text and the settings alone, never on the texts
// read before it):
//   FF FE / FE FF          UTF-16 little / big endian (the mark is skipped;
//                          big-endian chunks are swapped in place)
//   EF BB BF               UTF-8 (the signature is skipped); the text is
//                          decoded to UTF-16 and the holder switched to
//                          UTF-16
//   no mark                UTF-16 when LooksLikeUTF16 says so; otherwise
//                          UTF-8, decoded as with the signature, when the
//                          whole text is well-formed UTF-8 holding a byte
//                          above 0x7F; otherwise single-byte text in the text
//                          settings' code page (decoded from that code page
//                          when the holder works in UTF-16 or the text is
//                          HTML).
// Zero characters in a text become spaces. A text whose first bytes look
// like binary data (an executable, an image, compressed data), and a text
// of no bytes, are logged by name; the binary one is read all the same.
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

#include "platform/base_types.h"
#include "platform/large_arrays.h"
#include "platform/stream.h"
#include "suite/general/section_starts.h"
#include "suite/settings/settings_records.h"
#include "text_input/chosen_files.h"
#include "text_input/pre_processing_steps.h"
#include "text_input/text_reader_host.h"

namespace cv7 {

class TTextTagHandler;
class TSafeFileWriter;

inline constexpr std::int32_t kChunkBytes = 0x200000;  // 2,097,152
inline constexpr std::int32_t kDefaultSpareBufferSize = 10000;
inline constexpr std::int32_t kEncryptionMarkSize = 102;
inline constexpr std::u16string_view kPreparsedExtension = u".CVpreparsed";
inline constexpr std::u16string_view kEncryptedExtension = u".CVencrypted";

// The first jump-to position of the text in process, made relative to the
// chunk in hand (0: none); read by the concordance search. Each thread has
// its own: a worker reading a text sets the worker's, and the caller's
// thread sees the value of the text whose turn it is.
extern thread_local std::int64_t Global_LowestJumpTo;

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

// --- buffers that are not zero-filled -------------------------------------------------------
// The chunk memory and the kinds array are written in full before they are
// read, so clearing megabytes on every chunk would be wasted; they are large
// arrays (huge pages where the kernel allows).
template <typename T>
using TDefaultInitAllocator = TLargeArrayAllocator<T, true>;
// The character kinds of a chunk, one per character.
using TKindsVector = std::vector<Word, TDefaultInitAllocator<Word>>;

// --- the chunk in memory (text_input/chunk_stream.h) ------------------------------------------
class TBufferProcessor;
class TMyMemoryStream;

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
  TBufferProcessor(ITextReaderHost* holder, TOnUpdateAllFileHandledInfo on_file_handled,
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
  // Runs every step on the chunk in hand (chunk counted from 0).
  bool DoAllPreProcessing(std::int32_t chunk);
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
  ITextReaderHost* WH = nullptr;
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
  // The cap on a zipped text's inflated size; below 0 (the default): the
  // process-wide cap of platform/zip_archive.h.
  std::int64_t ZipEntryCap = -1;

  // The encoding of the text (valid once the first chunk was read).
  TTextEncoding SourceEncoding() const { return fSourceEncoding; }
  // The chunk stream while a text is read (null otherwise).
  TMyMemoryStream* ChunkStream() { return fStream.get(); }
  // The file position where the chunk in hand begins.
  std::int64_t ChunkFilePosition() const { return fChunkStart; }
  // True while more of the text follows the chunk in hand: a chunk kept
  // whole because no boundary was near its end stops inside a word, which
  // goes on in the next chunk.
  bool TextGoesOnAfterChunk() const;

 protected:
  bool fUse_Unicode = false;

 private:
  friend class TMyMemoryStream;

  void MeasureFile(bool store_size);
  bool ProcessOneChunk(std::int32_t chunk, std::int32_t file_number);
  bool PrepareChunkBuffer(std::int64_t bytes);
  bool PrepareChunkBufferInner(std::int64_t bytes);
  // Decides the encoding from the text's first bytes (whole_text: they are
  // all of it); answers the bytes to skip before the text proper.
  std::size_t DetectTextEncoding(const std::uint8_t* bytes, std::size_t n, bool whole_text);
  // The UTF-8 verdict on the whole text (text_input/chunk_encoding.h,
  // TUtf8Verdict): its first n bytes are in hand, the text proper from
  // text_at on; the rest, unless whole_text, is read from byte n on.
  bool TextIsUtf8(const std::uint8_t* bytes, std::size_t n, std::size_t text_at, bool whole_text);
  // Logs a text whose first bytes look like binary data.
  void LogIfBinary(const std::uint8_t* bytes, std::size_t n) const;
  void AskAboutUTF8Conversion();
  void AfterEncodingDetected();
  bool ComputeCharacterKinds();
  // Hands the kinds' memory to the thread's spare when it is the larger.
  void KeepKindsForTheNextText() noexcept;
  void BuildSingleByteKinds();
  void SetTagHandlerUnicode(bool value);
  bool ConvertFileToUTF16();
  std::filesystem::path FilePath() const;
  bool IsZipText() const { return fone_data_to_process.zip_entry_number > 0; }
  // A zipped text's archive and the index of its entry: the entry its stored
  // number names while that entry still has the text's name (an archive may
  // hold two entries of one name), else the first entry of that name. False,
  // logged, when the archive no longer holds an entry of that name: another
  // entry that took its number is never read in its place.
  bool ZipEntryOfText(std::filesystem::path& zip, std::int64_t& index) const;
  // The steps of DoAllPreProcessing that the tag handler runs, in order.
  void RunTagSteps(TTextTagHandler& th, void* buffer, Word* kinds, std::int32_t n);
  // Blanks punctuation between letters or digits (the tag handler's rule
  // when there is one).
  void FilterPunctuation(void* buffer, Word* kinds, std::int32_t n);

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
