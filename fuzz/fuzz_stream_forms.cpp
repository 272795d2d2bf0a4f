// The package's stream forms: AString, ShortString, unknown-length words in
// both text modes, string lists, section starts and integer lists, read one
// after another from one stream, each chosen by the byte before it. Every
// value read must write back in its form and read again the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/stream.h"
#include "suite/general/myunicodenew.h"
#include "suite/general/section_starts.h"
#include "suite/general/stream_forms.h"
#include "suite/general/string_lists.h"
#include "suite/general/useful_classes.h"

using namespace cv7;

namespace {

template <class T, class Write, class Read>
void ExpectSameAfterWriting(const T& value, Write write, Read read) {
  TMemoryStream out;
  write(out, value);
  out.SetPosition(0);
  T back{};
  if (!read(out, back) || !(back == value) || out.Remaining() != 0)
    fuzz::Fail("a stream form does not read back what it wrote");
}

bool ReadOneAString(TStream& in) {
  WideString text;
  if (!ReadAString(in, text)) return false;
  ExpectSameAfterWriting(text, [](TStream& s, const WideString& t) { WriteAString(s, t); },
                         [](TStream& s, WideString& t) { return ReadAString(s, t); });
  return true;
}

bool ReadOneShortString(TStream& in) {
  AnsiString text;
  if (!ReadShortString(in, text)) return false;
  ExpectSameAfterWriting(text, [](TStream& s, const AnsiString& t) { WriteShortString(s, t); },
                         [](TStream& s, AnsiString& t) { return ReadShortString(s, t); });
  return true;
}

// The unknown-length word raises EReadError on a bad count or a short stream.
bool ReadOneWord(TStream& in, bool unicode) {
  try {
    std::int32_t chars = 0;
    void* word = ReadUnknownLengthPointer(in, unicode, &chars);
    if (unicode) {
      auto* w = static_cast<char16_t*>(word);
      const WideString text = w != nullptr ? WideString(w) : WideString();
      DeletePWideChar(w);
      // A word ends at its first zero unit, so only that part must come back.
      ExpectSameAfterWriting(text, [](TStream& s, const WideString& t) { WriteUnknownLengthWide(s, t); },
                             [](TStream& s, WideString& t) { t = ReadUnknownLengthWide(s); return true; });
    } else {
      auto* a = static_cast<char*>(word);
      const AnsiString text = a != nullptr ? AnsiString(a) : AnsiString();
      DeletePAnsichar(a);
      ExpectSameAfterWriting(text, [](TStream& s, const AnsiString& t) { WriteUnknownLengthAnsi(s, t); },
                             [](TStream& s, AnsiString& t) { t = ReadUnknownLengthAnsi(s); return true; });
    }
    return true;
  } catch (const EReadError&) {
    return false;
  }
}

template <class List>
bool ReadOneList(TStream& in) {
  List list;
  if (!list.LoadFromStream(in)) return false;
  TMemoryStream out;
  list.SaveToStream(out);
  out.SetPosition(0);
  List back;
  TMemoryStream again;
  if (!back.LoadFromStream(out) || out.Remaining() != 0) fuzz::Fail("a saved list form does not read whole");
  back.SaveToStream(again);
  if (again.Bytes() != out.Bytes()) fuzz::Fail("a list form changes when saved again");
  return true;
}

bool ReadOne(TStream& in, std::uint8_t form) {
  switch (form % 8) {
    case 0: return ReadOneAString(in);
    case 1: return ReadOneShortString(in);
    case 2: return ReadOneWord(in, true);
    case 3: return ReadOneWord(in, false);
    case 4: return ReadOneList<TMyStreamableStringlist>(in);
    case 5: return ReadOneList<TSectionStartsList>(in);
    case 6: return ReadOneList<TCVLongintList>(in);
    default: return ReadOneList<TCVActiveLongintList>(in);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  TMemoryStream in(std::vector<std::uint8_t>(data, data + size));
  for (int reads = 0; reads < 16 && in.Remaining() > 0; ++reads) {
    std::uint8_t form = 0;
    in.ReadBuffer(&form, 1);
    if (!ReadOne(in, form)) break;
  }
  return 0;
}
