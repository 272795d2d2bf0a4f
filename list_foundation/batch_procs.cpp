#include "list_foundation/batch_procs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>

#include "list_foundation/corvan_minimal_progress.h"
#include "platform/file_names.h"
#include "platform/safe_file.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"

namespace cv7 {

TBatchProceduresRec BatchProcs;

namespace {

namespace fs = std::filesystem;

std::unique_ptr<TDummy> g_dummy;

// Made when the library loads, released when it unloads.
struct BatchProcsUnit {
  BatchProcsUnit() {
    g_dummy = std::make_unique<TDummy>();
    BindBatchDummyHandlers(BatchProcs);
  }
  ~BatchProcsUnit() {
    BatchProcs = TBatchProceduresRec{};
    g_dummy.reset();
  }
} g_batch_procs_unit;

void Log(WideView text) {
  if (keeping_log) AddToLogFile(text);
}

bool IsNamePartUsable(WideView name) {
  return !name.empty() && name != u"." && name != u".." && name.find(u'\0') == WideView::npos;
}

WideString ReplacedPercentS(WideView text, WideView with) {
  WideString out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u's') {
      out += with;
      i += 2;
    } else {
      out += text[i++];
    }
  }
  return out;
}

bool NothingExistsAt(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(p, ec);
  return st.type() == fs::file_type::not_found;
}

// Removes a folder tree this unit made for its own work.
struct ScopedFolder {
  fs::path path;
  ~ScopedFolder() {
    if (!path.empty()) {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  }
};

// Puts file (a regular file) into the staging folder under name: a hard
// link when possible, otherwise a copy.
bool Staged(const fs::path& file, const fs::path& staged) {
  std::error_code ec;
  fs::remove(staged, ec);
  ec.clear();
  fs::create_hard_link(file, staged, ec);
  if (!ec) return true;
  ec.clear();
  return fs::copy_file(file, staged, fs::copy_options::overwrite_existing, ec) && !ec;
}

// Copies an entry into a new file a piece at a time, inflating it as it is
// written: memory stays a piece whatever the entry's size.
bool WroteEntry(const fs::path& zip, std::int64_t index, const fs::path& path) {
  TZipEntryReader entry(zip, index);
  if (!entry.Ok()) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  std::vector<std::uint8_t> piece(64 * 1024);
  bool ok = true;
  for (std::int64_t n; ok && (n = entry.Read(piece.data(), static_cast<std::int64_t>(piece.size()))) != 0;)
    ok = n > 0 && WriteAll(fd, {piece.data(), static_cast<std::size_t>(n)});
  if (::close(fd) != 0) ok = false;
  return ok;
}

// Writes every entry of an existing archive into the staging folder, so
// that the rewritten archive keeps them. Only plain files with safe names
// can be carried over; anything else makes the step fail (the archive is
// then left as it was).
bool StagedExistingEntries(const fs::path& zip, const fs::path& staging) {
  for (const TZipEntryInfo& e : ZipEntries(zip)) {
    if (e.is_directory || !IsSafeZipEntryName(e.name)) return false;
    const fs::path target = staging / PathFromWide(e.name);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return false;
    // An entry larger than the process's cap on entries makes the step fail.
    if (!WroteEntry(zip, e.index, target)) return false;
  }
  return true;
}

// Sets the comment of a freshly written archive that has none: the comment
// length field at the end of the end-of-central-directory record, then the
// comment bytes behind it.
bool SetArchiveComment(const fs::path& zip, std::string_view comment) {
  if (comment.size() > 0xFFFF) return false;
  const int fd = ::open(zip.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool ok = false;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 22) {
    std::uint8_t end[22];
    const off_t at = st.st_size - 22;
    if (::pread(fd, end, sizeof end, at) == static_cast<ssize_t>(sizeof end) && end[0] == 'P' &&
        end[1] == 'K' && end[2] == 5 && end[3] == 6 && end[20] == 0 && end[21] == 0) {
      const std::uint8_t len[2] = {static_cast<std::uint8_t>(comment.size() & 0xFF),
                                   static_cast<std::uint8_t>(comment.size() >> 8)};
      ok = WriteAllAt(fd, {reinterpret_cast<const std::uint8_t*>(comment.data()), comment.size()}, st.st_size) &&
           WriteAllAt(fd, len, at + 20);
    }
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

// The regular files of folder (not below it) whose names end with ext,
// sorted, leaving out skip.
std::vector<fs::path> MatchingFiles(const fs::path& folder, const std::string& ext, const fs::path& skip) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    if (p.filename() == skip.filename() && p.parent_path() == skip.parent_path()) continue;
    if (!IsRegularFileNoFollow(p)) continue;
    if (!p.filename().string().ends_with(ext)) continue;
    out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// One archive: BatchRootFolder/ZipShortFilename gets every file of base
// matching "*" + exts (the archive is made, or extended when it exists).
// With move, the files are deleted once the archive is safely in place.
// The caller has told OnZippingASection and yielded.
bool ArchiveStep(IBatchResultsHolder& holder, const fs::path& base, WideView exts, bool move) {
  TBatchProceduresRec& B = BatchProcs;

  const fs::path root = PathFromWide(B.BatchRootFolder);
  const fs::path target = root / PathFromWide(B.ZipShortFilename);
  const WideString target_name = WideFromPath(target);

  // An existing archive is extended; anything else of that name is left
  // alone and the step fails.
  std::int64_t old_count = 0;
  if (!NothingExistsAt(target)) {
    if (!IsRegularFileNoFollow(target) || (old_count = ZipEntryCount(target)) < 0) {
      Log(u"batch zip: not a zip archive, left unchanged: " + target_name);
      return false;
    }
  }

  const std::vector<fs::path> files = MatchingFiles(base, Utf16ToUtf8(exts), target);

  ScopedFolder staging;
  try {
    staging.path = MakePrivateTempSubfolder("batch-zip-");
  } catch (...) {
    LogCaughtFailure("batch zip: no private work folder");
    return false;
  }
  if (old_count > 0 && !StagedExistingEntries(target, staging.path)) {
    Log(u"batch zip: the existing archive cannot be extended: " + target_name);
    return false;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const WideString name = WideFromPath(files[i]);
    if (B.OnAddingToZip) B.OnAddingToZip(name);
    if (!Staged(files[i], staging.path / files[i].filename())) {
      Log(u"batch zip: cannot read " + name);
      return false;
    }
    if (B.OnZipProgress) {
      bool cancel = false;
      B.OnZipProgress(name, 100.0 * static_cast<double>(i + 1) / static_cast<double>(files.size()), cancel);
      if (cancel) return false;
    }
  }

  // Written beside the target and renamed over it only when complete.
  const std::string comment =
      std::string(kBatchArchiveComment) + Utf16ToUtf8(DefaultExtFromListType(holder.HolderListType()));
  switch (ReplaceFileFromNamedFile(target, [&](const fs::path& written) {
    return ZipFolder(staging.path, written) && SetArchiveComment(written, comment);
  })) {
    case TNamedFileReplacement::Replaced:
      break;
    case TNamedFileReplacement::NoWorkFolder:
      Log(u"batch zip: cannot write in " + B.BatchRootFolder);
      return false;
    case TNamedFileReplacement::WriteFailed:
      Log(u"batch zip: writing failed: " + target_name);
      return false;
    case TNamedFileReplacement::NotPutInPlace:
      Log(u"batch zip: cannot put the archive in place: " + target_name);
      return false;
  }

  const std::int64_t new_count = ZipEntryCount(target);
  holder.SetZipsAdded(holder.ZipsAdded() +
                     static_cast<std::int32_t>(std::max<std::int64_t>(0, new_count - old_count)));
  holder.SetLastBatchZipFullname(target_name);

  if (move) {
    for (const fs::path& f : files) {
      MyYieldProcess();
      std::error_code rec;
      if (!fs::remove(f, rec) || rec) Yikes();
    }
  }
  return true;
}

void DeleteEach(const std::vector<WideString>& names, bool only_existing) {
  for (const WideString& name : names) {
    MyYieldProcess();
    const fs::path p = PathFromWide(name);
    if (only_existing && NothingExistsAt(p)) continue;
    std::error_code ec;
    if (!fs::remove(p, ec) || ec) Yikes();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Record and load-time handlers
// ---------------------------------------------------------------------------

void TBatchProceduresRec::ResetRun() {
  ExtraFoldersUsed = 0;
  BatchTempFileNames.clear();
  BatchTempNameParts.clear();
  UseExtraFolders = false;
}

TDummy* BatchDummy() { return g_dummy.get(); }

void BindBatchDummyHandlers(TBatchProceduresRec& rec) {
  rec.OnBatchFileNameAndMaxN = [](WideView a, WideView b, std::int32_t n) {
    if (TDummy* d = BatchDummy()) d->Fred(a, b, n);
  };
  rec.OnProgressing = [](std::int32_t n) {
    if (TDummy* d = BatchDummy()) d->Jim(n);
  };
  rec.OnZippingASection = [](std::int32_t upto, std::int32_t end_of_section, bool last) {
    if (TDummy* d = BatchDummy()) d->Wally(upto, end_of_section, last);
  };
  rec.OnAddingToZip = nullptr;
  rec.OnZipProgress = nullptr;
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

WideString BatchSubfolderName(std::int32_t k) {
  return WideFromAscii(std::to_string(k)) + WideString(kBatchSubfolderSuffix);
}

WideString BatchSectionText(std::int32_t k) {
  WideString text(1, u'/');
  text += BatchSubfolderName(k);
  text += u'/';
  return text;
}

WideString StrippedOfChar(WideView s, char16_t c) {
  WideString out;
  for (char16_t ch : s)
    if (ch != c) out += ch;
  return out;
}

WideString BatchNamePart(WideView name) { return WideString(NamePart(name)); }

WideString EnsureFileHasExtension(WideView name, WideView ext) {
  WideString out(name);
  if (BatchNamePart(name).find(u'.') == WideString::npos) out += ext;
  return out;
}

WideString BatchArchiveShortName(WideView Suggested, WideView TheseDataFileExts) {
  const WideString ext = StrippedOfChar(TheseDataFileExts, u'.');
  auto made = [&](WideView text) { return BatchNamePart(ReplacedPercentS(text, ext)); };
  WideString name = made(Suggested.empty() ? kBatchZipNameText : Suggested);
  if (!IsNamePartUsable(name)) name = made(kBatchZipNameText);
  if (!IsNamePartUsable(name)) name = u"batch";
  return EnsureFileHasExtension(name, u".zip");
}

WideString BatchSectionArchiveName(WideView base_name, std::int32_t k, std::int32_t NumberofFiles,
                                   bool UseExtraFolders) {
  WideString name(base_name);
  if (UseExtraFolders && NumberofFiles > kMaxFilesInOneBatchArchive) name += WideFromAscii(std::to_string(k));
  return name;
}

namespace {

// name, or the first "<stem>_<i><ext>" (i = 1, 2, ...) for which taken
// answers false.
template <typename Taken>
WideString FirstFreeName(WideView name, Taken taken) {
  if (!taken(name)) return WideString(name);
  const WideString part = BatchNamePart(name);
  const std::size_t dot = part.rfind(u'.');
  const std::size_t stem_len =
      name.size() - part.size() + (dot == WideString::npos || dot == 0 ? part.size() : dot);
  const WideString stem(name.substr(0, stem_len));
  const WideString ext(name.substr(stem_len));
  for (std::int64_t i = 1;; ++i) {
    WideString candidate = stem + u"_" + WideFromAscii(std::to_string(i)) + ext;
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace

WideString ForcedToBeNewFile(WideView name) {
  return FirstFreeName(name, [](WideView n) { return !NothingExistsAt(PathFromWide(n)); });
}

bool RemovedEmptyFolder(WideView folder) {
  if (folder.empty()) return false;
  const fs::path p = PathFromWide(folder);
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(p, ec)) || !fs::is_empty(p, ec) || ec) return false;
  return fs::remove(p, ec) && !ec;
}

// ---------------------------------------------------------------------------
// Saving and zipping
// ---------------------------------------------------------------------------

std::vector<WideString> CopySectionFiles(const std::vector<WideString>& names, WideView section_text,
                                         WideView target_folder) {
  std::vector<WideString> copied;
  const fs::path target = PathFromWide(target_folder);
  for (const WideString& name : names) {
    if (name.find(section_text) == WideString::npos) continue;
    MyYieldProcess();
    std::error_code ec;
    const fs::path source = PathFromWide(name);
    if (fs::copy_file(source, target / source.filename(), fs::copy_options::overwrite_existing, ec) && !ec)
      copied.push_back(name);
    else
      Yikes();
  }
  return copied;
}

bool BatchSaveToTempDir(IBatchResultsHolder& holder, WideView OriginalSourceFilename, std::int32_t n,
                        std::int32_t out_of) {
  TBatchProceduresRec& B = BatchProcs;
  if (B.BatchRootFolder.empty() || n < 0) return false;
  B.UseExtraFolders = out_of >= kBatchSectionSize && B.mode <= 1;

  fs::path folder = PathFromWide(B.BatchRootFolder);
  if (B.UseExtraFolders) folder /= PathFromWide(BatchSubfolderName(BatchSectionOf(n)));
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) return false;

  // The text's own name with the list type's extension; never a folder part.
  const WideView name_part = NamePart(OriginalSourceFilename);
  if (name_part.find(u'\0') != WideView::npos) return false;
  WideString part(WithoutExtension(name_part));
  part += DefaultExtFromListType(holder.HolderListType());
  // Section results meet in one archive, so their names must differ across
  // the whole run, not only within their own folder.
  const WideString name = FirstFreeName(WideFromPath(folder / PathFromWide(part)), [&](WideView n) {
    return !NothingExistsAt(PathFromWide(n)) ||
           (B.UseExtraFolders && B.BatchTempNameParts.count(BatchNamePart(n)) != 0);
  });

  if (!GuardedCall("batch save", false, [&] { return holder.SaveToFile(name, 0, 0, 0); })) return false;

  if (B.UseExtraFolders) {
    B.ExtraFoldersUsed = std::max(B.ExtraFoldersUsed, BatchSectionOf(n) + 1);
    B.BatchTempFileNames.push_back(name);
    B.BatchTempNameParts.insert(BatchNamePart(name));
  }
  holder.SetOneBatchFname(name);
  if (B.OnProgressing) B.OnProgressing(n);
  return true;
}

bool ZipAllAtOnce(IBatchResultsHolder& holder, WideView TheseDataFileExts, WideView SuggestedShortZipname,
                  std::int32_t NumberofFiles) {
  TBatchProceduresRec& B = BatchProcs;
  B.ZipShortFilename = BatchArchiveShortName(SuggestedShortZipname, TheseDataFileExts);
  if (B.OnZippingASection) B.OnZippingASection(holder.ZipsAdded() + 1, NumberofFiles, true);
  MyYieldProcess();
  return ArchiveStep(holder, PathFromWide(B.BatchRootFolder), TheseDataFileExts, true);
}

// Sections that go into the same archive are gathered first and the archive
// is written once for all of them: extending an archive means rewriting
// it, and doing that once per section would grow with the square of the
// run. Each section is still announced before its files are gathered, with
// the number its first entry will have.
bool ZipInSections(IBatchResultsHolder& holder, WideView TheseDataFileExts, WideView SuggestedShortZipname,
                   std::int32_t NumberofFiles) {
  TBatchProceduresRec& B = BatchProcs;
  ScopedFolder own_copy_folder;
  if (B.BatchRootCopyTo.empty()) {
    try {
      own_copy_folder.path = MakePrivateTempSubfolder("batch-copy-");
    } catch (...) {
      LogCaughtFailure("batch zip: no private work folder");
      return false;
    }
    B.BatchRootCopyTo = WideFromPath(own_copy_folder.path);
  } else {
    std::error_code ec;
    fs::create_directories(PathFromWide(B.BatchRootCopyTo), ec);
  }
  const fs::path copy_to = PathFromWide(B.BatchRootCopyTo);
  const WideString base_name = BatchArchiveShortName(SuggestedShortZipname, TheseDataFileExts);

  bool ok = true;
  const std::int32_t sections = B.ExtraFoldersUsed;
  std::vector<WideString> gathered;  // saved results copied for the archive being gathered
  for (std::int32_t k = 0; k < sections && ok; ++k) {
    MyYieldProcess();
    const WideString name = BatchSectionArchiveName(base_name, k, NumberofFiles, B.UseExtraFolders);
    B.ZipShortFilename = name;
    const bool last = k + 1 == sections;
    if (B.OnZippingASection)
      B.OnZippingASection(holder.ZipsAdded() + static_cast<std::int32_t>(gathered.size()) + 1, NumberofFiles, last);
    MyYieldProcess();
    const std::vector<WideString> copied =
        CopySectionFiles(B.BatchTempFileNames, BatchSectionText(k), B.BatchRootCopyTo);
    gathered.insert(gathered.end(), copied.begin(), copied.end());
    if (!last && BatchSectionArchiveName(base_name, k + 1, NumberofFiles, B.UseExtraFolders) == name) continue;

    ok = ArchiveStep(holder, copy_to, TheseDataFileExts, false);
    std::vector<WideString> copies;
    copies.reserve(gathered.size());
    for (const WideString& g : gathered) copies.push_back(WideFromPath(copy_to / PathFromWide(g).filename()));
    DeleteEach(copies, true);
    // The saved results go only once their archive is safely written.
    if (ok && B.Delete_Results_After_Zipping) DeleteEach(gathered, true);
    gathered.clear();
  }
  for (std::int32_t k = 0; k < sections; ++k)
    RemovedEmptyFolder(WideFromPath(PathFromWide(B.BatchRootFolder) / PathFromWide(BatchSubfolderName(k))));
  if (!own_copy_folder.path.empty()) B.BatchRootCopyTo.clear();
  return ok;
}

bool BatchZipFromTempDir(IBatchResultsHolder& holder, WideView TheseDataFileExts, WideView SuggestedShortZipname,
                         std::int32_t NumberofFiles) {
  TBatchProceduresRec& B = BatchProcs;
  if (TProgressClass* progress = ProgressObject()) progress->Hide();
  holder.SetZipsAdded(0);
  if (B.OnBatchFileNameAndMaxN) B.OnBatchFileNameAndMaxN(SuggestedShortZipname, kBatchZippingText, NumberofFiles);

  bool ok = false;
  if (!B.BatchRootFolder.empty()) {
    if (B.UseExtraFolders && B.ExtraFoldersUsed != 0)
      ok = ZipInSections(holder, TheseDataFileExts, SuggestedShortZipname, NumberofFiles);
    else
      ok = ZipAllAtOnce(holder, TheseDataFileExts, SuggestedShortZipname, NumberofFiles);
  }
  RemovedEmptyFolder(B.BatchRootCopyTo);
  B.ResetRun();
  return ok;
}

}  // namespace cv7
