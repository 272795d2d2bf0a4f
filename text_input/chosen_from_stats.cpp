/*
 * Turns statistics rows into chosen-file records and feeds them to a set in list order, each with
 * the folder path its own record carries.
 */
#include "text_input/chosen_from_stats.h"

#include <memory>

#include "list_foundation/stats_unit.h"

namespace cv7 {

TChosenFileDetailsFullRec DataAsChosenFileRec(const TStatsEntry& entry) {
  TChosenFileDetailsFullRec rec;
  rec.folder_number = -1;
  rec.size_bytes = entry.fdata.text_size;
  rec.wanted = fw_ok;
  rec.julian_date = entry.fdata.julian_date;
  rec.jump_to_list = std::make_shared<TCVLongintList>();
  rec.short_filename = entry.fdata.file_name;
  rec.folder_path = entry.FolderName();
  return rec;
}

bool BuildCVFileDetails(const TCVStatsList& stats, TSharedChosenFilesClass& list) {
  for (std::int32_t i = 0; i < stats.Count(); ++i) {
    const TChosenFileDetailsFullRec rec = DataAsChosenFileRec(*stats.Entry(i));
    // Rows added before the refused one stay in the set; nothing is undone.
    if (!list.AddIfNotInAlready(rec, rec.folder_path)) return false;
  }
  return true;
}

}  // namespace cv7
