// The analysis library's own message dialogs: thin functions around the
// centred message dialog, each with its text, buttons, help context and
// result described once in a TMessageDescriptor. They show centred on the
// given form (0: none) with Global_HelpProc as help handler and
// Global_TimedOut as the timed-out flag.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/base_types.h"
#include "suite/general/resource_strings.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"

namespace cv7 {

// Help context of InvalidFileForTool: 3490 for the word list (tool 0), 3240
// for the concordance (1), 3520 for key words (2), 3340 for any other tool.
std::int32_t InvalidFileHelpContext(Byte tool);

// Recommends x under the caption; OK, Cancel and Help (OK the default); closes
// itself after 10 seconds; offers the never-show box. Answers the modal
// result (OK without showing when the message's marker exists).
std::int32_t RecommendX(HWND Form, WideView caption, WideView x, std::int32_t help_context);
// Error asking to check the settings; true when closed with OK.
bool PleaseCheckSettings(HWND Form);
// Entries not in x of y texts (percent) will be ignored; closes itself after
// 10 seconds; never-show box; true when closed with OK.
bool WillIgnoreEntriesNotInXYPercentOfTexts(HWND Form, std::int32_t x, std::int32_t y,
                                            Single percent);
// Warning that fewer than n per cent of the key words matched.
void KeyWordsFoundLessThanNPercentMatches(HWND Form, std::int32_t n);
// Error that the file is not valid for the tool; always true.
bool InvalidFileForTool(HWND Form, WideView file_name, Byte tool);
// Information that lemmas were found with lemma processing off; true on OK.
bool NotLemmaProcessingButLemmasFound(HWND Form);

// The six rows, in the order above.
std::span<const TMessageDescriptor> LibraryMessageDescriptors();

}  // namespace cv7
