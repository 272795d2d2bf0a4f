// What a text reader and the results holder it reads for share: the record
// of what was found about one text file, and the holder as the reader sees
// it.
//
// The reader (TBufferProcessor, text_input/file_buf_handler.h) asks its host
// only for the text settings in force, and switches them to UTF-16 when a
// text turns out to need it. The tool holders (TCorvantisholder) implement
// ITextReaderHost; a reader without a host keeps text settings of its own.
#pragma once

#include <cstdint>

#include "platform/base_types.h"
#include "platform/locales.h"
#include "suite/settings/raw_record.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

// What a text reader reports about one text file (56 bytes). Bytes 14..55
// are the holder's and are carried unchanged.
struct TFileHandledRec : RawRecord<56> {
  CV7_FIELD(IsHTML, Bool, bool, 8)
  CV7_FIELD(InZipArchive, Bool, bool, 9)
  CV7_FIELD(IsUTF16, Bool, bool, 10)
  CV7_FIELD(RejectedBySelection, Bool, bool, 11)
  CV7_FIELD(ConvertedToUTF16, Bool, bool, 12)
  CV7_FIELD(UTF8Signature, Bool, bool, 13)
  static constexpr std::size_t kFileSize = 0;  // int64
  std::int64_t FileSize() const {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(U32(0)) |
                                     (static_cast<std::uint64_t>(U32(4)) << 32));
  }
  void SetFileSize(std::int64_t v) {
    SetU32(0, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    SetU32(4, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
  }
};
static_assert(sizeof(TFileHandledRec) == 56);

class ITextReaderHost {
 public:
  virtual ~ITextReaderHost() = default;
  virtual const textsett_rec32& TextSettings() const = 0;
  // The text turned out to be UTF-16 (or to need it): the settings say so
  // from then on.
  virtual void SetTextSettingsMustUseUnicode(bool Value) = 0;
};

// Whether texts read under these settings are folded to precomposed
// characters: when the settings ask for it, and always for a language
// commonly written with combining marks (LanguageHasCombiningCharacters),
// so that a word counts, is found and sorts as one however its marks were
// typed. Texts of other languages are read as they are.
inline bool PrecomposedCharactersWanted(const textsett_rec32& settings) {
  return settings.RequirePrecomposed() || LanguageHasCombiningCharacters(settings.LocaleId());
}

}  // namespace cv7
