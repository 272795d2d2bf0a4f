// The general settings file as the example caller sees it: where the
// library looks for it, the few values the example shows, and a private
// settings folder the library can be pointed at for one run.
//
// The example talks to the library only through cv7_api.h, which has no
// call that names a settings folder. The library finds its settings folder
// through the user's documents folder (XDG_DOCUMENTS_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs); a private folder is given to it by
// pointing XDG_CONFIG_HOME, for this process only, at a user-dirs.dirs that
// names a private documents folder. The user's own files are never written.
#pragma once

#include <string>
#include <vector>

namespace cv7tools {

// The settings file the library reads when nothing is changed:
// cv7controller.ini in the folder named by <documents>/corvan7/
// settings_folder.txt ([Settings] folder=..., "self" being this program's
// folder), else in <documents>/corvan7. Empty when no home folder is
// known. The file need not exist.
std::string LibrarySettingsFile();

// The text of an ini file, read as the library reads one: UTF-16 with a
// byte-order mark, UTF-8, else Windows code page 1252; "[Section]" headers
// and "key=value" lines, names compared without regard to ASCII case, the
// first value of a key winning, a section met twice continuing the first.
class SettingsText {
 public:
  // The file's text as UTF-8 (a missing file: empty text, true). False,
  // with the reason, when the file exists but cannot be read.
  bool Load(const std::string& file, std::string& why);
  // The value of the key, trimmed; false when the key is not there.
  bool Value(const std::string& section, const std::string& key, std::string& value) const;
  // A whole number, a decimal number or a truth value (0 false, any other
  // number true); the default when the key is missing or not one.
  long Integer(const std::string& section, const std::string& key, long fallback) const;
  double Number(const std::string& section, const std::string& key, double fallback) const;
  bool Flag(const std::string& section, const std::string& key, bool fallback) const;

  const std::string& Utf8() const { return text_; }
  void SetUtf8(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;
};

// A folder of the system's temporary area (0700) that holds a settings
// folder for the library, and is removed with everything in it when the
// object goes.
class PrivateSettings {
 public:
  PrivateSettings() = default;
  PrivateSettings(const PrivateSettings&) = delete;
  PrivateSettings& operator=(const PrivateSettings&) = delete;
  ~PrivateSettings();

  // Writes settings as cv7controller.ini into the private settings folder,
  // "%userfolder%" in it replaced by user_folder (the folder the text came
  // from, so that the names in it keep meaning what they meant there). With
  // log_here, [GENERAL] logging is switched on with a log in the private
  // folder; otherwise, when the text switches logging on without naming a
  // log, the log is named where the library would have put it, in
  // user_folder. The other files the library reads from its settings
  // folder (html_entities.txt, "<list> customised.dat") are copied from
  // user_folder. Then points this process's XDG_CONFIG_HOME at it: call
  // before the library reads its settings. False, with the reason, when a
  // file cannot be written.
  bool Make(const SettingsText& settings, const std::string& user_folder, bool log_here, std::string& why);
  // The log in the private folder (with log_here), else empty.
  const std::string& LogFile() const { return log_; }

 private:
  std::string root_;
  std::string log_;
};

}  // namespace cv7tools
