/*
 * Keeps the state of a form's controls in an ini file and brings it back. SaveIni and ReadIni give
 * the form to a TFormWalk, which visits the components and uses the section named after a control
 * for its values. One set of methods serves both directions, chosen by reading_. TMyIniFile adds
 * colours, lists of items and the layout of the written file. The MEMINI switches are consulted at
 * save and at load alike, so both should run with the same settings. File and folder names on the
 * program's drive are stored relative to it.
 */
#include "components/styled_listbox/read_and_save_ini.h"

#include <algorithm>
#include <system_error>

#include "components/styled_listbox/drive_utils.h"
#include "components/styled_listbox/user_and_system_utils.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/format_settings.h"
#include "platform/safe_file.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "suite/general/display_text.h"
#include "suite/general/logging_utilities.h"
#include "suite/settings/setting_names.h"

namespace cv7 {

bool MEMINI_include_Listboxes = false;
bool MEMINI_include_checklistbox_checkeds = false;
bool MEMINI_include_Memos = false;

const std::array<WideView, 4> kMyIniHeaderLines = {
    u"Automatically generated file. CAREFUL!!!",
    u"A program from Quorvel Systems created this settings file.",
    u"; Delete it if you want.",
    u"; Modify it at your own risk!",
};

namespace {

constexpr std::size_t kMaxStoredLines = 50;
// The length of 2147483646: a float spin edit's stored text longer than
// that is not a value it could have written.
constexpr std::size_t kMaxFloatSpinText = 10;

WideString g_program_drive_for_testing;

WideString StandardColourName(std::u16string_view name) {
  WideString out = u"cl";
  for (std::size_t i = 0; i < name.size(); ++i)
    out += (i == 0 && name[i] >= u'a' && name[i] <= u'z') ? static_cast<char16_t>(name[i] - 32) : name[i];
  return out;
}

bool SameText(WideView a, WideView b) { return a.size() == b.size() && UpperCaseAscii(a) == UpperCaseAscii(b); }

bool StartsWithNoCase(WideView text, WideView prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// A date in the user's short date format: its day, month and year fields
// in the format's order, separated by the date separator.
bool TryTextToDate(WideView text, TDateTime& date) {
  const TFormatSettings& fs = DefaultFormatSettings();
  std::vector<char16_t> order;
  for (char16_t c : fs.ShortDateFormat) {
    const char16_t l = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    if ((l == u'd' || l == u'm' || l == u'y') && (order.empty() || order.back() != l)) order.push_back(l);
  }
  std::vector<std::int32_t> fields;
  std::size_t start = 0;
  const WideView t = TrimView(text);
  for (std::size_t i = 0; i <= t.size(); ++i)
    if (i == t.size() || t[i] == fs.DateSeparator || t[i] == u'/') {
      std::int32_t v = 0;
      const WideView piece = t.substr(start, i - start);
      // The digit test keeps out signs and inner blanks that a number parser might accept. An
      // empty piece fails as well, so an empty text or one ending in a separator is no date.
      if (piece.empty() ||
          !std::all_of(piece.begin(), piece.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }) ||
          !TryStrToInt(piece, v))
        return false;
      fields.push_back(v);
      start = i + 1;
    }
  if (order.size() != 3 || fields.size() != 3) return false;
  int day = 0, month = 0, year = 0;
  for (std::size_t i = 0; i < 3; ++i) (order[i] == u'd' ? day : order[i] == u'm' ? month : year) = fields[i];
  // Two-digit years belong to the 2000s: 25 becomes 2025 and 99 becomes 2099.
  if (year < 100) year += 2000;
  return TryEncodeDate(year, month, day, date);
}

// An existing path or an empty value comes back unchanged. If just the file is gone, its folder
// remains with a closing slash, "/data/old.txt" becoming "/data/"; if the folder is gone too, the
// value stays as it was stored.
WideString FileRule(WideView value) {
  const std::filesystem::path p = PathFromWide(value);
  std::error_code ec;
  if (value.empty() || std::filesystem::exists(p, ec)) return WideString(value);
  const std::filesystem::path folder = p.parent_path();
  if (!folder.empty() && std::filesystem::is_directory(folder, ec)) {
    WideString out = WideFromPath(folder);
    if (out.empty() || out.back() != u'/') out += u'/';
    return out;
  }
  return WideString(value);
}

WideString FolderRule(WideView value) {
  std::error_code ec;
  return std::filesystem::exists(PathFromWide(value), ec) ? WideString(value) : WideString();
}

}  // namespace

// ---------------------------------------------------------------------------
// TMyIniFile
// ---------------------------------------------------------------------------

TMyIniFile::TMyIniFile() { SetWriteEncoding(TIniEncoding::Utf16LE); }

TMyIniFile::TMyIniFile(const std::filesystem::path& file_name) : TMemIniFile(file_name) {
  SetWriteEncoding(TIniEncoding::Utf16LE);
}

WideString ColourToText(TColor colour) {
  for (const TNamedColour& c : kNamedColours)
    if (static_cast<TColor>(c.colour) == colour) return StandardColourName(c.name);
  if (colour == clNone) return u"clNone";
  return u"$" + IntToHex(static_cast<std::uint32_t>(colour), 8);
}

bool TextToColour(WideView text, TColor& colour) {
  const WideView t = TrimView(text);
  for (const TNamedColour& c : kNamedColours)
    if (SameText(t, StandardColourName(c.name))) {
      colour = static_cast<TColor>(c.colour);
      return true;
    }
  if (SameText(t, u"clGray")) {  // the spelling of other toolkits
    colour = clGray;
    return true;
  }
  if (SameText(t, u"clNone")) {
    colour = clNone;
    return true;
  }
  std::int64_t value = 0;
  // The number is read in 64 bits, so that eight hex digits above 7FFFFFFF fit before the
  // narrowing cast. On failure colour is left untouched.
  if (!TMemIniFile::TextToInt64(t, value, true)) return false;
  colour = static_cast<TColor>(value);
  return true;
}

TColor TMyIniFile::ReadColor(WideView section, WideView name, TColor def) const {
  const WideString text = ReadString(section, name, ColourToText(def));
  if (text.find(u'.') != WideString::npos) {
    std::vector<std::int32_t> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
      if (i == text.size() || text[i] == u'.') {
        std::int32_t v = 0;
        if (!TryStrToInt(Trim(WideView(text).substr(start, i - start)), v)) return def;
        parts.push_back(v);
        start = i + 1;
      }
    if (parts.size() != 3) return def;
    // The first number goes into the lowest byte: "255.128.0" gives 255 + 128 * 256 = 33023.
    // Masking keeps a part inside its byte, so 256 counts as 0; a dotted text without exactly
    // three numbers gives def.
    return (parts[0] & 0xFF) + (parts[1] & 0xFF) * 256 + (parts[2] & 0xFF) * 65536;
  }
  WideView rest = TrimView(text);
  if (!rest.empty() && rest.front() == u'#') rest.remove_prefix(1);
  TColor colour = def;
  return TextToColour(rest, colour) ? colour : def;
}

void TMyIniFile::WriteColor(WideView section, WideView name, TColor colour) {
  WriteString(section, name, ColourToText(colour));
}

void TMyIniFile::ReadMultiString(WideView section, TListItems& list) const {
  list.clear();
  std::vector<WideString> lines = ReadSectionValues(section);
  // The selected index that TFormWalk writes behind the items sits in the same section and would
  // show up as one more item. Just the last line is tested, so the index must be written after the
  // items.
  if (!lines.empty() && lines.back().starts_with(u"i=")) {
    std::int32_t v = 0;
    if (TryStrToInt(WideView(lines.back()).substr(2), v)) lines.pop_back();
  }
  for (WideString& line : lines) {
    TListItem item;
    const std::size_t eq = line.find(u'=');
    if (eq == WideString::npos) {
      item.text = std::move(line);
    } else {
      // Only a key that begins "[c" marks a ticked item, not a value that
      // happens to hold those characters.
      if (MEMINI_include_checklistbox_checkeds && StartsWithNoCase(line, u"[c")) item.object = 1;
      item.text = line.substr(eq + 1);
    }
    list.push_back(std::move(item));
  }
}

void TMyIniFile::WriteMultiString(WideView section, const TListItems& list, std::int32_t max_to_write) {
  // Clearing the section drops entries of a longer list saved before, and with them other keys of
  // the section; so the index or text of a control has to be written after its items.
  EraseSection(section);
  const std::size_t n = max_to_write < 0 ? list.size() : std::min(list.size(), static_cast<std::size_t>(max_to_write));
  for (std::size_t i = 0; i < n; ++i)
    WriteOneString(section, list[i].text, list[i].object != 0, static_cast<std::int32_t>(i));
}

void TMyIniFile::WriteOneString(WideView section, WideView s, bool object_set, std::int32_t n) {
  // The key itself carries the tick: with the switch on, item 3 is stored under "[c3]" when ticked
  // and "[v3]" otherwise, and ReadMultiString tells them apart by the beginning of the key.
  const WideView tag = (MEMINI_include_checklistbox_checkeds && object_set) ? u"[c" : u"[v";
  WriteString(section, WideString(tag) + IntToStr(n) + u"]", s);
}

std::vector<WideString> TMyIniFile::FileLines() const {
  std::vector<WideString> lines;
  for (const WideString& section : ReadSections()) {
    lines.push_back(u"[" + section + u"]");
    for (WideString& kv : ReadSectionValues(section)) lines.push_back(std::move(kv));
    lines.emplace_back();
  }
  lines.insert(lines.begin(), WideString());
  // Going backwards while inserting at the front leaves the header lines in their listed order,
  // above the blank line. One that is already somewhere in the text is not added twice.
  for (auto it = kMyIniHeaderLines.rbegin(); it != kMyIniHeaderLines.rend(); ++it)
    if (std::find(lines.begin(), lines.end(), *it) == lines.end()) lines.insert(lines.begin(), WideString(*it));
  return lines;
}

std::vector<std::uint8_t> TMyIniFile::FileBytes() const { return Utf16TextFileBytes(FileLines()); }

bool TMyIniFile::UpdateFile() {
  if (FileName().empty()) return false;
  if (ReplaceFileContents(FileName(), FileBytes())) return true;
  AddToLogFile(u"form settings not saved: " + WideFromPath(FileName()));
  return false;
}

// ---------------------------------------------------------------------------
// Drive-relative names
// ---------------------------------------------------------------------------

WideString ProgramDrive() {
  if (!g_program_drive_for_testing.empty()) return g_program_drive_for_testing;
  TMountEntry mount;
  WideString drive = FindMountOf(RunningProgramFileName(), mount) ? mount.mount_point : WideString(u"/");
  // ToDriveRelative needs the closing slash: without it the drive "/media/usb" would also match
  // "/media/usb2/x".
  if (drive.empty() || drive.back() != u'/') drive += u'/';
  return drive;
}

void SetProgramDriveForTesting(WideView drive) { g_program_drive_for_testing = WideString(drive); }

WideString ToDriveRelative(WideView path) {
  const WideString drive = ProgramDrive();
  // With the drive "/media/usb/", "/media/usb/a/b.txt" is stored as the marker followed by
  // "a/b.txt". When the drive is "/", the marker takes the place of the first slash of an absolute
  // path.
  if (!path.empty() && StartsWithNoCase(path, drive))
    return WideString(kAppDriveMarker) + WideString(path.substr(drive.size()));
  return WideString(path);
}

WideString FromDriveRelative(WideView value) {
  // A value without the marker is taken as it is, so paths on other drives keep their full form.
  // With the marker, the path follows the drive the program runs from now, even when it is mounted
  // elsewhere.
  if (!value.empty() && value.substr(0, kAppDriveMarker.size()) == kAppDriveMarker)
    return ProgramDrive() + WideString(value.substr(kAppDriveMarker.size()));
  return WideString(value);
}

// ---------------------------------------------------------------------------
// The walk over a form's controls
// ---------------------------------------------------------------------------

namespace {

// Carries one pass over a form in one direction, fixed at construction. It borrows the ini object,
// which must live longer than the walk.
class TFormWalk {
 public:
  TFormWalk(TMyIniFile& ini, bool reading) : ini_(ini), reading_(reading) {}

  void WalkContainer(TComponent& container) {
    // A frame of this kind with Switch off ends its own part of the walk at the first child that
    // is not handled: with a check box, a panel and an edit in that order, the edit is not
    // reached. The container around the frame goes on with its next child.
    const bool stopping_frame =
        container.Kind() == TComponentKind::ReadAndSaveIniFrame && !static_cast<TFrame&>(container).Switch;
    for (std::size_t i = 0; i < container.ComponentCount(); ++i) {
      TComponent& c = *container.Components(i);
      if (Handle(c)) continue;
      if (stopping_frame) return;
      WalkContainer(c);
    }
  }

 private:
  // False when the component is of none of the stored kinds.
  bool Handle(TComponent& c) {
    using K = TComponentKind;
    const WideString& s = c.Name();
    if (c.IsA(K::ListBox) && MEMINI_include_Listboxes) return Stored(s, [&] { ListBox(static_cast<TListBox&>(c)); });
    if (c.IsA(K::CheckGroup)) return Stored(s, [&] { CheckGroup(static_cast<TCheckGroup&>(c)); });
    if (c.IsA(K::DateTimePicker)) return Stored(s, [&] { DatePicker(static_cast<TDateTimePicker&>(c)); });
    if (c.IsA(K::CheckBox) || c.IsA(K::RadioButton))
      return Stored(s, [&] { Tick(s, static_cast<TCheckBox&>(c).Checked); });
    if (c.IsA(K::SpinEdit) || c.IsA(K::AdvSpinEdit)) return Stored(s, [&] { Spin(static_cast<TSpinEdit&>(c)); });
    if (c.IsA(K::RadioGroup)) return Stored(s, [&] { RadioGroup(static_cast<TRadioGroup&>(c)); });
    if (c.IsA(K::HistoryComboBox) || c.IsA(K::FilterComboBox) || c.IsA(K::ComboBox))
      return Stored(s, [&] { Combo(static_cast<TComboBox&>(c)); });
    if (c.IsA(K::ElEdit)) return Stored(s, [&] { ElEdit(static_cast<TEdit&>(c)); });
    if (c.IsA(K::Edit)) return Stored(s, [&] { PlainEdit(static_cast<TEdit&>(c)); });
    return false;
  }

  template <class Body>
  bool Stored(const WideString& name, Body body) {
    // The name is the section, so a nameless control is not stored. It still counts as handled,
    // and so neither its children are visited nor a stopping frame ended.
    if (!name.empty()) body();
    return true;
  }

  void Tick(const WideString& section, bool& checked) {
    // A missing entry reads as false, so a check box the file does not know is unticked and does
    // not keep its state.
    if (reading_)
      checked = ini_.ReadBool(section, u"checked", false);
    else
      ini_.WriteBool(section, u"checked", checked);
  }

  // The selected index: written as it is; read and applied only when it
  // names an item.
  void Index(const WideString& section, std::int32_t& index, std::size_t count) {
    if (!reading_) {
      ini_.WriteInteger(section, u"i", index);
      return;
    }
    // The default -1 fails the range test, so a missing entry keeps the current selection, as does
    // a stored -1. With 3 items, 0 to 2 are accepted. The count must be that of the items just
    // read, so Items runs before this.
    const std::int32_t read = ini_.ReadInteger(section, u"i", -1);
    if (read >= 0 && static_cast<std::size_t>(read) < count) index = read;
  }

  void Items(const WideString& section, TListItems& items, std::int32_t max = -1) {
    if (reading_)
      ini_.ReadMultiString(section, items);
    else
      ini_.WriteMultiString(section, items, max);
  }

  void ListBox(TListBox& box) {
    const WideString& s = box.Name();
    const bool ticks = MEMINI_include_checklistbox_checkeds && box.IsA(TComponentKind::CheckListBox);
    // item.object carries the tick through the file, as the list methods do not look at checked:
    // it is filled before writing and copied back after reading.
    if (!reading_ && ticks)
      for (TListItem& item : box.Items) item.object = item.checked ? 1 : 0;
    Items(s, box.Items);
    if (reading_ && ticks)
      for (TListItem& item : box.Items) item.checked = item.object != 0;
    Index(s, box.ItemIndex, box.Items.size());
  }

  void CheckGroup(TCheckGroup& group) {
    // Makes Checked as long as Items, so the loop can index both. Ticks are stored by position
    // ("checked0", "checked1") without the item texts, so a new order of the items gives old ticks
    // to other items.
    group.Checked.resize(group.Items.size(), false);
    for (std::size_t i = 0; i < group.Items.size(); ++i) {
      bool checked = group.Checked[i];
      const WideString key = u"checked" + IntToStr(static_cast<std::int64_t>(i));
      if (reading_)
        checked = ini_.ReadBool(group.Name(), key, false);
      else
        ini_.WriteBool(group.Name(), key, checked);
      group.Checked[i] = checked;
    }
  }

  void DatePicker(TDateTimePicker& picker) {
    if (!reading_) {
      ini_.WriteString(picker.Name(), u"text", DateToStr(picker.DateTime));
      return;
    }
    TDateTime date = 0;
    if (TryTextToDate(ini_.ReadString(picker.Name(), u"text", u""), date)) picker.DateTime = date;
  }

  void Spin(TSpinEdit& spin) {
    const WideString& s = spin.Name();
    if (!(spin.IsA(TComponentKind::AdvSpinEdit) && spin.IsFloat)) {
      if (reading_)
        spin.Value = ini_.ReadInteger(s, u"value", 0);
      else
        ini_.WriteInteger(s, u"value", spin.Value);
      return;
    }
    if (!reading_) {
      ini_.WriteString(s, u"value", FloatToStr(spin.FloatValue));
      return;
    }
    double v = 0;
    spin.FloatValue = TryStrToFloat(ini_.ReadString(s, u"value", u""), v) ? v : 0;
  }

  void RadioGroup(TRadioGroup& group) { Index(group.Name(), group.ItemIndex, group.Items.size()); }

  void Combo(TComboBox& combo) {
    const WideString& s = combo.Name();
    const bool history = combo.IsA(TComponentKind::HistoryComboBox);
    const bool filter = combo.IsA(TComponentKind::FilterComboBox);
    if (history) combo.Sorted = false;
    if (!reading_) {
      if (history && combo.AutoHistory) combo.AutoHistoryUpdate();
      if (filter) FilterText(combo);
      // An empty text is no entry: it would add an empty item at every save.
      if (!history && !filter && !combo.Text.empty() && combo.IndexOf(combo.Text) < 0) {
        // Text that is not in the list becomes the first item and the selected one: items a, b
        // with text c are stored as c, a, b with index 0. The control on the form changes too, and
        // this has to come before Items writes the list.
        combo.Items.insert(combo.Items.begin(), TListItem{combo.Text});
        combo.ItemIndex = 0;
      }
    }
    Items(s, combo.Items);
    const std::int32_t before = combo.ItemIndex;
    Index(s, combo.ItemIndex, combo.Items.size());
    if (reading_ && combo.ItemIndex != before && combo.ItemIndex >= 0)
      combo.Text = combo.Items[static_cast<std::size_t>(combo.ItemIndex)].text;
    if (reading_ && filter && combo.Text.size() > 20 && combo.Items.size() < 2) combo.BuildList();
  }

  static void FilterText(TComboBox& combo) {
    WideString text = combo.Text;
    // A text with a dot may be the mask of a filter already listed. Then that item is selected and
    // the local text emptied, so that no second entry is inserted for it; other text that is not
    // empty goes to InsertLastText.
    if (!text.empty() && text.find(u'.') != WideString::npos && combo.IndexOf(text) < 0)
      for (std::size_t i = 0; i < combo.Items.size(); ++i)
        if (SameText(GetAFileMask(combo.Items[i].text), text)) {
          combo.ItemIndex = static_cast<std::int32_t>(i);
          text.clear();
          break;
        }
    if (!text.empty()) combo.InsertLastText(text);
  }

  void Lines(const WideString& section, std::vector<WideString>& lines) {
    if (!MEMINI_include_Memos) return;
    TListItems items = ItemsFromTexts(lines);
    // A memo of 80 lines is stored with its first 50. When read, the stored lines replace the
    // memo's own, so a memo without a section ends up empty.
    Items(section, items, static_cast<std::int32_t>(kMaxStoredLines));
    if (reading_) lines = ItemTexts(items);
  }

  void Text(const WideString& section, WideString& text) {
    if (reading_)
      text = ini_.ReadString(section, u"text", u"");
    else
      ini_.WriteString(section, u"text", text);
  }

  void ElEdit(TEdit& edit) {
    using K = TComponentKind;
    const WideString& s = edit.Name();
    if (edit.IsA(K::ElMemo)) return Lines(s, edit.Lines);
    if (edit.IsA(K::ElFileNameEdit) && edit.MultiSelect) return FileList(edit);
    if (edit.Kind() == K::ElEdit && edit.PasswordChar == u'*') return;  // never stored, never read
    if (edit.IsA(K::ElFloatSpinEdit)) {
      if (!reading_) return Text(s, edit.Text);
      const WideString stored = ini_.ReadString(s, u"text", u"");
      if (stored.size() <= kMaxFloatSpinText) edit.Text = stored;
      return;
    }
    if (edit.IsA(K::ElFileNameEdit) || edit.IsA(K::ElFolderNameEdit)) {
      if (!reading_) return ini_.WriteString(s, u"text", ToDriveRelative(edit.Text));
      // The drive is put back before the rule is applied, since the rules look on the disk. A
      // missing file may still give its folder; a missing folder gives an empty text.
      const WideString value = FromDriveRelative(ini_.ReadString(s, u"text", u""));
      edit.Text = edit.IsA(K::ElFileNameEdit) ? FileRule(value) : FolderRule(value);
      return;
    }
    Text(s, edit.Text);
  }

  void FileList(TEdit& edit) {
    const WideString& s = edit.Name();
    if (!reading_) {
      TListItems files = edit.Files;
      for (TListItem& f : files) f.text = ToDriveRelative(f.text);
      ini_.WriteMultiString(s, files, static_cast<std::int32_t>(kMaxStoredLines));
      // Written after the list, because WriteMultiString clears the section.
      ini_.WriteString(s, u"text", ToDriveRelative(edit.Text));
      return;
    }
    TListItems values;
    ini_.ReadMultiString(s, values);
    edit.Files.clear();
    for (TListItem& v : values) edit.Files.push_back(TListItem{FileRule(FromDriveRelative(v.text)), v.object});
    edit.Text = FileRule(FromDriveRelative(ini_.ReadString(s, u"text", u"")));
  }

  void PlainEdit(TEdit& edit) {
    if (edit.IsA(TComponentKind::RichEdit)) return;
    if (edit.IsA(TComponentKind::Memo)) return Lines(edit.Name(), edit.Lines);
    Text(edit.Name(), edit.Text);
  }

  TMyIniFile& ini_;
  bool reading_;
};

std::filesystem::path ProgramIniName() {
  std::filesystem::path p = PathFromWide(RunningProgramFileName());
  // Replaces what follows the last dot of the name: "/opt/app/tool" gives "/opt/app/tool.ini", and
  // "tool-1.2" would give "tool-1.ini".
  p.replace_extension(".ini");
  return p;
}

std::filesystem::path UserDocumentsIniName() {
  return PathFromWide(GetMyDocumentsCorvanFolder()) / ProgramIniName().filename();
}

}  // namespace

void ReadIni(TComponent& form, const std::filesystem::path& file_name) {
  std::error_code ec;
  // Without a file the form must stay as it is: a walk over an empty ini would untick boxes and
  // clear edits, because missing entries read as false, 0 or empty.
  if (file_name.empty() || !std::filesystem::is_regular_file(file_name, ec)) return;
  GuardedCall("ReadIni", false, [&] {
    TMyIniFile ini(file_name);
    TFormWalk(ini, true).WalkContainer(form);
    return true;
  });
}

void ReadIni(TComponent& form) { ReadIni(form, ProgramIniName()); }

void ReadIni(TComponent& form, bool in_user_documents) {
  if (!in_user_documents) return ReadIni(form);
  GuardedCall("ReadIni", false, [&] {
    ReadIni(form, UserDocumentsIniName());
    return true;
  });
}

bool SaveIni(TComponent& form, const std::filesystem::path& file_name) {
  const std::filesystem::path folder = file_name.parent_path();
  // Refuses a file without a folder or with one of at most two characters: "x.ini", "/x.ini" and
  // "/a/x.ini" fail, "/ab/x.ini" passes. The test runs before anything is created.
  if (folder.native().size() <= 2) return false;
  return GuardedCall("SaveIni", false, [&] {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      AddToLogFile(u"form settings not saved, no folder: " + WideFromPath(folder));
      return false;
    }
    // The old content is dropped, so the old file is never read (nor can
    // its being unreadable stop the save).
    TMyIniFile ini;
    // Gives the empty object its file name. As nothing old is carried over, sections of controls
    // that are gone, or switched off for this save, vanish from the file.
    ini.Rename(file_name, false);
    TFormWalk(ini, false).WalkContainer(form);
    return ini.UpdateFile();
  });
}

bool SaveIni(TComponent& form) { return SaveIni(form, ProgramIniName()); }

bool SaveIni(TComponent& form, bool in_user_documents) {
  if (!in_user_documents) return SaveIni(form);
  return GuardedCall("SaveIni", false, [&] { return SaveIni(form, UserDocumentsIniName()); });
}

}  // namespace cv7
