// Saving the concordance for the C interface (SaveConcordance): the
// concordance holder's list file (".cnc" added to a name without
// extension, written through a temporary file and a rename), or its lines
// as text under the name with ".txt" as its extension, and the saved name
// in the result record.
#pragma once

#include "api/api_state.h"
#include "platform/base_types.h"

namespace cv7 {

class T_WholeConcordHolder;

// False without a holder or a name, when the file written would be one of
// the chosen texts (logged), or when the save failed; field then stays as
// it was.
bool SaveConcordanceNow(T_WholeConcordHolder* holder, WideView file_name, bool as_text, TAPIFileNameField& field);

}  // namespace cv7
