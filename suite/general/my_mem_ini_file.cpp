/*
 * Backs up an ini file by copying its raw bytes from disk to a neighbouring ".bak" file.
 */
#include "suite/general/my_mem_ini_file.h"

#include <vector>

#include "platform/safe_file.h"

namespace cv7 {

std::filesystem::path TMyMemIniFile::BackupFileName() const {
  std::filesystem::path backup = FileName();
  if (backup.empty()) return backup;
  backup.replace_extension(".bak");
  return backup;
}

bool TMyMemIniFile::SaveABackup() const {
  if (FileName().empty() || !IsRegularFileNoFollow(FileName())) return false;
  std::vector<std::uint8_t> bytes;
  // A failed read returns here, before the older backup is touched.
  if (!ReadWholeFile(FileName(), bytes, kMaxFileBytes)) return false;
  return ReplaceFileContents(BackupFileName(), bytes);
}

}  // namespace cv7
