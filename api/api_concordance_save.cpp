#include "api/api_concordance_save.h"

#include <string>

#include "suite/general/logging_utilities.h"

namespace cv7 {

bool SaveConcordanceNow(T_WholeConcordHolder* holder, WideView file_name, bool as_text, TAPIFileNameField& field) {
  (void)as_text;
  (void)field;
  if (!holder || file_name.empty()) return false;
  AddToLogFile(std::string("SaveConcordance: ") + kConcordanceSaveUnavailable, true);
  return false;
}

}  // namespace cv7
