// Drives and the bus they sit on.
//
// A "drive" here is a mounted file system, named by its mount point (or by
// any path on it). Its bus type is worked out from the block device behind
// the mount: the device's node in sysfs (/sys/dev/block/MAJ:MIN, a symbolic
// link into the device tree) says which controller it hangs from. A device
// under a USB node is on the USB bus (bus type 7). Devices are never opened.
//
// Nothing is remembered between calls: every answer is read afresh from the
// mount table (/proc/self/mountinfo) and sysfs. Tests point both at fake
// trees with SetDriveSourcesForTesting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

class TMyStreamableStringlist;

// Bus-type codes. 0: the drive could not be resolved to a local block
// device (missing path, network or virtual file system, no sysfs node).
inline constexpr Byte kBusTypeUnknown = 0;
inline constexpr Byte kBusTypeScsi = 1;
inline constexpr Byte kBusTypeUsb = 7;
inline constexpr Byte kBusTypeSata = 11;
inline constexpr Byte kBusTypeMmc = 13;
inline constexpr Byte kBusTypeVirtio = 14;
inline constexpr Byte kBusTypeNvme = 17;

// One line of the mount table.
struct TMountEntry {
  unsigned major = 0;
  unsigned minor = 0;
  WideString mount_point;  // octal escapes (\040 ...) decoded
  WideString fs_type;      // "ext4", "nfs4", "fuse.sshfs" ...
};

// Where the mount table and sysfs are read from.
struct TDriveSources {
  std::filesystem::path mountinfo = "/proc/self/mountinfo";
  std::filesystem::path sysfs = "/sys";
};
// Replaces the sources (tests); ResetDriveSources goes back to the system's.
void SetDriveSourcesForTesting(const TDriveSources& sources);
void ResetDriveSources();

// The mount table, in file order; empty when it cannot be read.
std::vector<TMountEntry> ReadMountTable();
// The mount that holds path: the longest mount point that is path or one of
// its parent folders (the last such line when a point is mounted over).
// The path is made absolute and resolved as far as it exists. False when
// the table has no match.
bool FindMountOf(WideView path, TMountEntry& entry);
// nfs, nfs4, cifs, smb3, smbfs, sshfs, fuse.sshfs, 9p, afs, ceph, glusterfs.
bool IsNetworkFileSystem(WideView fs_type);
// The bus type of the block device MAJ:MIN from its sysfs link.
Byte BusTypeOfBlockDevice(unsigned major, unsigned minor);

// The bus type of the drive holding `drive` (a mount point or any path on
// it). A drive on a network file system answers 0. Without a mount-table
// match the device number of the path itself is used.
Byte GetBusType(WideView drive);

// Appends the mount point of every mounted file system on a USB device; the
// list is not cleared first. Drives that cannot be resolved are skipped.
void GetUsbDrives(TMyStreamableStringlist& list);

}  // namespace cv7
