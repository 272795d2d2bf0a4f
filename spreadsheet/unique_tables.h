// The workbook's tables of distinct fonts and distinct cell formats (XFs),
// kept once each and referred to by index as BIFF8's FONT and XF records
// are, with the edit buffer through which a caller loads an entry, changes
// fields and saves it to get the index of the changed entry; and the
// conversions between the records and the FONT and XF record bodies.
//
// Two records are equal when every field is equal: each table indexes a
// byte key built field by field (never the bytes of a padded struct).
// Entries are never changed in place, so the indexes cells hold stay valid.
//
// Safety rules of this unit:
//   1. BiffToFontData and BiffToXFData check the body's length (and the
//      name's character count against the bytes left) before reading, and
//      answer false for a short body, leaving the record at its default.
//   2. Values from a body outside an enumeration's range take the field's
//      default; a font name is cut to the 100 units of its field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/text_measurer.h"
#include "spreadsheet/xls_containers.h"
#include "spreadsheet/xls_formats.h"

namespace cv7 {

// Items are byte strings; the index of an item is its position.
class TVirtualDataTable {
 public:
  TVirtualDataTable() : items_(16383) {}
  // The index of the first equal item, appending the item when none.
  int AddItem(const std::string& item);
  int AddItemWithDuplicates(const std::string& item);
  int FindItem(const std::string& item) const { return items_.IndexByKey(item); }
  int ChangeItem(const std::string& old_item, const std::string& item);
  void Clear() { items_.Clear(); }
  int Count() const { return items_.Count(); }
  const std::string& Items(int index) const { return items_.Strings(index); }

 private:
  THashedStringList items_;
};

constexpr std::size_t kFontNameUnits = 100;

struct TFontData {
  std::uint8_t Bold = 0;
  std::uint8_t Italic = 0;
  std::uint8_t Underline = 0;
  std::uint8_t StrikeOut = 0;
  TXLFontUnderlineStyle UnderlineStyle = xlFontUnderlineNone;
  TXLFontSSStyle SSStyle = xlFontSSNone;
  TXLColorIndex ColorIndex = 57;
  std::uint16_t Height = 10;
  std::array<char16_t, kFontNameUnits> Name{u'A', u'r', u'i', u'a', u'l'};
};

struct TXFData {
  std::uint16_t FontIndex = 0;
  std::uint16_t FormatIndex = 0;
  TCellHAlignment HAlign = xlHAlignGeneral;
  TCellVAlignment VAlign = xlVAlignBottom;
  std::uint8_t Rotation = 0;
  std::uint8_t Wrap = 0;
  TXLPattern FillPattern = xlPatternNone;
  TXLColorIndex FgColor = 57;
  TXLColorIndex BgColor = 58;
  std::uint8_t Merge = 0;
  std::uint8_t Indent = 0;
  TXLColorIndex LeftBorderColor = 58, RightBorderColor = 58, TopBorderColor = 58, BottomBorderColor = 58;
  TXLBorderStyle LeftBorderStyle = bsNone, RightBorderStyle = bsNone, TopBorderStyle = bsNone,
                 BottomBorderStyle = bsNone;
  std::uint8_t StyleXF = 0;
  std::uint8_t Locked = 1;
};

// The key of every field, in declaration order.
std::string FontDataKey(const TFontData& font);
std::string XFDataKey(const TXFData& xf);

void ResetFontData(TFontData& font);
WideString FontDataName(const TFontData& font);
// Zero-fills the field; a name over 100 units is cut.
void SetFontDataName(TFontData& font, WideView name);

std::string FontDataToBiff(const TFontData& font);
bool BiffToFontData(std::string_view body, TFontData& font);
std::string XFDataToBiff(const TXFData& xf);
bool BiffToXFData(std::string_view body, TXFData& xf);
bool IsPlainXF(const TXFData& xf);

// The shared workings of the font and cell-format tables.
template <typename Record, std::string (*KeyOf)(const Record&)>
class TVirtualRecordTable {
 public:
  TVirtualRecordTable() { SaveChangedBuffer(); }
  int Count() const { return data_.Count(); }
  // Copies an entry into the buffer and remembers its key.
  Record& LoadToBuffer(int index) {
    buffer_ = records_.at(static_cast<std::size_t>(CheckedIndex(index)));
    loaded_ = data_.Items(index);
    return buffer_;
  }
  const Record& Entry(int index) const { return records_.at(static_cast<std::size_t>(CheckedIndex(index))); }
  int SaveChangedBuffer() { return Store(data_.ChangeItem(loaded_, KeyOf(buffer_))); }
  int SaveChangedBufferWithDuplicates() { return Store(data_.AddItemWithDuplicates(KeyOf(buffer_))); }
  Record& ClearBuffer() {
    loaded_.clear();
    buffer_ = Record{};
    return buffer_;
  }
  void Clear() {
    data_.Clear();
    records_.clear();
    ClearBuffer();
  }
  Record& Buffer() { return buffer_; }
  int Find(const Record& record) const { return data_.FindItem(KeyOf(record)); }

 private:
  int CheckedIndex(int index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return index;
  }
  int Store(int index) {
    if (index == static_cast<int>(records_.size())) records_.push_back(buffer_);
    return index;
  }
  TVirtualDataTable data_;
  std::vector<Record> records_;
  Record buffer_{};
  std::string loaded_;
};

class TVirtualFontTable : public TVirtualRecordTable<TFontData, FontDataKey> {
 public:
  TFontData& LoadFontToBuffer(int index) { return LoadToBuffer(index); }
  // The pixel extent of a text drawn in font entry font_index (0 by 0 for
  // an empty text), through CurrentTextMeasurer().
  TTextExtent MeasureText(WideView text, int font_index) const;
};

class TVirtualXFTable : public TVirtualRecordTable<TXFData, XFDataKey> {
 public:
  TXFData& LoadXFToBuffer(int index) { return LoadToBuffer(index); }
  int DefaultIndex() const { return default_index_; }
  // The first entry equal to the default format, appending one when none.
  void UpdateDefaultIndex();

 private:
  int default_index_ = 0;
};

}  // namespace cv7
