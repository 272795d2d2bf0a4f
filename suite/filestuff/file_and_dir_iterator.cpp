#include "suite/filestuff/file_and_dir_iterator.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

std::u32string CodePoints(WideView text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out.push_back(CombineSurrogates(c, text[i + 1]));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool Glob(std::u32string_view mask, std::u32string_view name) {
  std::size_t m = 0;
  std::size_t n = 0;
  std::size_t star = std::u32string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == U'*') {
      star = m++;
      resume = n;
    } else if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
      ++m;
      ++n;
    } else if (star != std::u32string_view::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  return m == mask.size();
}

struct Entry {
  std::string name;  // native bytes, valid UTF-8
  bool is_folder = false;
};

void LogSkip(const fs::path& what, const std::string& why) {
  AddToLogFile("Skipped " + what.string() + ": " + why);
}

// The identity of a real folder, to walk each folder once.
bool FolderId(const fs::path& folder, bool follow, std::pair<dev_t, ino_t>& id) {
  struct stat st {};
  const char* name = folder.empty() ? "." : folder.c_str();
  if ((follow ? ::stat(name, &st) : ::lstat(name, &st)) != 0 || !S_ISDIR(st.st_mode)) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

}  // namespace

bool MatchesFileMask(WideView mask, WideView name) {
  if (mask.empty()) return true;
  std::u32string m = CodePoints(mask);
  std::u32string n = CodePoints(name);
  if (Glob(m, n)) return true;
  if (m.size() >= 2 && m.ends_with(U".*"))
    return Glob(std::u32string_view(m).substr(0, m.size() - 2), n);
  return false;
}

void TFileAndDirIterator::IterateFindingFiles() {
  folders_.clear();
  skipped_.clear();
  std::set<std::pair<dev_t, ino_t>> walked;
  // Folders still to walk; the top is walked next, so subfolders are pushed
  // in reverse order.
  std::vector<fs::path> pending{start_folder_};
  bool first = true;
  while (!pending.empty()) {
    fs::path folder = std::move(pending.back());
    pending.pop_back();
    // The start folder is the caller's choice and may itself be a link;
    // below it, links were already left out.
    std::pair<dev_t, ino_t> id{};
    if (!FolderId(folder, first, id)) {
      skipped_.push_back(folder);
      LogSkip(folder, "not a folder");
      first = false;
      continue;
    }
    first = false;
    if (!walked.insert(id).second) continue;

    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) {
      skipped_.push_back(folder);
      LogSkip(folder, ec.message());
      continue;
    }
    std::vector<Entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      fs::path name = it->path().filename();
      const std::string& bytes = name.native();
      if (!IsValidUtf8(bytes)) {
        LogSkip(folder / name, "the name is not valid UTF-8");
        continue;
      }
      std::error_code kind_ec;
      fs::file_status own = it->symlink_status(kind_ec);
      if (kind_ec) continue;
      if (fs::is_directory(own)) {
        if (recurse_) entries.push_back({bytes, true});
      } else if (fs::is_regular_file(own)) {
        entries.push_back({bytes, false});
      } else if (fs::is_symlink(own) && fs::is_regular_file(it->status(kind_ec)) && !kind_ec) {
        entries.push_back({bytes, false});
      }
    }
    if (ec) LogSkip(folder, "listing stopped early: " + ec.message());

    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    TFoundFolder found{folder, {}};
    std::vector<fs::path> subfolders;
    for (const Entry& e : entries) {
      if (e.is_folder) {
        subfolders.push_back(folder / e.name);
      } else if (MatchesFileMask(file_mask_, Utf8ToUtf16(e.name))) {
        found.files.emplace_back(e.name);
      }
    }
    if (!found.files.empty() || include_empty_folders_) folders_.push_back(std::move(found));
    pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
  }
}

std::size_t TFileAndDirIterator::FileCount() const {
  std::size_t count = 0;
  for (const TFoundFolder& f : folders_) count += f.files.size();
  return count;
}

std::vector<std::filesystem::path> TFileAndDirIterator::FullNames() const {
  std::vector<fs::path> names;
  names.reserve(FileCount());
  ForEachFile([&](const fs::path& full) { names.push_back(full); });
  return names;
}

void TFileAndDirIterator::ForEachFile(
    const std::function<void(const std::filesystem::path& full_name)>& action) const {
  for (const TFoundFolder& f : folders_) {
    for (const fs::path& name : f.files) action(f.folder / name);
  }
}

}  // namespace cv7
