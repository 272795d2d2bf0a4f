/*
 * Keeps the properties of each dialog in a constant table and gives callers a plain function for
 * each row. A function picks its row by name during compilation, fills the row's text with its
 * arguments, shows the dialog and derives its result from the row's rule, the modal answer or a
 * fixed value. No state is kept here between calls; what the dialogs share is Global_TimedOut,
 * which is handed to each of them.
 */
#include "list_foundation/centred_dialogs.h"

#include "platform/format.h"
#include "platform/format_settings.h"
#include "suite/general/my_types.h"
#include "suite/general/resource_strings.h"

namespace cv7 {
namespace {

using enum TMsgDlgType;
using enum TMessageResultKind;

// clang-format off
constexpr TMessageDescriptor kLibraryMessages[] = {
    {.name = "RecommendX",
     .text = {CVRecommendX},
     .kind = mtWarning, .buttons = {mbOK, mbCancel, mbHelp},
     .default_button = mbOK,
     .help_context = 0, .caption = {},
     .timeout_seconds = 10, .never_show = true, .waits_for_busy = true, .result = ModalResult},
    {.name = "PleaseCheckSettings",
     .text = {CVPleaseCheckSettings},
     .kind = mtError, .buttons = {mbOK},
     .default_button = {},
     .help_context = 0, .caption = {},
     .timeout_seconds = 0, .never_show = false, .waits_for_busy = false, .result = TrueOnOK},
    {.name = "WillIgnoreEntriesNotInXYPercentOfTexts",
     .text = {CVWillIgnoreEntriesNotInXYPercentOfTexts},
     .kind = mtInformation, .buttons = {mbOK, mbHelp},
     .default_button = mbOK,
     .help_context = 2430, .caption = CVKeywords,
     .timeout_seconds = 10, .never_show = true, .waits_for_busy = true, .result = TrueOnOK},
    {.name = "KeyWordsFoundLessThanNPercentMatches",
     .text = {CVKeyWordsFoundLessThanNPercentMatches},
     .kind = mtWarning, .buttons = {mbOK, mbHelp},
     .default_button = {},
     .help_context = 5480, .caption = {},
     .timeout_seconds = 0, .never_show = false, .waits_for_busy = false, .result = None},
    {.name = "InvalidFileForTool",
     .text = {CVInvalidFileForTool},
     .kind = mtError, .buttons = {mbOK, mbHelp},
     .default_button = {},
     .help_context = 3340, .caption = {},
     .timeout_seconds = 0, .never_show = false, .waits_for_busy = false, .result = AlwaysTrue},
    {.name = "NotLemmaProcessingButLemmasFound",
     .text = {CVNotLemmaProcessingButLemmasFound},
     .kind = mtInformation, .buttons = {mbOK, mbHelp},
     .default_button = {},
     .help_context = 2436, .caption = {},
     .timeout_seconds = 0, .never_show = false, .waits_for_busy = false, .result = TrueOnOK},
};
// clang-format on

consteval const TMessageDescriptor* Described(std::string_view name) {
  // Names are compared exactly and the first match wins, so a second row with the same name could
  // not be reached. The pointer leads into static storage, which is what lets callers hold it in a
  // constexpr variable.
  for (const TMessageDescriptor& d : kLibraryMessages)
    if (d.name == name) return &d;
  // Reaching a throw during constant evaluation is a compile error, so a misspelt or removed name
  // stops the build instead of failing at run time.
  throw "no such message";
}

}  // namespace

std::int32_t InvalidFileHelpContext(Byte tool) {
  switch (tool) {
    case tool_wordlist: return 3490;
    case tool_concordance: return 3240;
    case tool_keywords: return 3520;
    // The same number stands in the InvalidFileForTool row; keep the two in step.
    default: return 3340;
  }
}

std::int32_t RecommendX(HWND Form, WideView caption, WideView x, std::int32_t help_context) {
  constexpr const TMessageDescriptor* d = Described("RecommendX");
  // The table is constant, so the caption goes into a copy of the row. The text is still composed
  // from the row itself.
  TMessageDescriptor shown = *d;
  shown.caption = caption;
  // The modal value goes back without a MessageTruth step, in line with the row's ModalResult
  // kind, so callers can tell OK from Cancel.
  return ShowDescribedMessage(Form, shown, ComposeMessage(*d, {x}), Global_TimedOut, help_context)
      .modal;
}

bool PleaseCheckSettings(HWND Form) {
  constexpr const TMessageDescriptor* d = Described("PleaseCheckSettings");
  // The rule that turns the answer into a bool is read from the row, so changing the row's result
  // kind changes what callers receive.
  return MessageTruth(
      d->result, ShowDescribedMessage(Form, *d, ComposeMessage(*d, {}), Global_TimedOut).modal);
}

bool WillIgnoreEntriesNotInXYPercentOfTexts(HWND Form, std::int32_t x, std::int32_t y,
                                            Single percent) {
  constexpr const TMessageDescriptor* d = Described("WillIgnoreEntriesNotInXYPercentOfTexts");
  return MessageTruth(
      d->result,
      ShowDescribedMessage(Form, *d, ComposeMessage(*d, {x, y, percent}), Global_TimedOut).modal);
}

void KeyWordsFoundLessThanNPercentMatches(HWND Form, std::int32_t n) {
  constexpr const TMessageDescriptor* d = Described("KeyWordsFoundLessThanNPercentMatches");
  // Formatted with the user's own number settings.
  const WideString message = Format(DefaultFormatSettings(), d->text[0], {n});
  // The answer is dropped, matching the row's result kind None.
  ShowDescribedMessage(Form, *d, message, Global_TimedOut);
}

bool InvalidFileForTool(HWND Form, WideView file_name, Byte tool) {
  constexpr const TMessageDescriptor* d = Described("InvalidFileForTool");
  // The tool is used twice: its name goes into the text and its number selects the help context.
  ShowDescribedMessage(Form, *d, ComposeMessage(*d, {file_name, Tool_Name(tool)}), Global_TimedOut,
                       InvalidFileHelpContext(tool));
  // The constant does not depend on the answer, so true here does not mean that the user pressed
  // OK.
  return true;
}

bool NotLemmaProcessingButLemmasFound(HWND Form) {
  constexpr const TMessageDescriptor* d = Described("NotLemmaProcessingButLemmasFound");
  return MessageTruth(
      d->result, ShowDescribedMessage(Form, *d, ComposeMessage(*d, {}), Global_TimedOut).modal);
}

std::span<const TMessageDescriptor> LibraryMessageDescriptors() { return kLibraryMessages; }

}  // namespace cv7
