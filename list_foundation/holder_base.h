// The base of every results holder, as the result lists know it.
//
// A result list keeps a pointer to the holder that owns it (its Patrao) and
// may ask it the questions below. The tool holders (TCorvantisholder in
// text_input/work_derived.h and the holders above it) answer them; a list
// without a holder, or whose holder is no tool holder, gets the defaults.
#pragma once

#include <cstdint>

#include "suite/settings/ravelbank.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

class TCVBaseHolder {
 public:
  TCVBaseHolder() = default;
  virtual ~TCVBaseHolder() = default;
  TCVBaseHolder(const TCVBaseHolder&) = delete;
  TCVBaseHolder& operator=(const TCVBaseHolder&) = delete;

  virtual std::int32_t GetRelativeEntropyBasis() { return 0; }
  // The text settings in force for the holder's lists; null when the holder
  // keeps none (a list then takes the settings buffer's).
  virtual const textsett_rec32* HolderTextSettings() const { return nullptr; }
};

// The language name of the text settings a holder's lists work in: the
// holder's, or the settings buffer's for a list without a tool holder.
inline WideString HolderLanguageName(const TCVBaseHolder* holder) {
  if (const textsett_rec32* text_settings = holder ? holder->HolderTextSettings() : nullptr)
    return text_settings->LanguageName();
  textsett_rec32 settings;
  GetTextSettings(settings);
  return settings.LanguageName();
}

}  // namespace cv7
