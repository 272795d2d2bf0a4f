/*
 * Picks the program's temporary and state folders and remembers each choice in a global slot with
 * a ready flag, so the environment is consulted until a choice succeeds and then left alone.
 * Candidates pass through EnsurePrivateFolder, which creates the folder and lets MakeFolderPrivate
 * decide on ownership and mode. The state folder falls back to a subfolder of the temporary one,
 * so its lookup can call into the other. One mutex guards both slots, and the test setters
 * overwrite or reset them under it.
 */
#include "platform/temp_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

namespace {

namespace fs = std::filesystem;

// Not recursive: a function holding it must not call PrivateTempFolder, which locks it again.
std::mutex g_mutex;
fs::path g_temp;
bool g_temp_ready = false;
fs::path g_state;
bool g_state_ready = false;

// Accepts an unset variable (null) and refuses relative paths, which would depend on the working
// directory.
bool IsUsableBase(const char* value) {
  if (value == nullptr || value[0] != '/') return false;
  struct stat st{};
  return ::stat(value, &st) == 0 && S_ISDIR(st.st_mode) && ::access(value, W_OK | X_OK) == 0;
}

// Makes folder (0700) unless it exists, then insists that it is private.
bool EnsurePrivateFolder(const fs::path& folder) {
  // EEXIST is no success by itself: the name may belong to a file, a link or another user's
  // folder, so the check below decides.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return MakeFolderPrivate(folder);
}

fs::path MakeFreshFolder(const fs::path& pattern_without_x) {
  std::string pattern = pattern_without_x.string() + "XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
  // copy.
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) return {};
  return fs::path(buf.data());
}

fs::path ChooseTempFolder() {
  const uid_t uid = ::geteuid();
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); IsUsableBase(runtime)) {
    struct stat st{};
    if (::stat(runtime, &st) == 0 && st.st_uid == uid) {
      const fs::path candidate = fs::path(runtime) / "cv7";
      if (EnsurePrivateFolder(candidate)) return candidate;
    }
  }
  const char* tmpdir = std::getenv("TMPDIR");
  const fs::path base = IsUsableBase(tmpdir) ? fs::path(tmpdir) : fs::path("/tmp");
  // For uid 1000 with no usable TMPDIR this gives /tmp/cv7-1000, and the fallback below becomes
  // /tmp/cv7-1000- plus six random characters.
  const std::string name = "cv7-" + std::to_string(uid);
  const fs::path candidate = base / name;
  if (EnsurePrivateFolder(candidate)) return candidate;
  // The usual name is taken by something we must not use: a fresh folder.
  fs::path fresh = MakeFreshFolder(base / (name + "-"));
  if (!fresh.empty() && MakeFolderPrivate(fresh)) return fresh;
  throw EFOpenError("Cannot create a private temporary folder in \"" + base.string() + "\"");
}

fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr &&
                                                  pw->pw_dir[0] == '/')
    return pw->pw_dir;
  return {};
}

// Points a folder slot at folder, made when missing and closed to others; an
// empty path makes the slot choose again on its next use. Called under
// g_mutex.
void SetSlotForTesting(const fs::path& folder, fs::path& slot, bool& ready) {
  if (folder.empty()) {
    ready = false;
    return;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  MakeFolderPrivate(folder);
  slot = folder;
  ready = true;
}

}  // namespace

bool MakeFolderPrivate(const fs::path& folder) {
  // Checking and changing the mode through one descriptor keeps both on the same folder, even if
  // the path is renamed or replaced meanwhile. O_NOFOLLOW makes the open fail when the last path
  // component is a link.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  // A folder at 0755 is changed to 0700; one already at 0700 is left untouched.
  if (ok && (st.st_mode & 0777) != 0700) ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok;
}

const fs::path& PrivateTempFolder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_temp_ready) {
    // If this throws, the flag stays false and the next call tries again.
    g_temp = ChooseTempFolder();
    g_temp_ready = true;
  }
  return g_temp;
}

void SetPrivateTempFolderForTesting(const fs::path& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SetSlotForTesting(folder, g_temp, g_temp_ready);
}

fs::path MakePrivateTempSubfolder(const std::string& prefix) {
  std::string clean = prefix;
  // Keeps the prefix a single path component: "a/b" becomes "a_b". An embedded null would end the
  // pattern before its X characters.
  for (char& c : clean)
    if (c == '/' || c == '\0') c = '_';
  const fs::path base = PrivateTempFolder();
  fs::path fresh = MakeFreshFolder(base / clean);
  if (fresh.empty())
    throw EFOpenError("Cannot create a temporary folder in \"" + base.string() + "\"");
  return fresh;  // mkdtemp makes it 0700
}

const fs::path& PrivateStateFolder() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state_ready) return g_state;
    fs::path base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
      base = state;
    else if (const fs::path home = HomeFolder(); !home.empty())
      base = home / ".local" / "state";
    if (!base.empty()) {
      std::error_code ec;
      // An error here is not checked because the mkdir in EnsurePrivateFolder then fails too,
      // which leads to the fallback.
      fs::create_directories(base, ec);
      const fs::path candidate = base / "cv7";
      if (EnsurePrivateFolder(candidate)) {
        g_state = candidate;
        g_state_ready = true;
        return g_state;
      }
    }
  }
  // The block above has released the mutex by now, since PrivateTempFolder takes it itself and
  // would otherwise deadlock.
  const fs::path fallback = PrivateTempFolder() / "state";
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!EnsurePrivateFolder(fallback))
    throw EFOpenError("Cannot create a private state folder \"" + fallback.string() + "\"");
  g_state = fallback;
  g_state_ready = true;
  return g_state;
}

void SetPrivateStateFolderForTesting(const fs::path& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SetSlotForTesting(folder, g_state, g_state_ready);
}

}  // namespace cv7
