// Chosen texts from a statistics list: each row of a per-text statistics
// list (folder, name, size, date) as a chosen-file record, so the texts a
// saved word list was made from can be chosen again.
#pragma once

#include "text_input/chosen_files.h"

namespace cv7 {

class TStatsEntry;
class TCVStatsList;

// The entry as a chosen-file record: its folder and name, its size, wanted
// (found and used), its date, an empty jump-to list; no folder number yet.
TChosenFileDetailsFullRec DataAsChosenFileRec(const TStatsEntry& entry);
// Adds every text of the list to a chosen-files set until one is refused;
// false then.
bool BuildCVFileDetails(const TCVStatsList& stats, TSharedChosenFilesClass& list);

}  // namespace cv7
