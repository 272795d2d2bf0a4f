// The package's in-memory ini file: the platform's ini file with a backup
// copy beside the file.
#pragma once

#include <filesystem>

#include "platform/ini_file.h"

namespace cv7 {

class TMyMemIniFile : public TMemIniFile {
 public:
  using TMemIniFile::TMemIniFile;

  // The name of the backup copy: the file name with its extension replaced
  // by ".bak" ("settings.ini" -> "settings.bak").
  std::filesystem::path BackupFileName() const;
  // Copies the file as it is on disk (not the content in memory) to
  // BackupFileName(), replacing an older backup safely. False when the file
  // does not exist or the copy failed.
  bool SaveABackup() const;
};

}  // namespace cv7
