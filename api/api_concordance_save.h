// Saving the concordance for the C interface (SaveConcordance): a list file
// of the concordance holder (".cnc" added to a name without extension), or
// its lines as text under the name with ".txt" as its extension, and the
// saved name in the result record.
//
// The concordance file is not written by this library yet: until the
// concordance holder can save itself, every save answers false, writes
// nothing, leaves the saved name as it was and logs the reason
// "saving concordances is not available". Once it can, SaveConcordanceNow
// hands the save to SaveHolderNow (api_state.h) as the word-list and
// key-word saves do.
#pragma once

#include "api/api_state.h"
#include "platform/base_types.h"

namespace cv7 {

class T_WholeConcordHolder;

// The reason a save is refused while concordances cannot be saved.
inline constexpr char kConcordanceSaveUnavailable[] = "saving concordances is not available";

// False without a holder or a name, or when the save failed; field then
// stays as it was. See the file comment.
bool SaveConcordanceNow(T_WholeConcordHolder* holder, WideView file_name, bool as_text, TAPIFileNameField& field);

}  // namespace cv7
