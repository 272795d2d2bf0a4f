#include "spreadsheet/sheet_items.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/large_arrays.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_settings.h"

namespace cv7 {
namespace {

// A format index under construction: the formatting properties applied to
// it change only the index, nothing is stored.
struct TScratchItem : TFormattingProperties<TScratchItem> {
  TScratchItem(TCommonWorkbookCellData& d, int x) : data(&d), xf(x) {}
  TCommonWorkbookCellData& Common() const { return *data; }
  int XFTableIndex() const { return xf; }
  void ApplyXF(const TXFChange& c) {
    if (const auto n = ChangedXF(*data, xf, c)) xf = *n;
  }
  void ApplyOwnXF(const TXFChange& c) { ApplyXF(c); }
  void ApplyFont(const TFontChange& c) {
    if (const auto n = ChangedFontXF(*data, xf, c)) xf = *n;
  }
  TCommonWorkbookCellData* data;
  int xf;
};

template <typename V>
V Either(V row, V column, V unless) {
  return row != unless ? row : column;
}

// The format of a cell whose row and column both have formats of their
// own, built property by property in a fixed order (each step may add a
// record to the tables, as setting the properties one by one would).
int CombinedXF(TCommonWorkbookCellData& data, int row_xf, int column_xf) {
  const TXFData r = data.XFTable.Entry(row_xf);
  const TXFData c = data.XFTable.Entry(column_xf);
  const TFontData rf = data.FontTable.Entry(r.FontIndex);
  const TFontData cf = data.FontTable.Entry(c.FontIndex);
  TScratchItem cell(data, data.XFTable.DefaultIndex());
  const TCellBorderIndex edges[] = {xlBorderLeft, xlBorderRight, xlBorderTop, xlBorderBottom};
  const TScratchItem row_item(data, row_xf), column_item(data, column_xf);
  for (TCellBorderIndex e : edges)
    cell.SetBorderColorIndex(
        e, Either(row_item.GetBorderColorIndex(e), column_item.GetBorderColorIndex(e), TXLColorIndex{58}));
  for (TCellBorderIndex e : edges)
    cell.SetBorderStyle(e, Either(row_item.GetBorderStyle(e), column_item.GetBorderStyle(e), bsNone));
  cell.SetFillPatternBGColorIndex(Either(r.BgColor, c.BgColor, TXLColorIndex{58}));
  cell.SetFillPatternFGColorIndex(Either(r.FgColor, c.FgColor, TXLColorIndex{57}));
  cell.SetFontColorIndex(Either(rf.ColorIndex, cf.ColorIndex, TXLColorIndex{57}));
  cell.SetFillPattern(Either(r.FillPattern, c.FillPattern, xlPatternNone));
  cell.SetFormatStringIndex(Either<int>(r.FormatIndex, c.FormatIndex, 0));
  cell.SetHAlign(Either(r.HAlign, c.HAlign, xlHAlignGeneral));
  cell.SetVAlign(Either(r.VAlign, c.VAlign, xlVAlignTop));
  cell.SetRotation(Either<std::uint8_t>(r.Rotation, c.Rotation, 0));
  cell.SetIndent(Either<std::uint8_t>(r.Indent, c.Indent, 0));
  cell.SetFontUnderlineStyle(Either(rf.UnderlineStyle, cf.UnderlineStyle, xlFontUnderlineNone));
  cell.SetFontSSStyle(Either(rf.SSStyle, cf.SSStyle, xlFontSSNone));
  cell.SetWrap(r.Wrap != 0 || c.Wrap != 0);
  cell.SetFontBold(rf.Bold != 0 || cf.Bold != 0);
  cell.SetFontItalic(rf.Italic != 0 || cf.Italic != 0);
  cell.SetFontUnderline(rf.Underline != 0 || cf.Underline != 0);
  cell.SetFontStrikeOut(rf.StrikeOut != 0 || cf.StrikeOut != 0);
  cell.SetFontName(Either(FontDataName(rf), FontDataName(cf), WideString(u"Arial")));
  cell.SetFontHeight(Either<std::uint16_t>(rf.Height, cf.Height, 10));
  return cell.xf;
}

}  // namespace

// ---- stored values

namespace {

using TStorage = TCellValue::Storage;
static_assert(std::is_same_v<std::variant_alternative_t<TStoredCellValue::kAnsiKind, TStorage>, AnsiString>);
static_assert(std::is_same_v<std::variant_alternative_t<TStoredCellValue::kWideKind, TStorage>, WideString>);
static_assert(std::variant_size_v<TStorage> == TStoredCellValue::kWideKind + 1);

// The kind a free slot of the store carries.
constexpr std::uint8_t kFreeKind = 0xFF;
constexpr std::uint8_t kDateKind = 12;
static_assert(std::is_same_v<std::variant_alternative_t<kDateKind, TStorage>, TDateValue>);

template <std::size_t I>
TCellValue UnpackAt(std::uint64_t bits) {
  using T = std::variant_alternative_t<I, TStorage>;
  if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, TNullValue>) {
    return TCellValue(TStorage(std::in_place_index<I>));
  } else if constexpr (std::is_same_v<T, TCurrencyValue>) {
    return TCellValue(TCurrencyValue{std::bit_cast<std::int64_t>(bits)});
  } else if constexpr (std::is_same_v<T, TDateValue>) {
    return TCellValue(TDateValue{std::bit_cast<double>(bits)});
  } else if constexpr (std::is_arithmetic_v<T>) {
    T v;
    std::memcpy(&v, &bits, sizeof(T));
    return TCellValue(TStorage(std::in_place_index<I>, v));
  } else {
    return TCellValue();  // texts are unpacked with their entry
  }
}

template <std::size_t... I>
TCellValue UnpackNonText(std::uint8_t kind, std::uint64_t bits, std::index_sequence<I...>) {
  using TUnpack = TCellValue (*)(std::uint64_t);
  static constexpr TUnpack unpack[] = {&UnpackAt<I>...};
  return unpack[kind](bits);
}

TCellValue UnpackNonText(const TStoredCellValue& v) {
  return UnpackNonText(v.Kind, v.Bits, std::make_index_sequence<std::variant_size_v<TStorage>>());
}

// The bits of a value that is not a text.
std::uint64_t PackNonText(const TStorage& value) {
  return std::visit(
      [](const auto& v) -> std::uint64_t {
        using T = std::decay_t<decltype(v)>;
        std::uint64_t bits = 0;
        if constexpr (std::is_same_v<T, TCurrencyValue>)
          bits = std::bit_cast<std::uint64_t>(v.Scaled);
        else if constexpr (std::is_same_v<T, TDateValue>)
          bits = std::bit_cast<std::uint64_t>(v.Days);
        else if constexpr (std::is_arithmetic_v<T>)
          std::memcpy(&bits, &v, sizeof(T));
        return bits;
      },
      value);
}

// Rooms for elements that never move, in chunks that double in size: 1024
// rooms, then 2048, 4096 and so on, so a small sheet holds little and a
// large one few chunks; chunks of 2 MiB and more are backed by huge pages
// (platform/large_arrays.h), a page fault for each 2 MiB filled instead of
// one for each 4 KiB. Rooms are raw memory: the owner constructs and
// destroys what it keeps in them.
template <typename T>
class TGrowingRooms {
 public:
  TGrowingRooms() = default;
  TGrowingRooms(const TGrowingRooms&) = delete;
  TGrowingRooms& operator=(const TGrowingRooms&) = delete;
  ~TGrowingRooms() { Shrink(0); }

  T* Room(std::size_t index) const {
    const std::size_t t = index + kFirst;
    const unsigned high = static_cast<unsigned>(std::bit_width(t)) - 1;
    return chunks_[high - kFirstBits] + (t - (std::size_t{1} << high));
  }
  // Rooms up to index exist.
  void Cover(std::size_t index) {
    while (Capacity() <= index) {
      const std::size_t count = kFirst << chunks_.size();
      chunks_.push_back(static_cast<T*>(AllocateLargeArray(count * sizeof(T), alignof(T))));
    }
  }
  // Keeps the chunks that rooms below count need.
  void Shrink(std::size_t count) {
    while (!chunks_.empty() && Capacity() - (kFirst << (chunks_.size() - 1)) >= count) {
      FreeLargeArray(chunks_.back(), (kFirst << (chunks_.size() - 1)) * sizeof(T), alignof(T));
      chunks_.pop_back();
    }
  }

 private:
  static constexpr unsigned kFirstBits = 10;
  static constexpr std::size_t kFirst = std::size_t{1} << kFirstBits;
  std::size_t Capacity() const { return (kFirst << chunks_.size()) - kFirst; }
  std::vector<T*> chunks_;
};

}  // namespace

// ---- the cell store

// Slots hold the records in storage order, in chunks that never move; a
// removal leaves a free slot that the next positional access closes,
// renumbering everything once. The position index is open addressing from
// the 32-bit key (row, column) to a slot, probed linearly with
// backward-shift removal; a key may be held by two slots for a moment while
// a block moves. Once a line is first visited, each row and column keeps
// the slots stored in it, appended as cells are stored or moved there, in
// chains of small nodes of one shared pool (a row list costs no allocation
// of its own): entries of cells removed or moved away are dropped, and the
// order restored, when the line is next visited.
class TCells::TStore {
 public:
  TStore() = default;
  TStore(const TStore&) = delete;
  TStore& operator=(const TStore&) = delete;
  ~TStore() { Clear(); }

  int Count() const { return static_cast<int>(live_); }
  const TCellTexts& Texts() const { return texts_; }

  TCellRecord* Find(std::uint16_t row, std::uint16_t col) {
    const std::uint32_t slot = FindSlot(KeyOf(row, col));
    return slot == kNone ? nullptr : &Slot(slot);
  }

  TCellRecord& Add(std::uint16_t row, std::uint16_t col, int xf) {
    Reserve();
    const auto slot = static_cast<std::uint32_t>(size_);
    records_.Cover(slot);
    TCellRecord& r = *::new (static_cast<void*>(records_.Room(slot))) TCellRecord;
    ++size_;
    r.Row = row;
    r.Col = col;
    r.XF = xf;
    Place(KeyOf(row, col), slot);
    ++live_;
    AddToLines(slot, row, col);
    return r;
  }

  void Remove(std::uint16_t row, std::uint16_t col) {
    const std::size_t entry = FindEntry(KeyOf(row, col), kNone);
    if (entry == kNoEntry) return;
    const std::uint32_t slot = table_[entry].slot - 1;
    EraseEntry(entry);
    TCellRecord& r = Slot(slot);
    ReleaseValue(r.Value);
    r.Extras.reset();
    r.Value.Kind = kFreeKind;
    --live_;
  }

  TCellRecord& At(int index) {
    Compact();
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return Slot(static_cast<std::uint32_t>(index));
  }

  void ChangePosition(int index, std::uint16_t row, std::uint16_t col) {
    TCellRecord& r = At(index);
    Reserve();
    const auto slot = static_cast<std::uint32_t>(index);
    const std::size_t entry = FindEntry(KeyOf(r.Row, r.Col), slot);
    if (entry != kNoEntry) EraseEntry(entry);
    r.Row = row;
    r.Col = col;
    Place(KeyOf(row, col), slot);
    AddToLines(slot, row, col);
  }

  void Clear() {
    DestroySlots(0);
    records_.Shrink(0);
    live_ = 0;
    texts_.Clear();
    FreeTable();
    used_ = 0;
    rows_.clear();
    columns_.clear();
    nodes_.Shrink(0);
    node_count_ = 0;
    free_nodes_ = kNone;
    line_entries_ = 0;
    lines_built_ = false;
  }

  // ---- values

  TCellValue ValueOf(const TStoredCellValue& v) const {
    if (v.Kind == TStoredCellValue::kWideKind) return TCellValue(WideString(texts_.Wide(v.TextId())));
    if (v.Kind == TStoredCellValue::kAnsiKind) return TCellValue(AnsiString(texts_.Ansi(v.TextId())));
    return UnpackNonText(v);
  }

  bool Equals(const TStoredCellValue& v, const TCellValue& value) const {
    if (v.Kind != value.Data().index()) return false;
    if (v.Kind == TStoredCellValue::kWideKind) return texts_.Wide(v.TextId()) == std::get<WideString>(value.Data());
    if (v.Kind == TStoredCellValue::kAnsiKind) return texts_.Ansi(v.TextId()) == std::get<AnsiString>(value.Data());
    return UnpackNonText(v) == value;
  }

  void SetValue(TStoredCellValue& v, const TCellValue& value) {
    TStoredCellValue fresh;
    fresh.Kind = static_cast<std::uint8_t>(value.Data().index());
    if (fresh.Kind == TStoredCellValue::kWideKind)
      fresh.Bits = texts_.Acquire(WideView(std::get<WideString>(value.Data())));
    else if (fresh.Kind == TStoredCellValue::kAnsiKind)
      fresh.Bits = texts_.Acquire(std::string_view(std::get<AnsiString>(value.Data())));
    else
      fresh.Bits = PackNonText(value.Data());
    // The old text goes after the new one is held: they may be one entry.
    ReleaseValue(v);
    v = fresh;
  }

  void ReserveCells(std::size_t count) {
    std::size_t size = std::max<std::size_t>(1024, table_size_);
    while (size < 2 * (used_ + count)) size *= 2;
    if (size > table_size_) Grow(size);
  }

  std::uint32_t HoldText(const TCellValue& value) {
    if (value.TextLength() > 65535) throw EXLSError(TXLSErrorCode::EXLS_BADCELLVALUE);
    if (const auto* wide = std::get_if<WideString>(&value.Data())) return texts_.Acquire(WideView(*wide));
    if (const auto* ansi = std::get_if<AnsiString>(&value.Data())) return texts_.Acquire(std::string_view(*ansi));
    throw EXLSError(TXLSErrorCode::EXLS_BADCELLVALUE);
  }

  void ReleaseText(std::uint32_t id) { texts_.Release(id); }

  // An entry's holders count cells, so an equal text (the same entry) is
  // left as it is.
  void SetHeldText(TStoredCellValue& v, std::uint32_t id) {
    if (v.IsText() && v.TextId() == id) return;
    texts_.AddHolder(id);
    ReleaseValue(v);
    v.Kind = texts_.IsWide(id) ? TStoredCellValue::kWideKind : TStoredCellValue::kAnsiKind;
    v.Bits = id;
  }

  // The cells of a row (or column), in storage order.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> CellsOfLine(bool row, std::uint16_t line) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> cells;
    if (!lines_built_) RebuildLines();
    std::vector<TLine>& lines = row ? rows_ : columns_;
    if (line >= lines.size()) return cells;
    TLine& l = lines[line];
    std::vector<std::uint32_t> slots;
    for (std::uint32_t n = l.head; n != kNone; n = Node(n).next) {
      const std::uint32_t fill = n == l.tail ? l.tail_fill : kNodeSlots;
      slots.insert(slots.end(), Node(n).slots, Node(n).slots + fill);
    }
    const std::size_t before = slots.size();
    std::erase_if(slots, [&](std::uint32_t s) {
      const TCellRecord& r = Slot(s);
      return r.Value.Kind == kFreeKind || (row ? r.Row : r.Col) != line;
    });
    const bool sorted = std::is_sorted(slots.begin(), slots.end());
    if (!sorted) std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    if (!sorted || slots.size() != before) {
      line_entries_ -= before - slots.size();
      FreeChain(l);
      for (std::uint32_t s : slots) Append(l, s);
    }
    cells.reserve(slots.size());
    for (std::uint32_t s : slots) cells.emplace_back(Slot(s).Row, Slot(s).Col);
    return cells;
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
  static constexpr std::uint32_t kNodeSlots = 7;

  // Zeroed memory is a table of free entries.
  struct Entry {
    std::uint32_t key;
    std::uint32_t slot;  // the slot plus 1; 0: free
  };
  // Up to seven slots of a line and the next node of its chain.
  struct TLineNode {
    std::uint32_t slots[kNodeSlots];
    std::uint32_t next;
  };
  struct TLine {
    std::uint32_t head = kNone;
    std::uint32_t tail = kNone;
    std::uint32_t tail_fill = 0;
  };

  TCellRecord& Slot(std::uint32_t slot) const { return *std::launder(records_.Room(slot)); }
  // The records of the slots from first on are destroyed; their rooms stay.
  void DestroySlots(std::size_t first) {
    for (std::size_t slot = first; slot < size_; ++slot) Slot(static_cast<std::uint32_t>(slot)).~TCellRecord();
    size_ = first;
  }
  TLineNode& Node(std::uint32_t n) const { return *nodes_.Room(n); }

  void ReleaseValue(const TStoredCellValue& v) {
    if (v.IsText()) texts_.Release(v.TextId());
  }

  static std::uint32_t KeyOf(std::uint16_t row, std::uint16_t col) {
    return (static_cast<std::uint32_t>(row) << 16) | col;
  }
  // A row's cells start at a spread position and take neighbouring
  // entries, so the cells of one row share cache lines.
  std::size_t Home(std::uint32_t key) const {
    return ((((key >> 16) * 0x9E3779B1u) >> shift_) + (key & 0xFFFF)) & mask_;
  }

  // The entry of key (of that slot, unless slot is kNone).
  std::size_t FindEntry(std::uint32_t key, std::uint32_t slot) const {
    if (table_size_ == 0) return kNoEntry;
    for (std::size_t at = Home(key);; at = (at + 1) & mask_) {
      const Entry& e = table_[at];
      if (e.slot == 0) return kNoEntry;
      if (e.key == key && (slot == kNone || e.slot == slot + 1)) return at;
    }
  }
  std::uint32_t FindSlot(std::uint32_t key) const {
    const std::size_t at = FindEntry(key, kNone);
    return at == kNoEntry ? kNone : table_[at].slot - 1;
  }

  // Room for one more entry, made before anything changes.
  void Reserve() {
    if (2 * (used_ + 1) > table_size_) Grow(std::max<std::size_t>(1024, 2 * table_size_));
  }
  void Place(std::uint32_t key, std::uint32_t slot) {
    std::size_t at = Home(key);
    while (table_[at].slot != 0) at = (at + 1) & mask_;
    table_[at] = {key, slot + 1};
    ++used_;
  }
  void EraseEntry(std::size_t hole) {
    for (std::size_t next = (hole + 1) & mask_; table_[next].slot != 0; next = (next + 1) & mask_) {
      const std::size_t home = Home(table_[next].key);
      // The entry may move back into the hole when its home is not in the
      // (cyclic) stretch after the hole up to it.
      const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
      if (stays) continue;
      table_[hole] = table_[next];
      hole = next;
    }
    table_[hole].slot = 0;
    --used_;
  }
  void Resize(std::size_t size) {
    FreeTable();
    table_ = static_cast<Entry*>(AllocateLargeArray(size * sizeof(Entry), alignof(Entry)));
    std::memset(static_cast<void*>(table_), 0, size * sizeof(Entry));
    table_size_ = size;
    mask_ = size - 1;
    shift_ = 32 - static_cast<unsigned>(std::countr_zero(size));
    used_ = 0;
  }
  // The entries as they are, in a table of the new size: the old table
  // holds every key, so no record is read.
  void Grow(std::size_t size) {
    Entry* const old = std::exchange(table_, nullptr);
    const std::size_t old_size = std::exchange(table_size_, 0);
    Resize(size);
    for (std::size_t i = 0; i < old_size; ++i)
      if (old[i].slot != 0) Place(old[i].key, old[i].slot - 1);
    if (old != nullptr) FreeLargeArray(old, old_size * sizeof(Entry), alignof(Entry));
  }
  void FreeTable() {
    if (table_ != nullptr) FreeLargeArray(table_, table_size_ * sizeof(Entry), alignof(Entry));
    table_ = nullptr;
    table_size_ = 0;
  }
  // Every live slot indexed again (after the slots were renumbered).
  void Reindex() {
    Resize(table_size_);
    for (std::uint32_t slot = 0; slot < size_; ++slot) {
      const TCellRecord& r = Slot(slot);
      if (r.Value.Kind != kFreeKind) Place(KeyOf(r.Row, r.Col), slot);
    }
  }

  void Append(TLine& l, std::uint32_t slot) {
    if (l.tail == kNone || l.tail_fill == kNodeSlots) {
      std::uint32_t n;
      if (free_nodes_ != kNone) {
        n = free_nodes_;
        free_nodes_ = Node(n).next;
      } else {
        n = node_count_++;
        nodes_.Cover(n);
      }
      Node(n).next = kNone;
      if (l.tail == kNone)
        l.head = n;
      else
        Node(l.tail).next = n;
      l.tail = n;
      l.tail_fill = 0;
    }
    Node(l.tail).slots[l.tail_fill++] = slot;
  }
  void FreeChain(TLine& l) {
    if (l.head != kNone) {
      Node(l.tail).next = free_nodes_;
      free_nodes_ = l.head;
    }
    l = TLine{};
  }
  // The row and column lists are made at the first visit of a line and
  // kept from then on: a sheet filled or read and then saved never needs
  // them.
  void AddToLines(std::uint32_t slot, std::uint16_t row, std::uint16_t col) {
    if (!lines_built_) return;
    // A fresh index holds two entries a cell; twice that means as many
    // stale entries as live ones.
    if (line_entries_ > 4 * live_ + 4096) RebuildLines();
    AppendToLines(slot, row, col);
  }
  void AppendToLines(std::uint32_t slot, std::uint16_t row, std::uint16_t col) {
    if (rows_.size() <= row) rows_.resize(std::size_t{row} + 1);
    if (columns_.size() <= col) columns_.resize(std::size_t{col} + 1);
    Append(rows_[row], slot);
    Append(columns_[col], slot);
    line_entries_ += 2;
  }
  void RebuildLines() {
    for (auto& l : rows_) l = TLine{};
    for (auto& l : columns_) l = TLine{};
    node_count_ = 0;
    free_nodes_ = kNone;
    line_entries_ = 0;
    lines_built_ = true;
    for (std::uint32_t slot = 0; slot < size_; ++slot) {
      const TCellRecord& r = Slot(slot);
      if (r.Value.Kind != kFreeKind) AppendToLines(slot, r.Row, r.Col);
    }
  }

  // Closes the free slots left by removals; every index is built again.
  void Compact() {
    if (live_ == size_) return;
    std::size_t to = 0;
    for (std::size_t from = 0; from < size_; ++from) {
      TCellRecord& r = Slot(static_cast<std::uint32_t>(from));
      if (r.Value.Kind == kFreeKind) continue;
      if (to != from) Slot(static_cast<std::uint32_t>(to)) = std::move(r);
      ++to;
    }
    DestroySlots(to);
    records_.Shrink(size_);
    Reindex();
    if (lines_built_) RebuildLines();
  }

  TGrowingRooms<TCellRecord> records_;
  std::size_t size_ = 0;  // slots in use, free ones included (their records exist)
  std::size_t live_ = 0;
  TCellTexts texts_;
  Entry* table_ = nullptr;
  std::size_t table_size_ = 0;
  std::size_t mask_ = 0;
  unsigned shift_ = 32;
  std::size_t used_ = 0;
  std::vector<TLine> rows_, columns_;
  TGrowingRooms<TLineNode> nodes_;
  std::uint32_t node_count_ = 0;
  std::uint32_t free_nodes_ = kNone;  // chained through next
  std::size_t line_entries_ = 0;
  bool lines_built_ = false;
};

// ---- cells

TCells::TCells(TCommonWorkbookCellData& common) : common_(&common), items_(std::make_unique<TStore>()) {}

TCells::~TCells() = default;

int TCells::Count() const { return items_->Count(); }

TCellValue TCells::ValueOf(const TCellRecord& record) const { return items_->ValueOf(record.Value); }

const TCellTexts& TCells::Texts() const { return items_->Texts(); }

void TCells::ReserveCells(std::size_t count) { items_->ReserveCells(count); }

std::uint32_t TCells::HoldText(const TCellValue& text) { return items_->HoldText(text); }

void TCells::ReleaseText(std::uint32_t id) { items_->ReleaseText(id); }

void TCells::Clear() {
  items_->Clear();
  hyperlink_ranges_.clear();
}

void TCells::SetRowsColumns(TCustomRowCols* rows, TCustomRowCols* columns) {
  rows_ = rows;
  columns_ = columns;
}

std::string TCells::Key(std::uint16_t row, std::uint16_t col) {
  std::string key;
  PutWord(key, row);
  PutWord(key, col);
  return key;
}

TCell TCells::GetItem(int row, int column) {
  if (column > 255) throw EXLSError(TXLSErrorCode::EXLS_BADROWCOL);
  return TCell(*this, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column));
}

std::optional<TCell> TCells::Find(int row, int column) {
  if (!IsValidRow(row) || !IsValidColumn(column)) return std::nullopt;
  const auto r = static_cast<std::uint16_t>(row);
  const auto c = static_cast<std::uint16_t>(column);
  if (Record(r, c) == nullptr) return std::nullopt;
  return TCell(*this, r, c);
}

TCell TCells::ItemAt(int index) {
  const TCellRecord& r = RecordAt(index);
  return TCell(*this, r.Row, r.Col);
}

const TCellRecord& TCells::RecordAt(int index) { return items_->At(index); }

void TCells::ForEachInRow(std::uint16_t row, const std::function<void(TCell&)>& visit) {
  for (const auto& [r, c] : items_->CellsOfLine(true, row)) {
    TCell cell(*this, r, c);
    visit(cell);
  }
}

void TCells::ForEachInColumn(std::uint16_t col, const std::function<void(TCell&)>& visit) {
  for (const auto& [r, c] : items_->CellsOfLine(false, col)) {
    TCell cell(*this, r, c);
    visit(cell);
  }
}

const TCellHyperlinkRange* TCells::HyperlinkRangeOf(std::uint16_t row, std::uint16_t col) const {
  for (auto it = hyperlink_ranges_.rbegin(); it != hyperlink_ranges_.rend(); ++it)
    if (row >= it->Area.RowFrom && row <= it->Area.RowTo && col >= it->Area.ColumnFrom && col <= it->Area.ColumnTo)
      return &*it;
  return nullptr;
}

TCellRecord* TCells::Record(std::uint16_t row, std::uint16_t col) { return items_->Find(row, col); }

TCellRecord& TCells::Store(std::uint16_t row, std::uint16_t col, int xf) {
  if (TCellRecord* r = Record(row, col)) return *r;
  return items_->Add(row, col, xf);
}

void TCells::Remove(std::uint16_t row, std::uint16_t col) { items_->Remove(row, col); }

void TCells::ChangeCellPosition(int index, std::uint16_t row, std::uint16_t col) {
  items_->ChangePosition(index, row, col);
}

int TCells::InheritedXF(std::uint16_t row, std::uint16_t col) {
  const int plain = common_->XFTable.DefaultIndex();
  if (common_->ProcessingState == psReading) return plain;
  // The common case of a sheet without row or column formats: no lookups.
  if ((rows_ == nullptr || rows_->Count() == 0) && (columns_ == nullptr || columns_->Count() == 0)) return plain;
  const TRowColRecord* r = rows_ == nullptr ? nullptr : rows_->Record(row);
  const TRowColRecord* c = columns_ == nullptr ? nullptr : columns_->Record(col);
  const int row_xf = r == nullptr ? plain : r->XF;
  const int column_xf = c == nullptr ? plain : c->XF;
  if (row_xf == plain) return column_xf;
  if (column_xf == plain) return row_xf;
  return CombinedXF(*common_, row_xf, column_xf);
}

TCellRecord* TCell::Record() const { return owner_->Record(row_, col_); }

TCellRecord& TCell::StoredRecord() {
  if (TCellRecord* r = Record()) return *r;
  return owner_->Store(row_, col_, owner_->InheritedXF(row_, col_));
}

TCellExtras& TCell::Extras() {
  TCellRecord& r = StoredRecord();
  if (!r.Extras) r.Extras = std::make_unique<TCellExtras>();
  return *r.Extras;
}

TCommonWorkbookCellData& TCell::Common() const { return owner_->Common(); }

int TCell::XFTableIndex() const {
  const TCellRecord* r = Record();
  return r != nullptr ? r->XF : owner_->InheritedXF(row_, col_);
}

void TCell::SetXFTableIndex(int xf) {
  Common().XFTable.Entry(xf);  // the range check
  TakeXF(xf, true);
}

void TCell::TakeXF(int xf, bool store) {
  if (TCellRecord* r = Record())
    r->XF = xf;
  else if (store)
    owner_->Store(row_, col_, xf);
}

void TCell::ApplyXF(const TXFChange& change) {
  if (const auto n = ChangedXF(Common(), XFTableIndex(), change))
    TakeXF(*n, change.AlwaysStore || *n != Common().XFTable.DefaultIndex());
}

void TCell::ApplyFont(const TFontChange& change) {
  if (const auto n = ChangedFontXF(Common(), XFTableIndex(), change)) TakeXF(*n, true);
}

TCellValue TCell::Value() const {
  const TCellRecord* r = Record();
  return r == nullptr ? TCellValue() : owner_->ValueOf(*r);
}

TCellRecord* TCell::RecordForValue(const TCellValue& value) {
  if (value.TextLength() > 65535) throw EXLSError(TXLSErrorCode::EXLS_BADCELLVALUE);
  TCellRecord* r = Record();
  if (value.IsDate() && !(r != nullptr && r->Value.Kind == kDateKind) && FormatStringIndex() == 0) {
    SetFormatStringIndex(13);
    r = Record();
  }
  // Known to be missing: stored without a second look-up.
  if (r == nullptr && !value.IsNull()) r = &owner_->items_->Add(row_, col_, owner_->InheritedXF(row_, col_));
  return r;
}

void TCell::SetValue(const TCellValue& value) {
  TCellRecord* r = RecordForValue(value);
  if (r != nullptr && !owner_->items_->Equals(r->Value, value)) owner_->items_->SetValue(r->Value, value);
}

void TCell::SetHeldText(std::uint32_t id) { HeldTextRecord(id); }

TCellRecord& TCell::HeldTextRecord(std::uint32_t id) {
  TCellRecord* r = Record();
  if (r == nullptr) r = &owner_->items_->Add(row_, col_, owner_->InheritedXF(row_, col_));
  owner_->items_->SetHeldText(r->Value, id);
  return *r;
}

// A record stays where it is while values and texts change, so the one
// found for the value takes the format too.
void TCell::SetValueAndXF(const TCellValue& value, int xf) {
  TCellRecord* r = RecordForValue(value);
  if (r != nullptr && !owner_->items_->Equals(r->Value, value)) owner_->items_->SetValue(r->Value, value);
  Common().XFTable.Entry(xf);  // the range check
  if (r != nullptr)
    r->XF = xf;
  else
    TakeXF(xf, true);
}

void TCell::SetHeldTextAndXF(std::uint32_t id, int xf) {
  TCellRecord& r = HeldTextRecord(id);
  Common().XFTable.Entry(xf);  // the range check
  r.XF = xf;
}

void TCell::SetValue(TCellValue&& value) {
  // A text is copied into the sheet's texts either way.
  SetValue(static_cast<const TCellValue&>(value));
}

std::string TCell::Formula() const {
  const TCellRecord* r = Record();
  return r == nullptr || !r->Extras ? std::string() : r->Extras->Formula;
}

void TCell::SetFormula(std::string_view formula) {
  if (Formula() == formula) return;
  Extras().Formula = std::string(formula);
}

WideString TCell::Hyperlink() const {
  const TCellRecord* r = Record();
  if (r != nullptr && r->Extras && !r->Extras->Hyperlink.empty()) return r->Extras->Hyperlink;
  const TCellHyperlinkRange* range = owner_->HyperlinkRangeOf(row_, col_);
  return range == nullptr ? WideString() : range->Link;
}

void TCell::SetHyperlink(WideView link) {
  if (Hyperlink() == link) return;
  Extras().Hyperlink = WideString(link);
  SetFontColorIndex(5);
  SetFontUnderline(true);
  if (Value().IsEmpty()) SetValue(WideString(link));
}

TCellHyperlinkType TCell::HyperlinkType() const {
  const TCellRecord* r = Record();
  if (r != nullptr && r->Extras && !r->Extras->Hyperlink.empty()) return r->Extras->HyperlinkType;
  const TCellHyperlinkRange* range = owner_->HyperlinkRangeOf(row_, col_);
  if (range != nullptr) return range->Type;
  return r == nullptr || !r->Extras ? hltAuto : r->Extras->HyperlinkType;
}

void TCell::SetHyperlinkType(TCellHyperlinkType type) {
  if (Record() != nullptr) Extras().HyperlinkType = type;
}

std::string TCell::RichFormat() const {
  const TCellRecord* r = Record();
  return r == nullptr || !r->Extras ? std::string() : r->Extras->RichFormat;
}

void TCell::SetRichFormat(std::string_view rich_format) {
  if (RichFormat() == rich_format) return;
  Extras().RichFormat = std::string(rich_format);
}

WideString TCell::ValueAsString() const {
  const TNumberFormat f = Common().FormatStringsTable.Formats(FormatStringIndex());
  const bool whole = Common().ProcessingState == psDataFromFile || IsCustomFormatIndex(f.ifmt);
  return FormatCellValue(Value().ForFormatting(), f.ifmt, whole ? WideView(f.FormatString) : WideView());
}

void TCell::Clear() { owner_->Remove(row_, col_); }

void TCell::AssignFrom(const TCell& source) {
  const TCellRecord* s = source.Record();
  if (s == nullptr && Record() == nullptr) return;
  if (s == nullptr) {
    AssignFromData(TCellValue(), nullptr, source.XFTableIndex());
    return;
  }
  // Copies first: source may be this very cell.
  const TCellValue value = source.owner_->ValueOf(*s);
  const std::unique_ptr<TCellExtras> extras = s->Extras ? std::make_unique<TCellExtras>(*s->Extras) : nullptr;
  AssignFromData(value, extras.get(), s->XF);
}

void TCell::AssignFromData(const TCellValue& value, const TCellExtras* extras, int xf) {
  std::unique_ptr<TCellExtras> copy = extras != nullptr ? std::make_unique<TCellExtras>(*extras) : nullptr;
  TCellRecord& d = StoredRecord();
  owner_->items_->SetValue(d.Value, value);
  d.Extras = std::move(copy);
  d.XF = xf;
}

// ---- rows and columns

TCustomRowCols::TCustomRowCols(TCommonWorkbookCellData& common, TCells& cells, bool is_rows)
    : common_(&common),
      cells_(&cells),
      is_rows_(is_rows),
      items_(131071, [](const TRowColRecord& r) { return Key(r.Index); }) {}

std::string TCustomRowCols::Key(std::uint16_t index) {
  std::string key;
  PutWord(key, index);
  return key;
}

bool TCustomRowCols::Exists(int index) const { return Record(static_cast<std::uint16_t>(index)) != nullptr; }

std::optional<TRowCol> TCustomRowCols::Find(int index) {
  if (!Exists(index)) return std::nullopt;
  return TRowCol(*this, static_cast<std::uint16_t>(index));
}

TRowCol TCustomRowCols::ItemAt(int index) { return TRowCol(*this, RecordAt(index).Index); }

const TRowColRecord& TCustomRowCols::RecordAt(int index) { return items_.Items(index); }

const TRowColRecord* TCustomRowCols::Record(std::uint16_t index) const {
  return const_cast<THashedList<TRowColRecord>&>(items_).ItemByKey(Key(index));
}

TRowColRecord TCustomRowCols::NewRecord(std::uint16_t index) const {
  const TXLSScreenMetrics& m = XLSSettings().Screen;
  TRowColRecord r;
  r.Index = index;
  r.XF = common_->XFTable.DefaultIndex();
  r.SizePx = is_rows_ ? m.DefaultRowHeightPixels : m.DefaultColumnWidthPixels;
  r.Size = is_rows_ ? PixelsToPoints(r.SizePx) : PixelsToChars(r.SizePx);
  return r;
}

TRowColRecord& TCustomRowCols::Store(std::uint16_t index) {
  if (const TRowColRecord* r = Record(index)) return const_cast<TRowColRecord&>(*r);
  return items_.Add(NewRecord(index));
}

const TRowColRecord* TRowCol::Record() const { return owner_->Record(index_); }

TRowColRecord& TRowCol::StoredRecord() { return owner_->Store(index_); }

TRowColRecord TRowCol::Data() const {
  const TRowColRecord* r = Record();
  return r != nullptr ? *r : owner_->NewRecord(index_);
}

TCommonWorkbookCellData& TRowCol::Common() const { return owner_->Common(); }

void TRowCol::ForEachCell(const std::function<void(TCell&)>& visit) const {
  if (owner_->IsRows())
    owner_->cells_->ForEachInRow(index_, visit);
  else
    owner_->cells_->ForEachInColumn(index_, visit);
}

void TRowCol::SetHidden(bool hidden) {
  if (hidden == Hidden()) return;
  TRowColRecord& r = StoredRecord();
  r.Hidden = hidden;
  r.Changed = true;
}

void TRowCol::IncOutlineLevel() {
  if (OutlineLevel() > 6) return;
  TRowColRecord& r = StoredRecord();
  ++r.OutlineLevel;
  r.Changed = true;
}

void TRowCol::DecOutlineLevel() {
  if (OutlineLevel() == 0) return;
  TRowColRecord& r = StoredRecord();
  --r.OutlineLevel;
  r.Changed = true;
}

void TRowCol::SetSize(double size) {
  if (size == Size()) return;
  Resize(StoredRecord(), size);
}

void TRowCol::Resize(TRowColRecord& r, double size) const {
  if (size == r.Size) return;
  r.Size = size;
  r.SizePx = static_cast<int>(std::nearbyint(owner_->IsRows() ? PointsToPixels(size) : CharsToPixels(size)));
  r.Changed = true;
  r.SizeChanged = true;
}

void TRowCol::SetSizePx(int size_px) {
  if (size_px == SizePx()) return;
  TRowColRecord& r = StoredRecord();
  r.SizePx = size_px;
  r.Size = owner_->IsRows() ? PixelsToPoints(size_px) : PixelsToChars(size_px);
  r.Changed = true;
  r.SizeChanged = true;
}

void TRowCol::AutoFit() {
  if (Stored()) StoredRecord().SizeChanged = false;
}

void TRowCol::Reset() {
  if (!Stored()) return;
  TRowColRecord& r = StoredRecord();
  TRowColRecord fresh = owner_->NewRecord(index_);
  fresh.OutlineLevel = r.OutlineLevel;
  fresh.Changed = r.Changed;
  fresh.SizeChanged = r.SizeChanged;
  r = fresh;
}

void TRowCol::AssignFrom(const TRowCol& source) {
  if (owner_->IsRows() == source.owner_->IsRows()) {
    AssignFromRecord(source.Data());
    return;
  }
  const TRowColRecord s = source.Data();
  SetSizePx(s.SizePx);
  SetHidden(s.Hidden);
  StoredRecord().XF = s.XF;
}

void TRowCol::AssignFromRecord(const TRowColRecord& source) { AssignInPlace(source); }

// The item ends stored whatever changed (the format is always set), so the
// record is stored first and each step compares against it, as SetSize and
// SetHidden compare against the item's data.
TRowColRecord& TRowCol::AssignInPlace(const TRowColRecord& source) {
  TRowColRecord& r = StoredRecord();
  Resize(r, source.Size);
  if (source.Hidden != r.Hidden) {
    r.Hidden = source.Hidden;
    r.Changed = true;
  }
  r.XF = source.XF;
  return r;
}

void TRowCol::AssignFromRecordSized(const TRowColRecord& source, std::optional<double> size) {
  TRowColRecord& r = AssignInPlace(source);
  if (size)
    Resize(r, *size);
  else
    r.SizeChanged = false;
}

void TCustomRowCols::ChangeIndex(int list_index, std::uint16_t index) {
  TRowColRecord& r = items_.Items(list_index);
  const std::string old_key = Key(r.Index);
  r.Index = index;
  items_.ItemKeyChanged(list_index, old_key);
}

void TRowCol::ApplyOwnXF(const TXFChange& change) {
  const auto n = ChangedXF(Common(), XFTableIndex(), change);
  if (!n) return;
  if (Stored() || change.AlwaysStore || *n != Common().XFTable.DefaultIndex()) StoredRecord().XF = *n;
}

void TRowCol::ApplyXF(const TXFChange& change) {
  ApplyOwnXF(change);
  ForEachCell([&](TCell& cell) { cell.ApplyXF(change); });
}

void TRowCol::ApplyFont(const TFontChange& change) {
  if (const auto n = ChangedFontXF(Common(), XFTableIndex(), change)) StoredRecord().XF = *n;
  ForEachCell([&](TCell& cell) { cell.ApplyFont(change); });
}

}  // namespace cv7
