// The concordance list stream: the lines a concordance file carries. The
// first input byte's bit 0 chooses a UTF-16 list (1) or a single-byte one
// (0). A stream that reads must save, read back whole and save the very
// same bytes; every line read is then shown, sorted and taken apart word by
// word, so that positions, midpoints and numbers from the file are checked
// where they are used.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "concordance/concord_filenames.h"
#include "concordance/concord_list.h"
#include "fuzz/fuzz_support.h"
#include "platform/stream.h"
#include "suite/settings/ravelbank.h"

using namespace cv7;

namespace {

using Bytes = std::vector<std::uint8_t>;

class Owner : public IConcordanceListOwner {
 public:
  Owner() {
    settings = DefaultConcSaveRec();
    names = TConcordFilenamelist::Make(nullptr, 1033, 0);
  }
  const TConcSettingsRec32& ConcSettings() const override { return settings; }
  TConcordFilenamelist* FilenameList() override { return names.get(); }
  TConcSettingsRec32 settings;
  std::unique_ptr<TConcordFilenamelist> names;
};

bool ReadInto(TConcordanceList& list, TStream& in) {
  try {
    return list.ReadFromStream(in);
  } catch (const EReadError&) {
    return false;
  }
}

Bytes Saved(TConcordanceList& list) {
  TMemoryStream out;
  if (!list.SaveToStream(out)) return {};
  return out.TakeBytes();
}

void UseEveryLine(TConcordanceList& list) {
  for (std::int32_t row = 0; row < list.Count() && row < 64; ++row) {
    const TConcordEntryRec line = list.ConcordData(row);
    (void)list.NodeText(line);
    bool in_lemma = false;
    for (std::int32_t p = -1; p <= kSpanSlots; ++p) (void)list.WordAtPosition(line, p, in_lemma);
    (void)list.Entry(row)->ConcordanceCharactersAroundMidpoint(80);
    const TConcordanceList::TDisplayLine shown = list.DisplayLine(row, 0x19, 0x1F, false);
    (void)list.CentredDisplayText(shown);
    (void)list.HighlightedCollocateCount(row);
  }
  for (concordance_sort_type code : {concordance_sort_type{0}, kSortNode, kSortFileName, kSortWholeLine}) {
    list.Set3Sorts(code, kSortSet, kSortBytePosition);
    list.CompleteResort(0, false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  auto input = fuzz::Input(data, size);
  const bool unicode = (fuzz::TakeSelector(input) & 1) != 0;
  Owner owner;
  auto make = [&] { return TConcordanceList::Make(&owner, unicode, 1252, 1033, 0); };
  TMemoryStream in(Bytes(input.begin(), input.end()));
  auto list = make();
  if (!ReadInto(*list, in)) return 0;
  const Bytes first = Saved(*list);
  if (first.empty()) fuzz::Fail("a concordance list that read does not save");
  TMemoryStream again_in(first);
  auto again = make();
  if (!ReadInto(*again, again_in) || again_in.Remaining() != 0)
    fuzz::Fail("a saved concordance list stream does not read whole");
  fuzz::FailUnlessSame("a saved concordance list stream changes on a second save", first, Saved(*again));
  UseEveryLine(*list);
  return 0;
}
