// Unique names of per-text result files.
#include "wordlist/per_text_names.h"

#include <string>

#include "platform/file_names.h"
#include "platform/format.h"

namespace cv7 {

// Derives each list's file name from its text's name and settles clashes against the names already
// claimed in the same TPerTextNames object; the disk is not consulted.
WideString PerTextBaseName(WideView source_name, WideView ext) {
  return WideString(WithoutExtension(NamePart(source_name))) + WideString(ext);
}

WideString TPerTextNames::Claim(WideView source_name, WideView ext, bool* renamed) {
  const WideString plain = PerTextBaseName(source_name, ext);
  WideString answer = plain;
  if (taken_.count(plain) != 0) {
    // plain always ends with ext, so cutting ext's length leaves the stem: "story.lst" less ".lst"
    // gives "story".
    const WideString stem = plain.substr(0, plain.size() - ext.size());
    for (std::int64_t k = 1;; ++k) {
      answer = stem + u"(" + IntToStr(k) + u")" + WideString(ext);
      if (taken_.count(answer) == 0) break;
    }
  }
  // Numbered names are recorded too: once "story(1).lst" is given out, a text called
  // "story(1).txt" gets "story(1)(1).lst".
  taken_.insert(answer);
  if (renamed != nullptr) *renamed = answer != plain;
  return answer;
}

WideString PerTextRenamedLogLine(WideView source_name, WideView given_name) {
  return Format(u"The list of %s is saved as %s: an earlier text of the run has the same name",
                {source_name, given_name});
}

}  // namespace cv7
