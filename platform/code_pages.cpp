/*
 * Converts text between numbered code pages and UTF-16. A number is first resolved to an index
 * into one sorted table, and the kind stored there picks the path: direct code for UTF-8 and
 * UTF-16, a lookup table for single-byte pages, an ICU converter for the rest. Lookup tables are
 * built on first use and shared by the whole process, while open converters are cached per thread.
 * The system code page is an atomic that can change between calls, so 0, 1 and unknown numbers are
 * resolved again on each conversion.
 */
#include "platform/code_pages.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/unicode.h"

namespace cv7 {

namespace {

// Chooses the conversion route, not the width of a character: UTF-7 and the UTF-32 forms are
// listed as MultiByte because they go through ICU.
enum class Kind : std::uint8_t { SingleByte, MultiByte, Utf8, Utf16LE, Utf16BE };

// An entry is identified by its place in kCodePages. Its index also selects the slot in Codecs(),
// and its address is the cache key in ThreadConverter, so pass entries by reference and do not
// copy them.
struct CodePageInfo {
  std::uint16_t number;
  const char* icu_name;
  Kind kind;
  bool oem;  // a DOS code page: bytes 0x00-0x7F are plain ASCII
};

// Sorted by number.
constexpr CodePageInfo kCodePages[] = {
    {437, "ibm-437", Kind::SingleByte, true},
    {720, "ibm-720", Kind::SingleByte, true},
    {737, "ibm-737", Kind::SingleByte, true},
    {775, "ibm-775", Kind::SingleByte, true},
    {850, "ibm-850", Kind::SingleByte, true},
    {852, "ibm-852", Kind::SingleByte, true},
    {855, "ibm-855", Kind::SingleByte, true},
    {857, "ibm-857", Kind::SingleByte, true},
    {858, "ibm-858", Kind::SingleByte, true},
    {860, "ibm-860", Kind::SingleByte, true},
    {861, "ibm-861", Kind::SingleByte, true},
    {862, "ibm-862", Kind::SingleByte, true},
    {863, "ibm-863", Kind::SingleByte, true},
    {864, "ibm-864", Kind::SingleByte, true},
    {865, "ibm-865", Kind::SingleByte, true},
    {866, "ibm-866", Kind::SingleByte, true},
    {869, "ibm-869", Kind::SingleByte, true},
    {874, "windows-874", Kind::SingleByte, false},
    {932, "windows-932", Kind::MultiByte, false},
    {936, "windows-936", Kind::MultiByte, false},
    {949, "windows-949", Kind::MultiByte, false},
    {950, "windows-950", Kind::MultiByte, false},
    {1200, "UTF-16LE", Kind::Utf16LE, false},
    {1201, "UTF-16BE", Kind::Utf16BE, false},
    {1250, "windows-1250", Kind::SingleByte, false},
    {1251, "windows-1251", Kind::SingleByte, false},
    {1252, "windows-1252", Kind::SingleByte, false},
    {1253, "windows-1253", Kind::SingleByte, false},
    {1254, "windows-1254", Kind::SingleByte, false},
    {1255, "windows-1255", Kind::SingleByte, false},
    {1256, "windows-1256", Kind::SingleByte, false},
    {1257, "windows-1257", Kind::SingleByte, false},
    {1258, "windows-1258", Kind::SingleByte, false},
    {10000, "macintosh", Kind::SingleByte, false},
    {10006, "x-mac-greek", Kind::SingleByte, false},
    {10007, "x-mac-cyrillic", Kind::SingleByte, false},
    {10029, "x-mac-centraleurroman", Kind::SingleByte, false},
    {10081, "x-mac-turkish", Kind::SingleByte, false},
    {12000, "UTF-32LE", Kind::MultiByte, false},
    {12001, "UTF-32BE", Kind::MultiByte, false},
    {20127, "US-ASCII", Kind::SingleByte, false},
    {20866, "KOI8-R", Kind::SingleByte, false},
    {21866, "KOI8-U", Kind::SingleByte, false},
    {28591, "ISO-8859-1", Kind::SingleByte, false},
    {28592, "ISO-8859-2", Kind::SingleByte, false},
    {28593, "ISO-8859-3", Kind::SingleByte, false},
    {28594, "ISO-8859-4", Kind::SingleByte, false},
    {28595, "ISO-8859-5", Kind::SingleByte, false},
    {28596, "ISO-8859-6", Kind::SingleByte, false},
    {28597, "ISO-8859-7", Kind::SingleByte, false},
    {28598, "ISO-8859-8", Kind::SingleByte, false},
    {28599, "ISO-8859-9", Kind::SingleByte, false},
    {28603, "ISO-8859-13", Kind::SingleByte, false},
    {28605, "ISO-8859-15", Kind::SingleByte, false},
    {50220, "ISO-2022-JP", Kind::MultiByte, false},
    {51932, "EUC-JP", Kind::MultiByte, false},
    {51949, "EUC-KR", Kind::MultiByte, false},
    {54936, "GB18030", Kind::MultiByte, false},
    {65000, "UTF-7", Kind::MultiByte, false},
    {65001, "UTF-8", Kind::Utf8, false},
};
constexpr std::size_t kCodePageCount = sizeof(kCodePages) / sizeof(kCodePages[0]);

// Binary search for the first entry not below number, giving its index or -1. For 1252 the range
// narrows from 0..60 to 0..30, 16..30, 24..30, 24..27, 26..27 and ends at index 26. An entry added
// out of order would make some numbers unfindable.
int FindCodePage(std::uint16_t number) {
  std::size_t lo = 0, hi = kCodePageCount;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (kCodePages[mid].number < number)
      lo = mid + 1;
    else
      hi = mid;
  }
  // The bounds test has to come first: for a number above 65001, lo ends at kCodePageCount, one
  // past the last entry. A gap such as 1300 stops at the entry for 10000 and fails the equality
  // test.
  return lo < kCodePageCount && kCodePages[lo].number == number ? static_cast<int>(lo) : -1;
}

// Relaxed ordering is enough, since no other data is published through this value.
std::atomic<std::uint16_t> g_system_code_page{kDefaultSystemCodePage};

struct OemPair {
  std::uint16_t ansi, oem;
};
// Each oem number needs its own entry in kCodePages, because ResolveCodePage returns it without
// looking it up. System pages not listed here serve as their own OEM page.
constexpr OemPair kOemFor[] = {{874, 874}, {932, 932}, {936, 936}, {949, 949}, {950, 950},
                               {1250, 852}, {1251, 866}, {1252, 437}, {1253, 737}, {1254, 857},
                               {1255, 862}, {1256, 720}, {1257, 775}, {1258, 1258}};

// --- single-byte tables ------------------------------------------------------

// A page of the reverse table: the bytes of the 256 units that share a high
// byte. Units whose high byte no byte of the code page maps to share the
// all-zero page, so a table touches a page for each high byte it uses (a
// handful), not 64 KiB.
using ByteRow = std::array<std::uint8_t, 256>;
// Has static storage, so codecs can keep pointers to it for as long as they live, and ToByte needs
// no null test.
constexpr ByteRow kNoBytes{};

// The pointers in to_byte_rows lead into the storage of rows, so rows must not grow once they are
// set, and a copied codec would still point into the original.
struct SingleByteCodec {
  // Bytes without a single UTF-16 unit hold kReplacementChar here. SingleByteTable hands this
  // array out directly.
  char16_t to_wide[256];
  // UTF-16 unit -> byte; 0 means "no byte" (U+0000 is handled apart).
  std::array<const ByteRow*, 256> to_byte_rows;
  std::vector<ByteRow> rows;  // the pages to_byte_rows points into, besides kNoBytes

  // The high byte picks the page and the low byte the place in it: in 1252, U+20AC looks in page
  // 0x20 at 0xAC and finds 0x80. The result for U+0000 is 0 as well, so the caller has to tell
  // that apart from "no byte".
  std::uint8_t ToByte(char16_t c) const { return (*to_byte_rows[c >> 8])[c & 0xFF]; }
};

// Decodes each of the 256 bytes through ICU, then inverts the result into the reverse pages.
// Returns nullptr when ICU cannot open the converter.
std::unique_ptr<SingleByteCodec> BuildCodec(const CodePageInfo& info) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(info.icu_name, &status);
  if (U_FAILURE(status) || conv == nullptr) return nullptr;
  auto codec = std::make_unique<SingleByteCodec>();
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    UChar out[4];
    UErrorCode st = U_ZERO_ERROR;
    // Each byte is decoded on its own, so nothing left over from the byte before may influence it.
    ucnv_reset(conv);
    const int32_t n = ucnv_toUChars(conv, out, 4, &byte, 1, &st);
    // A byte that fails, or yields no unit or several, counts as undefined.
    char16_t c = (U_SUCCESS(st) && n == 1) ? char16_t(out[0]) : kReplacementChar;
    // ICU's tables for the DOS code pages swap some control codes (0x1A,
    // 0x1C, 0x7F); these code pages are plain ASCII below 0x80.
    if (info.oem && b < 0x80 && (c < 0x20 || c == 0x7F)) c = char16_t(b);
    // Must follow the DOS correction above: a DOS byte below 0x80 that ICU decoded to 0x1A has its
    // own value back by now and is not mistaken for an undefined one.
    if (c == 0x1A && b != 0x1A) c = kReplacementChar;  // ICU's substitute for "undefined"
    codec->to_wide[b] = c;
  }
  ucnv_close(conv);
  // Tells whether a byte belongs in the reverse table. U+FFFD is left out so that it does not
  // encode to some undefined byte, and U+0000 because 0 there means "no byte".
  auto mapped = [&](int b) {
    const char16_t c = codec->to_wide[b];
    return c != kReplacementChar && c != 0;
  };
  // Which high bytes have a page of their own, and where it will lie.
  std::array<int, 256> row_of;
  row_of.fill(-1);
  int row_count = 0;
  // Pages are numbered in the order their high bytes first turn up. In 1252 byte 0x01 gives high
  // byte 0x00 row 0, byte 0x80 (U+20AC) gives 0x20 row 1, and byte 0x83 (U+0192) gives 0x01 row 2.
  for (int b = 1; b < 256; ++b)
    if (mapped(b) && row_of[codec->to_wide[b] >> 8] < 0) row_of[codec->to_wide[b] >> 8] = row_count++;
  // Sized once, before any address is taken below. Growing the vector later could move the pages
  // and leave to_byte_rows dangling.
  codec->rows.assign(static_cast<std::size_t>(row_count), ByteRow{});
  for (std::size_t high = 0; high < 256; ++high)
    codec->to_byte_rows[high] = row_of[high] < 0 ? &kNoBytes : &codec->rows[static_cast<std::size_t>(row_of[high])];
  for (int b = 255; b >= 1; --b) {  // the lowest byte wins when two map alike
    if (!mapped(b)) continue;
    const char16_t c = codec->to_wide[b];
    // row_of cannot be -1 here, because the same mapped() test gave this high byte its row.
    codec->rows[static_cast<std::size_t>(row_of[c >> 8])][c & 0xFF] = static_cast<std::uint8_t>(b);
  }
  return codec;
}

// Slot i belongs to kCodePages[i]. A once_flag can be neither copied nor moved, hence the array of
// fixed size.
struct CodecSlot {
  std::once_flag once;
  std::unique_ptr<SingleByteCodec> codec;
};
// Made once and never destroyed, so that code running during process exit
// can still convert.
std::array<CodecSlot, kCodePageCount>& Codecs() {
  static auto* const codecs = new std::array<CodecSlot, kCodePageCount>();
  return *codecs;
}

// Builds the codec on first use; threads that arrive meanwhile wait for it in call_once. A failed
// build is remembered as nullptr and not tried again. Gives nullptr as well for index -1 and for
// pages that are not single-byte.
const SingleByteCodec* Codec(int index) {
  if (index < 0 || kCodePages[index].kind != Kind::SingleByte) return nullptr;
  CodecSlot& slot = Codecs()[static_cast<std::size_t>(index)];
  std::call_once(slot.once, [&] { slot.codec = BuildCodec(kCodePages[index]); });
  return slot.codec.get();
}

// With the tables above, every resolved number has an entry; the callers' tests for a negative
// index guard against later edits.
int ResolvedIndex(std::uint16_t code_page) { return FindCodePage(ResolveCodePage(code_page)); }

// --- ICU converter path ---------------------------------------------------------

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Each thread keeps the converters of the last few multi-byte code pages it
// used, so converting word after word does not open a converter each time.
// The converter is reset before it is handed out.
UConverter* ThreadConverter(const CodePageInfo& info) {
  struct Slot {
    // Compared by address, so the argument must be the entry in kCodePages itself. A copy would
    // miss the cache and leave a dangling key.
    const CodePageInfo* info = nullptr;
    ConverterPtr conv;
  };
  // The returned converter is borrowed: it stays open until this thread has opened four more.
  // Being thread-local, it needs no lock.
  thread_local Slot slots[4];
  thread_local unsigned next = 0;
  for (Slot& slot : slots) {
    if (slot.info == &info && slot.conv) {
      // A reset clears the conversion state but keeps the callbacks, which is why both users
      // install their own callback on each call.
      ucnv_reset(slot.conv.get());
      return slot.conv.get();
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  // Owned from the start, so a failed open leaves the cache as it was.
  ConverterPtr conv(ucnv_open(info.icu_name, &status));
  if (U_FAILURE(status) || !conv) return nullptr;
  Slot& slot = slots[next];
  // Slots are reused in the order they were filled, and a hit does not change that: after 932,
  // 936, 949 and 950, opening 54936 replaces 932.
  next = (next + 1) % 4;
  slot.info = &info;
  slot.conv = std::move(conv);
  return slot.conv.get();
}

// Output taken per pass, in UTF-16 units for IcuToWide and in bytes for IcuFromWide. Both buffers
// are on the stack.
constexpr std::size_t kBufferUnits = 4096;

// Ill-formed input reads as U+FFFD (ICU's own substitute for several
// converters is U+001A, a control character).
void ReplacementToUCallback(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                            UConverterCallbackReason reason, UErrorCode* status) {
  // ICU also calls this when a converter is reset, closed or cloned, and then nothing may be
  // written.
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  const UChar replacement = kReplacementChar;
  *status = U_ZERO_ERROR;
  // The status had to be cleared first, since ICU calls do nothing when handed a failure; clearing
  // it also lets the conversion go on past the bad bytes.
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

WideString IcuToWide(const CodePageInfo& info, std::string_view bytes) {
  WideString out;
  UConverter* conv = ThreadConverter(info);
  if (conv == nullptr) {
    // Without a converter each byte becomes one U+FFFD, so the text is not silently dropped.
    out.assign(bytes.size(), kReplacementChar);
    return out;
  }
  UErrorCode callback_status = U_ZERO_ERROR;
  ucnv_setToUCallBack(conv, ReplacementToUCallback, nullptr, nullptr, nullptr, &callback_status);
  out.reserve(bytes.size());
  const char* source = bytes.data();
  const char* const source_end = bytes.data() + bytes.size();
  UChar buffer[kBufferUnits];
  // ICU advances source and keeps its state in conv, so each pass resumes where the last one
  // filled the buffer: 10000 ASCII bytes come out as 4096, 4096 and 1808 units. The flush argument
  // is true because all input is present, so a character cut off at the end is reported and not
  // held back.
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    UChar* target = buffer;
    ucnv_toUnicode(conv, &target, buffer + kBufferUnits, &source, source_end, nullptr, true, &status);
    out.append(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(target - buffer));
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    break;  // done, or a failure the substitute callback could not absorb
  }
  return out;
}

struct LossyContext {
  bool lossy = false;
};

// Records the loss and leaves the writing to ICU's own substitute callback. That callback gets
// nullptr because it would read our context as an option of its own.
void LossyFromUCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar* units, int32_t length,
                        UChar32 cp, UConverterCallbackReason reason, UErrorCode* status) {
  if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR)
    static_cast<LossyContext*>(const_cast<void*>(context))->lossy = true;
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, cp, reason, status);
}

// Apart from the path without a converter, lossy is only ever set to true, so the caller must
// start it at false.
std::string IcuFromWide(const CodePageInfo& info, WideView text, bool& lossy) {
  std::string out;
  UConverter* conv = ThreadConverter(info);
  if (conv == nullptr) {
    lossy = !text.empty();
    out.assign(text.size(), '?');
    return out;
  }
  LossyContext context;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setSubstChars(conv, "?", 1, &status);
  // Cleared again because the callback must be installed even if the converter refused the
  // substitute.
  status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(conv, LossyFromUCallback, &context, nullptr, nullptr, &status);
  out.reserve(text.size());
  const UChar* source = reinterpret_cast<const UChar*>(text.data());
  const UChar* const source_end = source + text.size();
  char buffer[kBufferUnits];
  for (;;) {
    status = U_ZERO_ERROR;
    char* target = buffer;
    // Flushing also lets a stateful encoding finish: ISO-2022-JP returns to ASCII at the end of
    // the text.
    ucnv_fromUnicode(conv, &target, buffer + kBufferUnits, &source, source_end, nullptr, true, &status);
    out.append(buffer, static_cast<std::size_t>(target - buffer));
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    // A failure other than a full buffer ends the conversion; what was written so far is returned
    // and reported as lossy.
    if (U_FAILURE(status)) lossy = true;
    break;
  }
  status = U_ZERO_ERROR;  // the context lives on this stack frame only
  ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
  if (context.lossy) lossy = true;
  return out;
}

// --- fixed Unicode forms ---------------------------------------------------------

WideString Utf16BytesToWide(std::string_view bytes, bool big_endian) {
  WideString out(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Taken as unsigned, since a negative char would spread its sign bits over the other half of
    // the unit.
    const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
    const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
    out[i] = big_endian ? char16_t((b0 << 8) | b1) : char16_t((b1 << 8) | b0);
  }
  if (bytes.size() % 2 != 0) out.push_back(kReplacementChar);  // half a code unit
  return out;
}

// Every unit is written as it stands, unpaired surrogates included, so this direction loses
// nothing: U+20AC becomes AC 20 in little-endian order.
std::string WideToUtf16Bytes(WideView text, bool big_endian) {
  std::string out(text.size() * 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char hi = static_cast<char>(text[i] >> 8), lo = static_cast<char>(text[i] & 0xFF);
    out[2 * i] = big_endian ? hi : lo;
    out[2 * i + 1] = big_endian ? lo : hi;
  }
  return out;
}

}  // namespace

std::uint16_t SystemCodePage() { return g_system_code_page.load(std::memory_order_relaxed); }

bool SetSystemCodePage(std::uint16_t code_page) {
  // 0 and 1 stand for the system page or one derived from it. Storing either would make
  // ResolveCodePage return a number that is itself unresolved.
  if (code_page == CP_ACP || code_page == CP_OEMCP || FindCodePage(code_page) < 0) return false;
  g_system_code_page.store(code_page, std::memory_order_relaxed);
  return true;
}

std::uint16_t OemCodePage() {
  // Read once, so that the search and the fallback use the same value even if another thread
  // changes it meanwhile.
  const std::uint16_t ansi = SystemCodePage();
  for (const OemPair& p : kOemFor)
    if (p.ansi == ansi) return p.oem;
  return ansi;
}

std::uint16_t ResolveCodePage(std::uint16_t code_page) {
  if (code_page == CP_ACP) return SystemCodePage();
  if (code_page == CP_OEMCP) return OemCodePage();
  if (FindCodePage(code_page) < 0) return SystemCodePage();
  return code_page;
}

// Stricter than the conversions: an unknown number is not supported, though converting with it
// still works through the system code page.
bool IsCodePageSupported(std::uint16_t code_page) {
  return code_page == CP_ACP || code_page == CP_OEMCP || FindCodePage(code_page) >= 0;
}

const char* IcuConverterName(std::uint16_t code_page) {
  const int index = FindCodePage(code_page);
  return index < 0 ? nullptr : kCodePages[index].icu_name;
}

// An unknown number is answered for the system code page, as the conversions would treat it.
bool IsSingleByteCodePage(std::uint16_t code_page) {
  const int index = ResolvedIndex(code_page);
  return index >= 0 && kCodePages[index].kind == Kind::SingleByte;
}

// Also nullptr when the ICU converter could not be opened, so a true IsSingleByteCodePage does not
// promise a table.
const char16_t* SingleByteTable(std::uint16_t code_page) {
  const SingleByteCodec* codec = Codec(ResolvedIndex(code_page));
  return codec != nullptr ? codec->to_wide : nullptr;
}

WideString CodePageToWide(std::uint16_t code_page, std::string_view bytes) {
  const int index = ResolvedIndex(code_page);
  if (index < 0) return WideString(bytes.size(), kReplacementChar);
  const CodePageInfo& info = kCodePages[index];
  switch (info.kind) {
    case Kind::Utf8:
      return Utf8ToUtf16(bytes);
    case Kind::Utf16LE:
      return Utf16BytesToWide(bytes, false);
    case Kind::Utf16BE:
      return Utf16BytesToWide(bytes, true);
    case Kind::SingleByte:
      // If the table could not be built, the page leaves the switch and takes the ICU path below.
      if (const SingleByteCodec* codec = Codec(index)) {
        WideString out(bytes.size(), u'\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = codec->to_wide[static_cast<unsigned char>(bytes[i])];
        return out;
      }
      break;
    case Kind::MultiByte:
      break;
  }
  return IcuToWide(info, bytes);
}

std::string WideToCodePage(std::uint16_t code_page, WideView text, bool* lossy) {
  bool was_lossy = false;
  std::string out;
  const int index = ResolvedIndex(code_page);
  if (index < 0) {
    out.assign(text.size(), '?');
    was_lossy = !text.empty();
  } else {
    const CodePageInfo& info = kCodePages[index];
    const SingleByteCodec* codec = info.kind == Kind::SingleByte ? Codec(index) : nullptr;
    switch (info.kind) {
      case Kind::Utf8:
        // UTF-8 has a form for every character, so only ill-formed UTF-16 counts as a loss.
        was_lossy = !IsValidUtf16(text);
        out = Utf16ToUtf8(text);
        break;
      case Kind::Utf16LE:
      case Kind::Utf16BE:
        out = WideToUtf16Bytes(text, info.kind == Kind::Utf16BE);
        break;
      case Kind::SingleByte:
        if (codec != nullptr) {
          // Each unit yields at most one byte, so this is the upper limit; the resize after the
          // loop trims it.
          out.resize(text.size());
          std::size_t o = 0;
          for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            std::uint8_t b = codec->ToByte(c);
            // A 0 byte is right for U+0000 and means "no byte" for anything else. In 1252, U+0041
            // U+D83D U+DE00 gives "A?": the pair is skipped as one, two of the three bytes are
            // kept, and the result is lossy.
            if (b == 0 && c != 0) {
              b = '?';
              was_lossy = true;
              // One '?' for a whole surrogate pair: it is one character.
              if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
            }
            out[o++] = static_cast<char>(b);
          }
          out.resize(o);
          break;
        }
        [[fallthrough]];
      case Kind::MultiByte:
        out = IcuFromWide(info, text, was_lossy);
        break;
    }
  }
  if (lossy != nullptr) *lossy = was_lossy;
  return out;
}

}  // namespace cv7
