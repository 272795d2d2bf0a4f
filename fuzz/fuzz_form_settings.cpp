// The form settings file: the input is read into a form of every kind of
// control that stores its state there, as a program's form reads the file
// it saved before. The first input byte's bits 0-2 turn on the storing of
// list boxes, of their ticks and of memos. Once the file is read, the form
// saves; what it saves, read back into the same form, must save the very
// same bytes again. A colour key of the file is read in every form and
// must write back as a colour that reads the same.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "components/styled_listbox/read_and_save_ini.h"
#include "fuzz/fuzz_support.h"
#include "platform/ui/controls.h"

using namespace cv7;
namespace fs = std::filesystem;

namespace {

void MakeControls(TForm& form) {
  form.Create<TCheckBox>(u"Check").Checked = true;
  form.Create<TEdit>(u"Edit").Text = u"designed";
  form.Create<TEdit>(u"File", TComponentKind::ElFileNameEdit);
  form.Create<TEdit>(u"Folder", TComponentKind::ElFolderNameEdit);
  form.Create<TEdit>(u"ElFloat", TComponentKind::ElFloatSpinEdit);
  form.Create<TEdit>(u"Memo", TComponentKind::Memo).Lines = {u"one", u"two"};
  form.Create<TEdit>(u"ElMemo", TComponentKind::ElMemo);
  TComboBox& combo = form.Create<TComboBox>(u"Combo");
  combo.Items = {{u"a"}, {u"b"}};
  combo.Text = u"a";
  form.Create<TListBox>(u"List").Items = {{u"x"}, {u"y"}};
  form.Create<TListBox>(u"Ticks", TComponentKind::CheckListBox).Items = {{u"p"}, {u"q", 0, true}};
  TRadioGroup& radio = form.Create<TRadioGroup>(u"Radio");
  radio.Items = {u"r", u"s", u"t"};
  radio.ItemIndex = 0;
  TCheckGroup& checks = form.Create<TCheckGroup>(u"Checks");
  checks.Items = {u"u", u"v"};
  checks.Checked = {true, false};
  form.Create<TSpinEdit>(u"Spin").Value = 3;
  TSpinEdit& float_spin = form.Create<TSpinEdit>(u"FSpin", TComponentKind::AdvSpinEdit);
  float_spin.IsFloat = true;
  float_spin.FloatValue = 1.5;
  form.Create<TDateTimePicker>(u"When").DateTime = 45000;
  form.Create<TFrame>(u"Frame").Create<TCheckBox>(u"Inner");
}

void CheckColour(const fs::path& path) {
  const TMyIniFile ini(path);
  const TColor colour = ini.ReadColor(u"Colours", u"c", 0x123456);
  TMyIniFile out;
  out.WriteColor(u"Colours", u"c", colour);
  if (out.ReadColor(u"Colours", u"c", 0x654321) != colour) fuzz::Fail("a colour read does not write back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  auto input = fuzz::Input(data, size);
  const std::uint8_t bits = fuzz::TakeSelector(input);
  MEMINI_include_Listboxes = (bits & 1) != 0;
  MEMINI_include_checklistbox_checkeds = (bits & 2) != 0;
  MEMINI_include_Memos = (bits & 4) != 0;
  const fs::path path = fuzz::WriteInputFile("form.ini", input);
  try {
    CheckColour(path);
  } catch (const Exception&) {
    return 0;  // a file that cannot be read raises on opening, as documented
  }

  TForm form(nullptr, u"Form");
  MakeControls(form);
  ReadIni(form, path);
  const fs::path first = fuzz::FuzzFolder() / "form_first.ini";
  const fs::path second = fuzz::FuzzFolder() / "form_second.ini";
  if (!SaveIni(form, first)) fuzz::Fail("a form that read its file does not save");
  ReadIni(form, first);
  if (!SaveIni(form, second)) fuzz::Fail("a form does not save a second time");
  fuzz::FailUnlessSame("a form's settings change when read back and saved again", fuzz::FileBytes(first),
                       fuzz::FileBytes(second));
  return 0;
}
