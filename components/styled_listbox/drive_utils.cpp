/*
 * Finds out which kind of bus a path's storage hangs on, and lists the mount points that lie on
 * USB. A path is resolved, matched to its mount in the mount table, and that mount's device number
 * is looked up in sysfs, where the link target shows the bus. The locations of both sources are
 * shared state behind a mutex and can be replaced as a whole.
 */
#include "components/styled_listbox/drive_utils.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <array>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/string_lists.h"

namespace cv7 {

namespace fs = std::filesystem;

namespace {

std::mutex g_sources_mutex;

TDriveSources& Sources() {
  static TDriveSources sources;
  return sources;
}

// Returns a copy, so the lock is held just for the copying and not while files are read. A call
// that already has its copy is not affected by a later replacement.
TDriveSources CurrentSources() {
  std::lock_guard<std::mutex> lock(g_sources_mutex);
  return Sources();
}

// Mount points escape space, tab, newline and backslash as \ooo.
std::string DecodeMountField(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // "\040" becomes 0*64 + 4*8 + 0 = 32, a space. A first digit of at most 3 keeps the value
    // within a byte (\377 is 255). A backslash without three such digits is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() &&
        field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
        field[i + 3] >= '0' && field[i + 3] <= '7') {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

bool ParseDeviceNumber(const std::string& text, unsigned& major_number, unsigned& minor_number) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  try {
    std::size_t used = 0;
    const unsigned long ma = std::stoul(text.substr(0, colon), &used);
    // stoul stops at the first character that is no digit, so the used count must cover the whole
    // part: "8:17" gives 8 and 17, while "8:1x" is refused. The outputs are written after both
    // parts have passed.
    if (used != colon) return false;
    const unsigned long mi = std::stoul(text.substr(colon + 1), &used);
    if (used != text.size() - colon - 1) return false;
    major_number = static_cast<unsigned>(ma);
    minor_number = static_cast<unsigned>(mi);
    return true;
  } catch (const std::logic_error&) {
    // stoul's invalid_argument or out_of_range: a field that is not a device
    // number is an answer (false), not a failure to report.
    return false;
  }
}

// "/a/b" lies on mount point "/a" (or "/"), not on "/ab".
bool IsUnder(const std::string& path, const std::string& mount_point) {
  // The root needs its own case: the test below expects a slash right after the mount point, and
  // in "/a" the character after "/" is "a".
  if (mount_point == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, mount_point.size(), mount_point) != 0) return false;
  return path.size() == mount_point.size() || path[mount_point.size()] == '/';
}

std::string ResolvedPath(WideView path) {
  std::error_code ec;
  fs::path p = PathFromWide(path);
  p = fs::absolute(p, ec);
  if (ec) return {};
  // Follows symbolic links in the part of the path that exists, so that a path is matched to the
  // mount it really lies on. If that fails, the path is tidied as text alone.
  fs::path resolved = fs::weakly_canonical(p, ec);
  if (ec) resolved = p.lexically_normal();
  std::string out = resolved.string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

void SetDriveSourcesForTesting(const TDriveSources& sources) {
  std::lock_guard<std::mutex> lock(g_sources_mutex);
  Sources() = sources;
}

void ResetDriveSources() {
  std::lock_guard<std::mutex> lock(g_sources_mutex);
  Sources() = TDriveSources{};
}

std::vector<TMountEntry> ReadMountTable() {
  std::vector<TMountEntry> table;
  std::ifstream in(CurrentSources().mountinfo);
  // An unreadable table counts as empty. GetBusType then falls back on stat, and GetUsbDrives adds
  // nothing.
  if (!in) return table;
  std::string line;
  while (std::getline(in, line)) {
    // id parent MAJ:MIN root mount-point options [optional fields] - type source super-options
    // Split by hand: a string stream per line cost more than the rest of a
    // short run's start (the table is read several times while settings load).
    // The blanks are those of the classic locale, as a stream's >> takes them.
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < line.size();) {
      if (blank(line[at])) {
        ++at;
        continue;
      }
      std::size_t end = at;
      while (end < line.size() && !blank(line[end])) ++end;
      parts.emplace_back(line, at, end - at);
      at = end;
    }
    if (parts.size() < 7) continue;
    // Parts 0 to 5 are fixed and the number of optional fields varies, so the separator is
    // searched from part 6 on. A line with no type after it is skipped.
    std::size_t dash = 6;
    while (dash < parts.size() && parts[dash] != "-") ++dash;
    if (dash + 1 >= parts.size()) continue;
    TMountEntry entry;
    if (!ParseDeviceNumber(parts[2], entry.major, entry.minor)) continue;
    entry.mount_point = Utf8ToUtf16(DecodeMountField(parts[4]));
    entry.fs_type = Utf8ToUtf16(parts[dash + 1]);
    table.push_back(std::move(entry));
  }
  return table;
}

bool FindMountOf(WideView path, TMountEntry& entry) {
  const std::string resolved = ResolvedPath(path);
  if (resolved.empty()) return false;
  bool found = false;
  std::size_t best = 0;
  for (const TMountEntry& candidate : ReadMountTable()) {
    const std::string point = Utf16ToUtf8(candidate.mount_point);
    if (!IsUnder(resolved, point)) continue;
    // The longest matching mount point wins: for "/media/x", "/media" beats "/". At equal length
    // the later line wins, since a later mount on the same point covers the earlier one.
    if (!found || point.size() >= best) {
      entry = candidate;
      best = point.size();
      found = true;
    }
  }
  return found;
}

bool IsNetworkFileSystem(WideView fs_type) {
  static constexpr std::array<std::u16string_view, 11> kNetwork = {
      u"nfs", u"nfs4", u"cifs", u"smb3", u"smbfs", u"sshfs", u"fuse.sshfs", u"9p", u"afs", u"ceph", u"glusterfs"};
  // The match is exact, which is why related types such as nfs and nfs4 are listed separately.
  for (WideView name : kNetwork)
    if (fs_type == name) return true;
  return false;
}

Byte BusTypeOfBlockDevice(unsigned major_number, unsigned minor_number) {
  const fs::path node = CurrentSources().sysfs / "dev" / "block" /
                        (std::to_string(major_number) + ":" + std::to_string(minor_number));
  std::error_code ec;
  // The link names the device's place in the device tree, controllers first:
  // ../../devices/pci0000:00/0000:00:14.0/usb2/2-1/.../block/sdb/sdb1
  const fs::path target = fs::read_symlink(node, ec);
  // File systems without a block device, such as tmpfs with its major number 0, have no link here
  // and end as unknown.
  if (ec) return kBusTypeUnknown;
  // The added slashes let each pattern match from the start of a path segment, even the first:
  // "/usb" finds "usb2" and "/ata" finds "ata1".
  const std::string where = "/" + target.generic_string() + "/";
  if (where.find("/usb") != std::string::npos) return kBusTypeUsb;
  if (where.find("/nvme") != std::string::npos) return kBusTypeNvme;
  if (where.find("/mmc") != std::string::npos) return kBusTypeMmc;
  if (where.find("/virtio") != std::string::npos) return kBusTypeVirtio;
  if (where.find("/ata") != std::string::npos) return kBusTypeSata;
  if (where.find("/devices/virtual/") != std::string::npos) return kBusTypeUnknown;
  // A device that matched none of the names and is not virtual is reported as SCSI.
  return kBusTypeScsi;
}

Byte GetBusType(WideView drive) {
  if (drive.empty()) return kBusTypeUnknown;
  TMountEntry entry;
  if (FindMountOf(drive, entry)) {
    if (IsNetworkFileSystem(entry.fs_type)) return kBusTypeUnknown;
    return BusTypeOfBlockDevice(entry.major, entry.minor);
  }
  // Reached when no mount matches the path. The device number then comes from the file itself, so
  // the path must exist; otherwise the answer is unknown.
  struct stat st {};
  if (::stat(Utf16ToUtf8(drive).c_str(), &st) != 0) return kBusTypeUnknown;
  return BusTypeOfBlockDevice(major(st.st_dev), minor(st.st_dev));
}

void GetUsbDrives(TMyStreamableStringlist& list) {
  // Adds to the list in table order without clearing it. A stick with two mounted partitions gives
  // two entries, and one that is not mounted gives none.
  for (const TMountEntry& entry : ReadMountTable()) {
    if (IsNetworkFileSystem(entry.fs_type)) continue;
    if (BusTypeOfBlockDevice(entry.major, entry.minor) == kBusTypeUsb) list.Add(entry.mount_point);
  }
}

}  // namespace cv7
