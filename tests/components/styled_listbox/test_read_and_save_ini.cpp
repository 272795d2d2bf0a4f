/*
 * Exercises the saving of a form's controls to an ini file and their reading back, mostly by
 * saving, changing the controls or the file, and reading again. A fixture supplies a folder and
 * sets the global switches for list boxes, ticks and memos to off; a test turns on those it needs.
 * Several tests also open the written file directly, to pin the stored keys or to plant values
 * that a save would not produce. Program drive and date format are global too, and the tests that
 * change them set them again at their end.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>

#include "components/styled_listbox/read_and_save_ini.h"
#include "platform/format_settings.h"
#include "platform/scoped_value.h"
#include "platform/wide_path.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

// Builds the expected file as bytes: the mark FF FE, then the low byte of each character before
// the high one, with a carriage return and line feed after each line. The letter h becomes 68 00.
std::vector<std::uint8_t> Utf16File(const std::vector<std::u16string>& lines) {
  std::vector<std::uint8_t> out = {0xFF, 0xFE};
  for (const auto& line : lines)
    for (char16_t c : line + u"\r\n") {
      out.push_back(static_cast<std::uint8_t>(c & 0xFF));
      out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  return out;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The tests assign the switches directly and do not turn them off again; the next fixture does
// that when it is built.
class ReadAndSaveIniTest : public ::testing::Test {
 protected:
  TestFolder folder_{"formini"};
  // Nothing here makes the forms folder, so the first save has to create it.
  std::filesystem::path File() const { return folder_.Path() / "forms" / "dlg.ini"; }
  TScopedValue<bool> lists_{MEMINI_include_Listboxes, false};
  TScopedValue<bool> ticks_{MEMINI_include_checklistbox_checkeds, false};
  TScopedValue<bool> memos_{MEMINI_include_Memos, false};
};

TEST_F(ReadAndSaveIniTest, ACheckBoxAndAnEditGiveTheGoldenBytes) {
  TForm form(nullptr, u"Form1");
  form.Create<TCheckBox>(u"CheckBox1").Checked = true;
  form.Create<TEdit>(u"Edit1").Text = u"hi";
  // A component without a name has no section to go to; the golden bytes below show no trace of
  // it.
  form.Create<TEdit>(u"").Text = u"never stored";
  ASSERT_TRUE(SaveIni(form, File()));
  EXPECT_EQ(ReadBytes(File()), Utf16File({u"Automatically generated file. CAREFUL!!!",
                                          u"A program from Quorvel Systems created this settings file.",
                                          u"; Delete it if you want.", u"; Modify it at your own risk!", u"",
                                          u"[CheckBox1]", u"checked=1", u"", u"[Edit1]", u"text=hi", u""}));
  TForm again(nullptr, u"Form1");
  // The name differs in case from the stored section CheckBox1 and must still find it.
  TCheckBox& box = again.Create<TCheckBox>(u"checkbox1");
  TEdit& edit = again.Create<TEdit>(u"Edit1");
  TEdit& added = again.Create<TEdit>(u"Edit2");
  added.Text = u"designed";
  ReadIni(again, File());
  EXPECT_TRUE(box.Checked);
  EXPECT_EQ(edit.Text, u"hi");
  EXPECT_EQ(added.Text, u"");  // added after the file was written: comes back empty
}

TEST_F(ReadAndSaveIniTest, TicksOfACheckListBoxRoundTripOnlyWithTheSwitchOn) {
  MEMINI_include_Listboxes = true;
  MEMINI_include_checklistbox_checkeds = true;
  TForm form(nullptr, u"F");
  TListBox& list = form.Create<TListBox>(u"Checks", TComponentKind::CheckListBox);
  list.Items = {{u"a"}, {u"b", 0, true}};
  list.ItemIndex = 0;
  ASSERT_TRUE(SaveIni(form, File()));
  TMyIniFile ini(File());
  // The key carries both the tick and the position: v for an unticked item, c for a ticked one,
  // followed by its index. The selection goes under i.
  EXPECT_EQ(ini.ReadSectionValues(u"Checks"), (std::vector<WideString>{u"[v0]=a", u"[c1]=b", u"i=0"}));
  // A list of another length and text shows that reading replaces the items instead of adding to
  // them.
  list.Items = {{u"x"}};
  ReadIni(form, File());
  ASSERT_EQ(list.Items.size(), 2u);
  EXPECT_FALSE(list.Items[0].checked);
  EXPECT_TRUE(list.Items[1].checked);

  // With the switch off the ticked item is written as v1, so its tick is lost at the save. Turning
  // the switch on again for the read cannot bring it back.
  MEMINI_include_checklistbox_checkeds = false;
  ASSERT_TRUE(SaveIni(form, File()));
  EXPECT_EQ(TMyIniFile(File()).ReadSectionValues(u"Checks"), (std::vector<WideString>{u"[v0]=a", u"[v1]=b", u"i=0"}));
  list.Items[1].checked = false;
  MEMINI_include_checklistbox_checkeds = true;
  ReadIni(form, File());
  EXPECT_FALSE(list.Items[1].checked);
}

TEST_F(ReadAndSaveIniTest, OnlyAKeyBeginningWithTheTickMarkTicks) {
  MEMINI_include_checklistbox_checkeds = true;
  TMyIniFile ini;
  // Tick marks inside a text must not count: item 0 has one in its middle, and item 2 is split at
  // the first equals sign, which leaves "[v3]=x]" as its text. The key i is the selection and
  // makes no item.
  ini.SetStrings({u"[L]", u"[v0]=see [c1] here", u"[c1]=b", u"[v2]=[v3]=x]", u"i=1"});
  TListItems items;
  ini.ReadMultiString(u"L", items);
  EXPECT_EQ(items, (TListItems{{u"see [c1] here", 0}, {u"b", 1}, {u"[v3]=x]", 0}}));
}

TEST_F(ReadAndSaveIniTest, ListBoxesWithTheSwitchOffAreNotStoredAndAMissingSectionEmptiesOne) {
  TForm form(nullptr, u"F");
  TListBox& list = form.Create<TListBox>(u"List1");
  list.Items = {{u"a"}};
  form.Create<TCheckBox>(u"C");
  ASSERT_TRUE(SaveIni(form, File()));
  EXPECT_FALSE(TMyIniFile(File()).SectionExists(u"List1"));
  // The switch goes on only after the save, so the read looks for a section that was not written
  // and leaves the list empty.
  MEMINI_include_Listboxes = true;
  ReadIni(form, File());
  EXPECT_TRUE(list.Items.empty());
}

TEST_F(ReadAndSaveIniTest, ANewComboTextIsInsertedFirstAndSelected) {
  TForm form(nullptr, u"F");
  TComboBox& combo = form.Create<TComboBox>(u"Combo");
  combo.Items = {{u"old"}};
  combo.Text = u"new";
  ASSERT_TRUE(SaveIni(form, File()));
  // Saving changes the control itself: the typed text becomes item 0 and is selected, and the
  // older items move down.
  EXPECT_EQ(ItemTexts(combo.Items), (std::vector<WideString>{u"new", u"old"}));
  EXPECT_EQ(combo.ItemIndex, 0);
  combo.Text = u"newer";
  ASSERT_TRUE(SaveIni(form, File()));
  EXPECT_EQ(combo.Items.size(), 3u);
  combo.Text.clear();
  ASSERT_TRUE(SaveIni(form, File()));
  EXPECT_EQ(combo.Items.size(), 3u);  // an empty text adds no empty item

  TForm again(nullptr, u"F");
  // The second combo starts without items, so the list, the selection and the text must all come
  // from the file.
  TComboBox& back = again.Create<TComboBox>(u"Combo");
  ReadIni(again, File());
  EXPECT_EQ(ItemTexts(back.Items), (std::vector<WideString>{u"newer", u"new", u"old"}));
  EXPECT_EQ(back.ItemIndex, 0);
  EXPECT_EQ(back.Text, u"newer");
}

TEST_F(ReadAndSaveIniTest, AMemoKeepsItsFirstFiftyLines) {
  MEMINI_include_Memos = true;
  TForm form(nullptr, u"F");
  TEdit& memo = form.Create<TEdit>(u"Memo1", TComponentKind::Memo);
  TEdit& el_memo = form.Create<TEdit>(u"Memo2", TComponentKind::ElMemo);
  // The letters repeat after 26 lines. Index 49 gives 49 % 26 = 23, which is X, so the last check
  // shows that the first fifty lines were kept, not the last.
  for (int i = 0; i < 60; ++i) memo.Lines.push_back(u"line " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
  el_memo.Lines = memo.Lines;
  ASSERT_TRUE(SaveIni(form, File()));
  memo.Lines.clear();
  el_memo.Lines.clear();
  ReadIni(form, File());
  EXPECT_EQ(memo.Lines.size(), 50u);
  EXPECT_EQ(el_memo.Lines.size(), 50u);
  EXPECT_EQ(memo.Lines[49], u"line X");
}

TEST_F(ReadAndSaveIniTest, DeletedFoldersAndFilesComeBackEmptyOrAsTheirFolder) {
  const auto data = folder_.Path() / "data";
  std::filesystem::create_directories(data / "gone");
  std::ofstream(data / "a.txt") << "x";
  TForm form(nullptr, u"F");
  TEdit& folder_edit = form.Create<TEdit>(u"Folder", TComponentKind::ElFolderNameEdit);
  TEdit& file_edit = form.Create<TEdit>(u"File", TComponentKind::ElFileNameEdit);
  folder_edit.Text = WideFromPath(data / "gone");
  file_edit.Text = WideFromPath(data / "a.txt");
  ASSERT_TRUE(SaveIni(form, File()));
  // Both targets vanish between the save and the read. The folder edit comes back empty, while the
  // file edit falls back to the folder that held the file, with a slash at its end.
  std::filesystem::remove(data / "gone");
  std::filesystem::remove(data / "a.txt");
  ReadIni(form, File());
  EXPECT_EQ(folder_edit.Text, u"");
  EXPECT_EQ(file_edit.Text, WideFromPath(data) + u"/");
}

TEST_F(ReadAndSaveIniTest, PathsOnTheProgramsDriveMoveWithIt) {
  SetProgramDriveForTesting(u"/media/stickA/");
  TForm form(nullptr, u"F");
  TEdit& edit = form.Create<TEdit>(u"Folder", TComponentKind::ElFolderNameEdit);
  // The path differs in case from the program's drive and still counts as lying on it. The drive
  // part is replaced by a marker, so /media/STICKA/texts is stored as app_drive$texts.
  edit.Text = u"/media/STICKA/texts";
  ASSERT_TRUE(SaveIni(form, File()));
  EXPECT_EQ(TMyIniFile(File()).ReadString(u"Folder", u"text", u""), u"app_drive$texts");
  const auto stick = folder_.Path() / "stickB";
  // The folder has to exist under the new drive, because a folder edit whose folder is gone reads
  // back empty.
  std::filesystem::create_directories(stick / "texts");
  SetProgramDriveForTesting(WideFromPath(stick) + u"/");
  ReadIni(form, File());
  EXPECT_EQ(edit.Text, WideFromPath(stick / "texts"));
  SetProgramDriveForTesting(u"");
}

TEST_F(ReadAndSaveIniTest, GroupsSpinsAndSelectionsOutOfRange) {
  TForm form(nullptr, u"F");
  TRadioGroup& radio = form.Create<TRadioGroup>(u"Radio");
  radio.Items = {u"a", u"b", u"c"};
  radio.ItemIndex = 1;
  TCheckGroup& checks = form.Create<TCheckGroup>(u"Checks");
  checks.Items = {u"x", u"y"};
  checks.Checked = {false, true};
  TSpinEdit& spin = form.Create<TSpinEdit>(u"Spin");
  spin.Value = 12;
  TSpinEdit& fspin = form.Create<TSpinEdit>(u"FSpin", TComponentKind::AdvSpinEdit);
  // Makes the control store FloatValue; the plain spin edit above stores Value.
  fspin.IsFloat = true;
  fspin.FloatValue = 2.5;
  TEdit& el_float = form.Create<TEdit>(u"ElFloat", TComponentKind::ElFloatSpinEdit);
  TEdit& password = form.Create<TEdit>(u"Pwd", TComponentKind::ElEdit);
  // An edit with a password character is left out in both directions: no section is written, and
  // the text planted below is not read.
  password.PasswordChar = u'*';
  password.Text = u"secret";
  ASSERT_TRUE(SaveIni(form, File()));
  TMyIniFile ini(File());
  EXPECT_EQ(ini.ReadSectionValues(u"Checks"), (std::vector<WideString>{u"checked0=0", u"checked1=1"}));
  EXPECT_FALSE(ini.SectionExists(u"Pwd"));
  ini.WriteInteger(u"Radio", u"i", 7);
  // This text of eleven digits is refused on reading, so the edit keeps the 1.5 it is given below.
  ini.WriteString(u"ElFloat", u"text", u"12345678901");
  ini.WriteString(u"Pwd", u"text", u"planted");
  ASSERT_TRUE(ini.UpdateFile());
  // The controls now differ from the file, so a value that was read can be told from one that was
  // left alone.
  radio.ItemIndex = 2;
  spin.Value = 0;
  fspin.FloatValue = 0;
  el_float.Text = u"1.5";
  checks.Checked = {true, false};
  ReadIni(form, File());
  EXPECT_EQ(radio.ItemIndex, 2);  // 7 names no button: left as it was
  EXPECT_EQ(spin.Value, 12);
  EXPECT_EQ(fspin.FloatValue, 2.5);
  EXPECT_EQ(el_float.Text, u"1.5");
  EXPECT_EQ(password.Text, u"secret");
  EXPECT_EQ(checks.Checked, (std::vector<bool>{false, true}));
}

TEST_F(ReadAndSaveIniTest, DatesRoundTripInTheUsersFormat) {
  TFormatSettings fs = DefaultFormatSettings();
  const TFormatSettings saved = fs;
  fs.ShortDateFormat = u"dd/mm/yyyy";
  // The picker's text is written and parsed with the global format, so it is set before the save
  // and stays the same until the last read.
  SetDefaultFormatSettings(fs);
  TForm form(nullptr, u"F");
  TDateTimePicker& picker = form.Create<TDateTimePicker>(u"When");
  picker.DateTime = 45000.75;  // a time of day is not stored
  ASSERT_TRUE(SaveIni(form, File()));
  picker.DateTime = 1;
  ReadIni(form, File());
  EXPECT_EQ(picker.DateTime, 45000.0);
  TMyIniFile ini(File());
  // February has no day 31, so the text does not parse and the picker keeps its date.
  ini.WriteString(u"When", u"text", u"31/02/2020");
  ASSERT_TRUE(ini.UpdateFile());
  ReadIni(form, File());
  EXPECT_EQ(picker.DateTime, 45000.0);
  SetDefaultFormatSettings(saved);
}

TEST_F(ReadAndSaveIniTest, FramesAreWalkedAndAStoppingFrameEndsAtItsFirstOtherComponent) {
  TForm form(nullptr, u"F");
  // This frame is made with an extra true, the one below without. Both hold a label before a check
  // box, but only here does the label end the walk.
  TFrame& frame = form.Create<TFrame>(u"Frame", true);
  frame.Create<TCheckBox>(u"Before").Checked = true;
  frame.Create<TLabel>(u"Label");
  frame.Create<TCheckBox>(u"After").Checked = true;
  TFrame& plain = form.Create<TFrame>(u"Plain");
  plain.Create<TLabel>(u"Label");
  plain.Create<TCheckBox>(u"Inner").Checked = true;
  ASSERT_TRUE(SaveIni(form, File()));
  TMyIniFile ini(File());
  EXPECT_EQ(ini.ReadSections(), (std::vector<WideString>{u"Before", u"Inner"}));
  // With Switch set the walk goes on past the label, so After is stored between Before and Inner.
  frame.Switch = true;
  ASSERT_TRUE(SaveIni(form, File()));
  EXPECT_EQ(TMyIniFile(File()).ReadSections(), (std::vector<WideString>{u"Before", u"After", u"Inner"}));
}

TEST_F(ReadAndSaveIniTest, ColoursReadEveryFormAndBadValuesGiveTheDefault) {
  TMyIniFile ini;
  // A colour with a name is written by that name, another one as a dollar sign and eight hex
  // digits.
  ini.WriteColor(u"S", u"red", clRed);
  ini.WriteColor(u"S", u"odd", 0x123456);
  EXPECT_EQ(ini.ReadString(u"S", u"red", u""), u"clRed");
  EXPECT_EQ(ini.ReadString(u"S", u"odd", u""), u"$00123456");
  struct Case {
    const char16_t* text;
    TColor expected;
  };
  // Dotted values are red, green and blue, with red in the lowest byte: 255.0.1 gives 0x0100FF.
  // Larger parts keep their low eight bits, so 511 counts as 255 and 256 as 0. Names are matched
  // without regard to case, and a leading # is accepted. A part that is no number, or a missing
  // part, gives the default.
  const Case cases[] = {
      {u"clRed", clRed},      {u"clgray", clGray},      {u"#clBlue", clBlue}, {u"$00123456", 0x123456},
      {u"255.0.1", 0x0100FF}, {u"511.256.1", 0x0100FF}, {u"1.X.3", 0x777},    {u"1.2", 0x777},
      {u"no colour", 0x777},  {u"1193046", 0x123456},
  };
  for (const Case& c : cases) {
    ini.WriteString(u"S", u"v", c.text);
    EXPECT_EQ(ini.ReadColor(u"S", u"v", 0x777), c.expected) << std::u16string_view(c.text).size();
  }
  EXPECT_EQ(ini.ReadColor(u"S", u"missing", clLime), clLime);
}

TEST_F(ReadAndSaveIniTest, ANameWithoutAFolderStoresNothingAndAMissingFileReadsNothing) {
  TForm form(nullptr, u"F");
  TCheckBox& box = form.Create<TCheckBox>(u"C");
  box.Checked = true;
  EXPECT_FALSE(SaveIni(form, std::filesystem::path("x.ini")));
  // Neither a missing file nor an empty path may touch the controls. This differs from a file that
  // exists but lacks a section, which empties a list box.
  ReadIni(form, folder_.Path() / "missing.ini");
  ReadIni(form, std::filesystem::path());
  EXPECT_TRUE(box.Checked);
}

TEST_F(ReadAndSaveIniTest, AFailedSaveAnswersFalseAndKeepsTheOldFileWhole) {
  TForm form(nullptr, u"F");
  form.Create<TCheckBox>(u"C").Checked = true;
  ASSERT_TRUE(SaveIni(form, File()));
  const std::vector<std::uint8_t> old = ReadBytes(File());
  TEdit& big = form.Create<TEdit>(u"Big");
  // At two bytes a character the text alone takes 8000 bytes, well over the 1024 allowed below.
  big.Text = std::u16string(4000, u'x');
  // A file-size limit below the new content makes every write past it fail
  // (EFBIG), whoever runs the test.
  struct sigaction ignore {
  }, before{};
  // By default this signal ends the process when the limit is passed; ignored, it lets the write
  // return an error that the save can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &before);
  rlimit limit{}, saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  limit = saved;
  // Only the soft limit is lowered, since an ordinary user could not raise the hard one again.
  limit.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &limit);
  const bool saved_ok = SaveIni(form, File());
  // The limit and the signal are put back before the checks, so that whatever the test program
  // writes next is not cut off.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &before, nullptr);
  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(ReadBytes(File()), old);
  std::size_t leftovers = 0;
  // Counts whatever else lies beside the ini file, so a partly written helper file left by the
  // failed save would show.
  for (const auto& e : std::filesystem::directory_iterator(File().parent_path())) leftovers += e.path() != File();
  EXPECT_EQ(leftovers, 0u);
  // A folder that cannot be made: a file stands in its place.
  std::ofstream(folder_.Path() / "blocker") << "x";
  EXPECT_FALSE(SaveIni(form, folder_.Path() / "blocker" / "sub" / "f.ini"));
}

}  // namespace
}  // namespace cv7
