// The general settings file and its value routines.
//
// ReadWriteGeneralIni moves every setting between the suite's general
// settings file (an ini file named after the controller program, in the
// settings folder) and the settings buffer. Mode 1 reads each key and hands
// the value to the buffer's setter, a missing key giving its read default;
// mode 0 takes each value from the buffer's getter and rewrites the whole
// file (after a backup), with a version number and the date.
//
// The value routines take (ini, value, section, mode, default, key): mode 1
// reads the key into value (the default when it is missing), any other mode
// writes value under the key.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base_types.h"
#include "platform/ini_file.h"

namespace cv7 {

inline constexpr Byte kIniWrite = 0;
inline constexpr Byte kIniRead = 1;

// Reads (mode 1) or writes (mode 0) the general settings file. The settings
// buffer's user read/write folder becomes the file's folder first. Reading
// makes, removes or changes nothing on disk (the program log apart, when the
// settings switch it on); every number read is held to its documented range. Mode 1
// with a missing file shows FailedToFindIni, reads nothing and answers
// false. On a network installation mode 1 may switch to a writable copy in
// the user's folder; file_name then names that copy. Mode 0 answers false
// when the file could not be written (the old file stays as it was).
bool ReadWriteGeneralIni(WideString& file_name, Byte mode);

// A text as an ini file gives it back once written: without outer blanks.
WideString KeptIniText(WideView value);
// Sets a text setting (a record field, a text with a limit) to value as it
// will read back once saved: the setting may shorten the value (at its
// length, a NUL or its limit), and a blank the shortened text then ends
// with is dropped, since a saved value keeps none.
template <typename Get, typename Set>
void SetKeptText(Get get, Set set, WideView value) {
  set(value);
  const WideString kept = WideString(get());
  const WideString trimmed = KeptIniText(kept);
  if (trimmed.size() != kept.size()) set(trimmed);
}

// --- value routines ----------------------------------------------------------
void IniBool(TMemIniFile& ini, bool& value, WideView section, Byte mode, bool default_value, WideView key);
void IniInteger(TMemIniFile& ini, std::int32_t& value, WideView section, Byte mode, std::int32_t default_value,
                WideView key);
// Written plainly (up to 15 significant digits, '.' as separator).
void IniFloat(TMemIniFile& ini, double& value, WideView section, Byte mode, double default_value, WideView key);
// Written as "0." followed by `digits` '#' in the user's default format
// settings; read in that form or with '.'.
void IniFloatFormatted(TMemIniFile& ini, double& value, WideView section, Byte mode, double default_value,
                       WideView key, int digits);
void IniString(TMemIniFile& ini, WideString& value, WideView section, Byte mode, WideView default_value,
               WideView key);
// A folder or file name. Read: with expand, a name starting with the user
// folder placeholder is expanded against the buffer's user read/write
// folder; an empty value gives the (expanded) default. Written: a name
// inside the user folder is written in placeholder form.
void IniFolderString(TMemIniFile& ini, WideString& value, WideView section, Byte mode, WideView default_value,
                     WideView key, bool expand);

// The typeface styles and colours of one word-handling kind in the current
// colour style: "style,style,colour,colour,colour,colour".
void IniFontAndColours(TMemIniFile& ini, int kind, WideView key, Byte mode, WideView section);

// Default column visibility of list type 0, 1 or 10: the keys
// "show <caption> column" of headings 2 .. min(20, count - 1), in the
// section of the list type's tool. A caption repeated within the set gets
// the heading's index: "show % (5) column".
void ShowColumnsIni(int list_type, TMemIniFile& ini, Byte mode);

// --- text forms of values --------------------------------------------------------
// Style bits bold 1, italics 2, underline 4, strikeout 8: each set when its
// word occurs anywhere in the text.
std::uint8_t FontStyleFromText(WideView text);
// "[]" followed by "+bold", "+italics", "+strikeout", "+underline" for the
// styles present, in that order: 5 gives "[]+bold+underline".
WideString FontStyleToText(std::uint8_t style);
// Index 0..12 of a colour-style name (letter case ignored); 7 when absent.
int ColourStyleIndex(WideView name);

struct TSortOrderRec {
  std::array<std::uint8_t, 3> keys{13, 13, 13};
  std::array<bool, 3> set{false, false, false};
};
// Sort keys packed in bytes 0, 1, 2: their names joined by "," (a key
// outside the table of names is left out).
WideString SortOrderToText(std::uint32_t packed_keys);
// Each comma-separated item that names a sort key (letter case ignored)
// fills the next key and sets its flag; unknown items are skipped.
TSortOrderRec SortOrderFromText(WideView text);

// The integers before and after the first separator. When either is not a
// number the TwoNumbersAndComma dialog is shown, a and b stay as they were
// and the answer is false.
bool TwoNumbersFromText(WideView text, WideView separator, std::int32_t& a, std::int32_t& b);
WideString TwoNumbersToText(std::int32_t a, WideView separator, std::int32_t b);

// "name (12)" gives "name" and 12 (0 when the part in parentheses is not a
// number); text without a "(" before a ")" gives "" and 0.
void NameAndNumberFromText(WideView text, WideString& name, std::int32_t& number);

// Colour names: a named colour ("red", letter case ignored), "$00BBGGRR"
// hexadecimal or a decimal number. False (colour unchanged) otherwise.
bool ColourOfAMyColourArrayName(WideView name, std::uint32_t& colour);
// The colour's name, or "$00BBGGRR" for a colour without one.
WideString NameOfAMyColourArrayColour(std::uint32_t colour);

// Tags to ignore: up to six pairs "<*>" separated by blanks ("<*> [*]").
// False (tags unchanged) when the text holds no pair.
bool StringToIgnoreTag_Type(WideView text, std::array<char16_t, 12>& tags);
WideString IgnoreTagsToString(const std::array<char16_t, 12>& tags);

// Word-list tag treatments by name; false for an unknown name.
bool StringToWordListTagTreatment(WideView text, std::uint8_t& treatment);
WideString WordListTagTreatmentToString(std::uint8_t treatment);

// Text markers in the file are readable: "\r", "\n", "\t" and "\\" stand
// for CR, LF, tab and a backslash.
WideString EncodedCRLFTAB(WideView readable);
WideString EncodedCRLFTABToReadableStr(WideView text);

// The folder trimmed and expanded. True when it is an absolute name of a
// folder or of nothing yet (the folder is made when something is saved into
// it); without check also when it still holds the placeholder. With check a
// refused name is logged. Relative folders are never valid. Nothing on disk
// is made or changed: reading the settings only reads.
bool ValidFolder(WideString& folder, bool check);
// The name trimmed and expanded; true when not empty and its folder part is
// valid as ValidFolder has it (or it still holds the placeholder). Nothing
// on disk is made or changed.
bool ValidFileName(WideString& name);

// True when the running program lies on a network file system.
bool Network_Copy();

// Replaces the ini by the writable copy in folder (see ReadWriteGeneralIni).
void SwitchToWritableIni(TMemIniFile& ini, WideString& file_name, WideView folder);

// --- settings kept in this unit ------------------------------------------------
bool GetNeverWarnAboutSlowNetworkRead();
bool GetShowHelpAutomatically();
// The tag-file names read from the file: 0 the tag file, 1 tags to exclude,
// 2 tags to translate ("" until read, or when the file did not exist).
WideString GetIniTagFileName(int kind);

// --- services of other parts ------------------------------------------------------
// Menus: right-click actions and menu shortcuts need the main data module's
// menus. Without these hooks both keys are neither read nor written.
struct TIniMenuHooks {
  std::function<WideString(int tag)> customisable_caption_of_tag;
  std::function<WideString(int tag)> menu_caption_of_tag;
  std::function<void(const std::vector<WideString>& captions)> set_popup_tags_from_captions;
  std::function<bool(int tag, WideView caption, std::uint16_t shortcut)> set_shortcut_unless_in_use;
  std::function<std::uint16_t(WideView text)> text_to_shortcut;
  std::function<WideString(std::uint16_t shortcut)> shortcut_to_text;
};
void SetIniMenuHooks(const TIniMenuHooks& hooks);

// Copies the settings files of one folder into another (network
// installations); without it nothing is copied.
using TCopySettingsProc = std::function<bool(WideView from_folder, WideView to_folder)>;
void SetCopySettingsProc(TCopySettingsProc proc);

}  // namespace cv7
