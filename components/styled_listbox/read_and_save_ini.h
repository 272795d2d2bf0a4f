// Remembered control values: each form's controls stored in a settings
// file of their own and put back when the form shows again.
//
// The file (TMyIniFile): UTF-16 little-endian with its byte-order mark,
// lines ended by CR LF; four header lines and an empty line, then one
// section per stored control (named after the control), its key lines in
// the order written and an empty line. Lists (items, memo lines, file
// lists) are "[v<n>]=text" lines counting from 0, "[c<n>]" for a ticked
// item when MEMINI_include_checklistbox_checkeds is on, then "i=<selected>".
// The layout is in docs/FORMATS.md.
//
// Safety rules of this unit
// 1. A save replaces the file through a temporary file and a rename: a
//    failed save answers false, logs why, and leaves the old file whole.
// 2. Nothing throws out of ReadIni or SaveIni; an unreadable file reads as
//    nothing and is logged.
// 3. Password edits are never written, and a value stored for one is not
//    read.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/ini_file.h"
#include "platform/ui/controls.h"

namespace cv7 {

// Process-wide switches, all false at load: list boxes stored at all; ticks
// of check list boxes stored; memo lines stored.
extern bool MEMINI_include_Listboxes;
extern bool MEMINI_include_checklistbox_checkeds;
extern bool MEMINI_include_Memos;

// The four header lines of every file, in order.
extern const std::array<WideView, 4> kMyIniHeaderLines;

class TMyIniFile : public TMemIniFile {
 public:
  TMyIniFile();  // no file until Rename
  // Loads the file when it exists; raises EFOpenError when it cannot be read.
  explicit TMyIniFile(const std::filesystem::path& file_name);

  // r.g.b (decimal, each cut to 8 bits), a standard colour name ("clRed"),
  // "#" or not, a decimal or "$" hexadecimal value; anything else, or a
  // missing key, gives def.
  TColor ReadColor(WideView section, WideView name, TColor def) const;
  // The standard name when the colour has one, else "$" and 8 upper-case
  // hexadecimal digits.
  void WriteColor(WideView section, WideView name, TColor colour);

  // The section's values in order; with the ticks switch on, an item whose
  // key begins "[c" gets object 1. A last "i=<integer>" line is left out; a
  // line without "=" is kept whole. Empty for a missing section.
  void ReadMultiString(WideView section, TListItems& list) const;
  // Erases the section, then writes the first max_to_write items (all when
  // negative).
  void WriteMultiString(WideView section, const TListItems& list, std::int32_t max_to_write = -1);
  void WriteOneString(WideView section, WideView s, bool object_set, std::int32_t n);

  // The lines UpdateFile writes, header first.
  std::vector<WideString> FileLines() const;
  std::vector<std::uint8_t> FileBytes() const;
  // Writes the file by safe replacement; false (logged) on failure.
  bool UpdateFile() override;
};

// The text form of a colour (as WriteColor writes it) and its reading.
WideString ColourToText(TColor colour);
bool TextToColour(WideView text, TColor& colour);

// The drive of the running program: the mount point of its file, with a
// trailing '/'.
WideString ProgramDrive();
// Replaces it (tests); empty goes back to the real one.
void SetProgramDriveForTesting(WideView drive);
inline constexpr WideView kAppDriveMarker = u"app_drive$";
WideString ToDriveRelative(WideView path);
WideString FromDriveRelative(WideView value);

// Restores the form's controls from the file; nothing when the name is
// empty or the file is missing or unreadable.
void ReadIni(TComponent& form, const std::filesystem::path& file_name);
// ...from the program's file name with the extension ".ini".
void ReadIni(TComponent& form);
// ...from that name in the user's documents folder (GetMyDocumentsCorvanFolder).
void ReadIni(TComponent& form, bool in_user_documents);

// Stores the form's controls in the file, dropping its old content. False
// when nothing was stored: a name without a folder (2 characters or less),
// or a failure (logged; the old file stays whole).
bool SaveIni(TComponent& form, const std::filesystem::path& file_name);
bool SaveIni(TComponent& form);
bool SaveIni(TComponent& form, bool in_user_documents);

}  // namespace cv7
