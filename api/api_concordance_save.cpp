#include "api/api_concordance_save.h"

#include "concordance/concord_holder.h"
#include "platform/wide_path.h"

namespace cv7 {

bool SaveConcordanceNow(T_WholeConcordHolder* holder, WideView file_name, bool as_text, TAPIFileNameField& field) {
  if (!holder || file_name.empty()) return false;
  const TChosenTextGuard guard("SaveConcordance");
  if (as_text) return SaveHolderNow(holder, file_name, true, field, guard);
  if (guard.Refused(HolderSaveTarget(*holder, file_name, false)) || !SaveFolderReady(file_name) ||
      !holder->SaveConcordanceFile(file_name))
    return false;
  // The name as the file system has it: a lone surrogate was written as
  // U+FFFD.
  StoreFileName(field, WideFromPath(PathFromWide(holder->SavedFilename)));
  return true;
}

}  // namespace cv7
