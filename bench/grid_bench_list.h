// A result list of generated rows for the grid benchmarks: no entries are
// stored; every cell is made from its row number when the grid asks, as a
// word list's row would be (a word, a frequency, a share).
#pragma once

#include <memory>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/work_cv_base.h"
#include "platform/format.h"

namespace cv7::bench {

class TGeneratedList : public TCVBaseDataClass {
 public:
  explicit TGeneratedList(std::int32_t rows, bool same_width = false)
      : TCVBaseDataClass(nullptr, nullptr, 0, 0, true, 1252, 1033, 0), rows_(rows), same_width_(same_width) {}
  // same_width: every row's texts as wide as in a list of 10,000,000 rows
  // (words of seven digits, frequencies counted down from 10,000,000), so
  // that lists of different lengths show texts of one width.
  static std::unique_ptr<TGeneratedList> Make(std::int32_t rows, bool same_width = false) {
    auto list = CreateList<TGeneratedList>(rows, same_width);
    auto heading = [](std::int16_t col, WideView caption, bool numeric, std::int32_t decimals, std::int16_t width) {
      grid_head_type32 h;
      h.caption = WideString(caption);
      h.SetOriginalColumn(col);
      h.SetVisible(true);
      h.SetWidth(width);
      h.SetNumeric(numeric);
      h.SetDecimalPlaces(decimals);
      h.SetAlignment(numeric ? 2 : 1);
      return h;
    };
    TGridHeaderList& g = *list->GridHeadings();
    g.AddOne(heading(0, u"N", true, 0, 60));
    g.AddOne(heading(1, u"Word", false, 0, 200));
    g.AddOne(heading(2, u"Freq", true, 0, 100));
    g.AddOne(heading(3, u"%", true, 2, 100));
    g.AddOne(heading(4, u"Texts", true, 0, 100));
    return list;
  }
  std::int32_t OverallCount() override { return rows_; }
  void DrawgridDataRec(std::int32_t col, std::int32_t& row, Byte kind, drawgrid_data_rec& d) override {
    TCVBaseDataClass::DrawgridDataRec(col, row, kind, d);
    if (d.is_fixed || !d.is_data_row) return;
    const std::int32_t top = same_width_ ? 10000000 : rows_;
    switch (d.true_column) {
      case 1:
        d.text = u"word" + (same_width_ ? Padded(row) : IntToStr(row));
        break;
      case 2:
        d.value = static_cast<Single>(top - row);
        d.data_type = ddt_integer;
        break;
      case 3:
        d.value = static_cast<Single>(top - row) / 1000.0f;
        d.data_type = ddt_decimal;
        break;
      case 4: d.value = static_cast<Single>(row % 97); d.data_type = ddt_integer; break;
      default: break;
    }
  }

 private:
  static WideString Padded(std::int32_t n) {
    WideString digits = IntToStr(n);
    return WideString(digits.size() < 7 ? 7 - digits.size() : 0, u'0') + digits;
  }
  std::int32_t rows_;
  bool same_width_;
};

}  // namespace cv7::bench
