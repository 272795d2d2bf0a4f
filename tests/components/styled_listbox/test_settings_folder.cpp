/*
 * Checks how the settings folder is found: from the kind of drive the program runs on, through the
 * user's documents folder, to a small pointer file that names the folder. The fixture builds a
 * mount table and a sysfs tree in a test folder and points the drive code at them, so the results
 * do not depend on the real machine's disks. Environment variables and the program's own file name
 * are replaced as well. The bus type comes first because the later steps rest on it: a program on
 * a USB stick looks for the pointer file beside itself, another one among the documents.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "components/styled_listbox/drive_utils.h"
#include "components/styled_listbox/user_and_system_utils.h"
#include "platform/unicode.h"
#include "suite/general/string_lists.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Sysfs links a device number to a path through the hardware, and the bus shows in that path, here
// as usb2. The targets are not created in the test folder, so the answer has to come from the text
// of the link.
constexpr const char* kUsbLink =
    "../../devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1";
constexpr const char* kSataLink =
    "../../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1";
constexpr const char* kNvmeLink = "../../devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1/nvme0n1p2";

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Sets a variable for the life of the object, or removes it when the value is nullopt, and then
// restores the earlier state. A variable that was not set before is removed again, not left empty.
// The name is kept as a pointer, so it must outlive the object; the literals used here do.
class EnvVar {
 public:
  EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fake machine: a SATA root file system, a USB stick mounted at
// <root>/media/my stick (a blank in the name, escaped in the mount table)
// and an NFS share at <root>/net whose device number sysfs would wrongly
// call USB, to show that network mounts never count.
class SettingsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "sys/dev/block");
    fs::create_symlink(kSataLink, root_ / "sys/dev/block/8:1");
    fs::create_symlink(kUsbLink, root_ / "sys/dev/block/8:17");
    fs::create_symlink(kNvmeLink, root_ / "sys/dev/block/259:2");
    fs::create_symlink(kUsbLink, root_ / "sys/dev/block/0:50");
    const std::string r = root_.string();
    // The third field is the device number that leads to the sysfs link, and the fifth is the
    // mount point. A blank there is written as \040, which must be decoded before paths are
    // compared.
    WriteText(root_ / "mountinfo",
              "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
              "40 22 8:17 / " + r + "/media/my\\040stick rw,nosuid shared:2 - vfat /dev/sdb1 rw\n"
              "41 22 0:50 / " + r + "/net rw - nfs4 server:/export rw\n"
              "42 22 259:2 / " + r + "/fast rw - ext4 /dev/nvme0n1p2 rw\n");
    SetDriveSourcesForTesting({root_ / "mountinfo", root_ / "sys"});
    home_ = root_ / "home";
    fs::create_directories(home_);
  }
  // Both replacements are global and would otherwise carry over into later tests.
  void TearDown() override {
    SetRunningProgramFileNameForTesting(u"");
    ResetDriveSources();
  }
  WideString W(const fs::path& p) const { return Utf8ToUtf16(p.string()); }

  TestFolder folder_{"settings_folder"};
  fs::path root_ = folder_.Path();
  fs::path home_;
  // The two variables start out unset for each test. A test that needs one adds its own EnvVar,
  // which ends first and returns to unset; these members then restore the real values.
  EnvVar env_home_{"HOME", std::nullopt};
  EnvVar env_config_{"XDG_CONFIG_HOME", std::nullopt};
};

TEST_F(SettingsFolderTest, BusTypesFromSysfsLinks) {
  struct Case { unsigned major, minor; Byte bus; };
  // Device 8:99 has no link in the fake tree and so gives the unknown type.
  const Case cases[] = {{8, 17, kBusTypeUsb}, {8, 1, kBusTypeSata}, {259, 2, kBusTypeNvme}, {8, 99, kBusTypeUnknown}};
  for (const Case& c : cases)
    EXPECT_EQ(BusTypeOfBlockDevice(c.major, c.minor), c.bus) << c.major << ":" << c.minor;

  // Paths resolve to the longest mount point holding them.
  EXPECT_EQ(GetBusType(W(root_ / "media/my stick/cv7/prog")), kBusTypeUsb);
  // Comparing the leading characters alone would match here; a mount point must end at a whole
  // path component. The root mount on 8:1 is what remains.
  EXPECT_EQ(GetBusType(W(root_ / "media/my stickier")), kBusTypeSata);  // not under the stick
  EXPECT_EQ(GetBusType(W(root_ / "net/cv7/prog")), kBusTypeUnknown);    // network mount
  EXPECT_EQ(GetBusType(W(root_ / "fast")), kBusTypeNvme);
}

TEST_F(SettingsFolderTest, UsbDrivesAreAppended) {
  TMyStreamableStringlist list;
  list.Add(u"kept");
  // The share is missing from the result although its device number links to a USB path.
  GetUsbDrives(list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], u"kept");
  EXPECT_EQ(list[1], W(root_ / "media/my stick"));
}

TEST_F(SettingsFolderTest, DocumentsFolderFollowsUserDirs) {
  EnvVar home("HOME", home_.string());
  EnvVar config("XDG_CONFIG_HOME", (root_ / "config").string());
  struct Case {
    const char* user_dirs;  // nullptr: no user-dirs.dirs
    bool documents_exists;
    std::string expected;   // relative to home ("" = home itself), or absolute
  };
  // A folder named in user-dirs.dirs is taken even if it does not exist: Papers is never created.
  // The default Documents is used only when it is there, otherwise home itself. A slash at the end
  // is dropped.
  const Case cases[] = {
      {nullptr, false, ""},
      {nullptr, true, "Documents"},
      {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", true, "Papers"},
      {"XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", false, "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", true, ""},
      {"XDG_DOCUMENTS_DIR=\"relative\"\n", true, "Documents"},  // not usable
      {"XDG_DESKTOP_DIR=\"$HOME/Desk\"\n", false, ""},
  };
  for (const Case& c : cases) {
    // Configuration and Documents are cleared for each case, so none sees what an earlier one
    // created.
    fs::remove_all(root_ / "config");
    fs::remove_all(home_ / "Documents");
    if (c.user_dirs) WriteText(root_ / "config/user-dirs.dirs", c.user_dirs);
    if (c.documents_exists) fs::create_directories(home_ / "Documents");
    const fs::path expected = c.expected.empty()      ? home_
                              : c.expected[0] == '/' ? fs::path(c.expected)
                                                     : home_ / c.expected;
    EXPECT_EQ(GetMyDocumentsFolder(), W(expected)) << (c.user_dirs ? c.user_dirs : "(none)");
    EXPECT_EQ(GetMyDocumentsCorvanFolder(), W(expected / "corvan7"));
  }
}

TEST_F(SettingsFolderTest, PointerFileDecidesTheSettingsFolder) {
  EnvVar home("HOME", home_.string());
  // Home has no Documents folder in this test, so the documents folder is home itself and the
  // pointer file lies directly below it.
  const fs::path docs_pointer = home_ / "corvan7" / "settings_folder.txt";
  const fs::path stick_program = root_ / "media/my stick/cv7/cv7controller";
  const fs::path local_program = root_ / "opt/cv7/cv7controller";
  const fs::path net_program = root_ / "net/cv7/cv7controller";
  struct Case {
    const char* name;
    fs::path program;
    const char* docs_text;   // nullptr: no pointer file among the documents
    const char* stick_text;  // nullptr: none beside the stick's program
    std::string expected;    // "<prog>/" stands for the program's folder
  };
  // Section and key match in any case, but the value self is exact: Self is returned as a plain
  // name. On the stick the documents are not consulted even when nothing lies beside the program,
  // so the result is empty.
  const Case cases[] = {
      {"path as written", local_program, "[Settings]\nfolder=/data/corvan\n", nullptr, "/data/corvan"},
      {"self", local_program, "[Settings]\nfolder=self\n", nullptr, "<prog>/"},
      {"Self is a plain name", local_program, "[settings]\nFOLDER=Self\n", nullptr, "Self"},
      {"no key", local_program, "[Settings]\nother=1\n", nullptr, ""},
      {"no section", local_program, "folder=/x\n", nullptr, ""},
      {"no pointer file", local_program, nullptr, nullptr, ""},
      {"stick: beside program", stick_program, "[Settings]\nfolder=/docs\n", "[Settings]\nfolder=self\n", "<prog>/"},
      {"stick: documents ignored", stick_program, "[Settings]\nfolder=/docs\n", nullptr, ""},
      {"network share is not a stick", net_program, "[Settings]\nfolder=/docs\n", "[Settings]\nfolder=self\n",
       "/docs"},
  };
  for (const Case& c : cases) {
    // Both possible pointer files are removed first, since the cases share the same folders.
    fs::remove(docs_pointer);
    fs::remove(c.program.parent_path() / "settings_folder.txt");
    if (c.docs_text) WriteText(docs_pointer, c.docs_text);
    if (c.stick_text) WriteText(c.program.parent_path() / "settings_folder.txt", c.stick_text);
    SetRunningProgramFileNameForTesting(W(c.program));
    WideString expected = Utf8ToUtf16(c.expected);
    // The program's folder is returned with a slash at its end, while a folder from the file comes
    // back as written.
    if (c.expected == "<prog>/") expected = W(c.program.parent_path()) + u"/";
    EXPECT_EQ(Get_Ini_Folder(), expected) << c.name;
  }
  SetRunningProgramFileNameForTesting(W(stick_program));
  EXPECT_TRUE(RunningFromUSBStick());
  EXPECT_EQ(FilenameForSettingsFolderInfo(), W(stick_program.parent_path() / "settings_folder.txt"));
  SetRunningProgramFileNameForTesting(W(net_program));
  EXPECT_FALSE(RunningFromUSBStick());
  EXPECT_EQ(FilenameForSettingsFolderInfo(), W(docs_pointer));
}

}  // namespace
}  // namespace cv7
