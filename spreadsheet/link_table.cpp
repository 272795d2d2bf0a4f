/*
 * Keeps the documents, sheets, names and sheet references that a workbook's links point to, and
 * converts them between BIFF8 record bodies, memory and reference text. The table owns its
 * documents and holds a plain pointer to the local one; an item joins a document position with a
 * first and last sheet, and links and formulas refer to items by index. Reading depends on record
 * order, since external names join the last document and defined names check their item indexes
 * against the items already read. Parsing text can add documents, names and items.
 */
#include "spreadsheet/link_table.h"

#include <algorithm>
#include <array>

#include "platform/format.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/xls_containers.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_strings.h"

namespace cv7 {

namespace {

// Indexed by TXLSBuiltInName, one above the code stored in a record: code 6 selects entry 7,
// Print_Area, and BuiltInNameCode takes 7 back to 6.
constexpr std::array<const char16_t*, 15> kBuiltInNames = {
    u"",          u"Consolidate_Area", u"Auto_Open",       u"Auto_Close",   u"Extract",
    u"Database",  u"Criteria",         u"Print_Area",      u"Print_Titles", u"Recorder",
    u"Data_From", u"Auto_Activate",    u"Auto_Deactivate", u"Sheet_Title",  u"_FilterDatabase"};

[[noreturn]] void RaiseLinkTable() { throw EXLSError(TXLSErrorCode::EXLS_INVALIDLINKTABLE); }

// Removes one pair, and only when both ends have it. The length test keeps a lone apostrophe from
// counting as both ends.
WideView WithoutEnclosingApostrophes(WideView text) {
  if (text.size() >= 2 && text.front() == u'\'' && text.back() == u'\'') return text.substr(1, text.size() - 2);
  return text;
}

WideString WithoutChars(WideView text, std::u16string_view gone) {
  WideString out;
  for (char16_t c : text)
    if (gone.find(c) == std::u16string_view::npos) out += c;
  return out;
}

// "A" or "A:B" (both non-empty) into first and last.
bool SplitSheetRange(WideView text, WideView& first, WideView& last) {
  // The first colon divides the text. Without one both views are the same, which is how a caller
  // recognises a single sheet.
  const std::size_t colon = text.find(u':');
  if (colon == WideView::npos) {
    first = last = text;
    return !text.empty();
  }
  first = text.substr(0, colon);
  last = text.substr(colon + 1);
  return !first.empty() && !last.empty();
}

// A cell is stored as an area with equal ends. Bit 0 marks the column absolute and bit 1 the row,
// so flags of 2 fix both row ends and leave the columns relative.
void SetCell(TXLSLinkParameters& link, const TCellCoord& cell) {
  link.RowFrom = link.RowTo = cell.Row;
  link.ColumnFrom = link.ColumnTo = cell.Column;
  link.ColumnFromIsAbsolute = link.ColumnToIsAbsolute = cell.RelativeFlags & 1;
  link.RowFromIsAbsolute = link.RowToIsAbsolute = (cell.RelativeFlags >> 1) & 1;
}

// Each end has its own two bits, column before row. Flags of 9 (binary 1001) make ColumnFrom and
// RowTo absolute.
void SetArea(TXLSLinkParameters& link, const TRangeRect& rect) {
  link.RowFrom = rect.RowFrom;
  link.RowTo = rect.RowTo;
  link.ColumnFrom = rect.ColumnFrom;
  link.ColumnTo = rect.ColumnTo;
  link.ColumnFromIsAbsolute = rect.RelativeFlags & 1;
  link.RowFromIsAbsolute = (rect.RelativeFlags >> 1) & 1;
  link.ColumnToIsAbsolute = (rect.RelativeFlags >> 2) & 1;
  link.RowToIsAbsolute = (rect.RelativeFlags >> 3) & 1;
}

// A cell (kind 0) or an area (kind 1) text; -1 when neither.
int ParseCellOrArea(WideView text, TXLSLinkParameters& link) {
  TCellCoord cell;
  if (ParseA1Cell(text, cell)) {
    SetCell(link, cell);
    return 0;
  }
  TRangeRect rect;
  if (ParseA1Area(text, rect)) {
    SetArea(link, rect);
    return 1;
  }
  return -1;
}

// A BIFF8 string of count characters and a flag byte at pos: checks the
// bytes left, converts and moves pos past it.
WideString ReadCharacters(std::string_view body, std::size_t& pos, std::size_t count, bool wide) {
  const std::size_t bytes = count * (wide ? 2 : 1);
  // pos is compared first so that the subtraction cannot wrap, and it has not moved yet when the
  // error is raised.
  if (pos > body.size() || body.size() - pos < bytes) RaiseLinkTable();
  const std::string_view chars = body.substr(pos, bytes);
  pos += bytes;
  if (wide) return BytesToWide(chars);
  // Compressed: each byte is the low byte of a unit whose high byte is zero.
  WideString out;
  for (char ch : chars) out += static_cast<char16_t>(static_cast<unsigned char>(ch));
  return out;
}

// A 16-bit count, a flag byte and the characters.
WideString ReadLongString(std::string_view body, std::size_t& pos) {
  if (pos > body.size() || body.size() - pos < 3) RaiseLinkTable();
  const std::size_t count = GetWord(body, pos);
  const bool wide = (GetByte(body, pos + 2) & 1) != 0;
  pos += 3;
  return ReadCharacters(body, pos, count, wide);
}

void PutLongWideString(std::string& out, WideView text) {
  PutWord(out, static_cast<unsigned>(text.size()));
  PutByte(out, 1);
  out += WideToBytes(text);
}

}  // namespace

WideString BuiltInNameText(TXLSBuiltInName name) { return name < kBuiltInNames.size() ? kBuiltInNames[name] : u""; }

std::uint8_t BuiltInNameCode(TXLSBuiltInName name) {
  return name == binNoName ? 255 : static_cast<std::uint8_t>(name - 1);
}

// ---- TXLSLinkDocument ---------------------------------------------------

void TXLSLinkDocument::AddSheetName(const WideString& name) {
  // Skipping a known name lets ParseExternalReference add both ends of a sheet range without
  // checking, even when they are the same sheet.
  if (GetSheetIndex(name) < 0) sheet_names_.push_back(name);
}

int TXLSLinkDocument::GetSheetIndex(WideView name) const {
  const auto it = std::find(sheet_names_.begin(), sheet_names_.end(), name);
  return it == sheet_names_.end() ? -1 : static_cast<int>(it - sheet_names_.begin());
}

const WideString& TXLSLinkDocument::SheetNames(int index) const {
  if (index < 0 || index >= SheetsCount()) RaiseListIndexError(index);
  return sheet_names_[static_cast<std::size_t>(index)];
}

TXLSLinkName& TXLSLinkDocument::AddName(const WideString& name, const TRangeRects* area, std::int16_t sheet_index,
                                        TXLSBuiltInName built_in) {
  auto n = std::make_unique<TXLSLinkName>();
  n->Name = built_in == binNoName ? name : BuiltInNameText(built_in);
  n->BuiltInName = built_in;
  n->SheetIndex = sheet_index;
  if (area) n->Area().AddRangeRects(*area);
  return AddNameObject(std::move(n));
}

// The list holds pointers, so the returned reference stays valid while more names are added.
TXLSLinkName& TXLSLinkDocument::AddNameObject(std::unique_ptr<TXLSLinkName> name) {
  names_.push_back(std::move(name));
  return *names_.back();
}

int TXLSLinkDocument::GetNameIndex(WideView name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i]->Name == name) return static_cast<int>(i);
  return -1;
}

TXLSLinkName& TXLSLinkDocument::Names(int index) {
  if (index < 0 || index >= NamesCount()) RaiseListIndexError(index);
  return *names_[static_cast<std::size_t>(index)];
}

const TXLSLinkName& TXLSLinkDocument::Names(int index) const {
  if (index < 0 || index >= NamesCount()) RaiseListIndexError(index);
  return *names_[static_cast<std::size_t>(index)];
}

// This also drops the local mark, which is why ClearLocalDocumentData sets it again.
void TXLSLinkDocument::ClearData() {
  sheet_names_.clear();
  names_.clear();
  DocumentName.clear();
  is_local_ = false;
}

// ---- TXLSLinkTable: documents and items ---------------------------------

void TXLSLinkTable::Clear() {
  documents_.clear();
  items_.clear();
  // After clearing, the table holds just the local document, at position 0. local_ does not own it
  // and stays valid when the list of pointers grows or is reordered.
  auto local = std::make_unique<TXLSLinkDocument>();
  local->is_local_ = true;
  local_ = local.get();
  documents_.push_back(std::move(local));
}

void TXLSLinkTable::ClearLocalDocumentData() {
  local_->ClearData();
  local_->is_local_ = true;
}

// Searched by identity on each call because AddSupbook can move the local document.
int TXLSLinkTable::LocalDocumentIndex() const {
  for (std::size_t i = 0; i < documents_.size(); ++i)
    if (documents_[i].get() == local_) return static_cast<int>(i);
  return -1;
}

TXLSLinkDocument& TXLSLinkTable::Documents(int index) {
  if (index < 0 || index >= DocumentsCount()) RaiseListIndexError(index);
  return *documents_[static_cast<std::size_t>(index)];
}

const TXLSLinkDocument& TXLSLinkTable::Documents(int index) const {
  if (index < 0 || index >= DocumentsCount()) RaiseListIndexError(index);
  return *documents_[static_cast<std::size_t>(index)];
}

const TXLSLinkTableItem& TXLSLinkTable::Items(int index) const {
  if (index < 0 || index >= ItemsCount()) RaiseListIndexError(index);
  return items_[static_cast<std::size_t>(index)];
}

int TXLSLinkTable::FindOrAddExternSheet(int document, int first_sheet, int last_sheet, bool create) {
  // The cast to 16 bits comes before the comparison, so the sheet value -2 is stored as 65534 and
  // a later call with -2 finds the same item.
  const TXLSLinkTableItem item{static_cast<std::uint16_t>(document), static_cast<std::uint16_t>(first_sheet),
                               static_cast<std::uint16_t>(last_sheet)};
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const TXLSLinkTableItem& x = items_[i];
    if (x.Document == item.Document && x.FirstSheet == item.FirstSheet && x.LastSheet == item.LastSheet)
      return static_cast<int>(i);
  }
  if (!create) return -1;
  items_.push_back(item);
  return ItemsCount() - 1;
}

// An empty name stands for the add-in document, which is found by its flag instead of its text.
// New documents go to the end, so positions held by items stay valid.
int TXLSLinkTable::FindOrAddDocument(const WideString& name) {
  for (std::size_t i = 0; i < documents_.size(); ++i) {
    const TXLSLinkDocument& d = *documents_[i];
    if (name.empty() ? d.IsAddin : (!d.IsAddin && d.DocumentName == name)) return static_cast<int>(i);
  }
  auto doc = std::make_unique<TXLSLinkDocument>();
  doc->DocumentName = name;
  doc->IsAddin = name.empty();
  documents_.push_back(std::move(doc));
  return DocumentsCount() - 1;
}

// Gives each local sheet an item of its own, with the sheet as both first and last. Existing items
// are reused, so a second call adds nothing.
void TXLSLinkTable::AddLocalSheetIndexes() {
  const int local = LocalDocumentIndex();
  for (int i = 0; i < local_->SheetsCount(); ++i) FindOrAddExternSheet(local, i, i, true);
}

// ---- Reading records ------------------------------------------------------

void TXLSLinkTable::AddSupbook(std::string_view body) {
  if (body.size() < 2) RaiseLinkTable();
  const std::string_view rest = body.substr(2);
  if (rest == std::string_view("\x01\x04", 2)) {
    // Items refer to documents by position, so the list must follow record order. The local
    // document already exists, and its record moves it to the end: {local, A} becomes {A, local}.
    const auto at =
        std::find_if(documents_.begin(), documents_.end(), [this](const auto& d) { return d.get() == local_; });
    std::rotate(at, at + 1, documents_.end());
    return;
  }
  auto doc = std::make_unique<TXLSLinkDocument>();
  doc->raw_data_ = std::string(body);
  if (rest == std::string_view("\x01\x3A", 2)) {
    doc->IsAddin = true;
  } else {
    // The path's count is at offset 2 and its flag byte at 4, hence the 5-byte minimum. The width
    // is read ahead because DecodeDocumentPath needs it; sheet names fill the rest of the body.
    std::size_t pos = 2;
    if (body.size() < 5) RaiseLinkTable();
    const bool wide = (GetByte(body, 4) & 1) != 0;
    doc->DocumentName = DecodeDocumentPath(ReadLongString(body, pos), wide);
    while (pos < body.size()) doc->AddSheetName(ReadLongString(body, pos));
  }
  documents_.push_back(std::move(doc));
}

// Entries are appended even when equal, since formulas refer to them by position and merging would
// shift the later ones. The length is checked before the first is added: 2 entries need 2 + 12 =
// 14 bytes. A body without a whole count word is ignored.
void TXLSLinkTable::AddExternsheet(std::string_view body) {
  if (body.size() < 2) return;
  const std::size_t n = GetWord(body, 0);
  if (body.size() < 6 * n + 2) RaiseLinkTable();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = 2 + 6 * i;
    items_.push_back({static_cast<std::uint16_t>(GetWord(body, at)), static_cast<std::uint16_t>(GetWord(body, at + 2)),
                      static_cast<std::uint16_t>(GetWord(body, at + 4))});
  }
}

// The name joins the last document in the list, so these records must be read after their SUPBOOK
// and before the next one. A table holding a single document is refused. The 8 fixed bytes have
// the sheet index at offset 2, the character count at 6 and the width flag at 7.
void TXLSLinkTable::AddExternname(std::string_view body) {
  if (DocumentsCount() < 2 || body.size() < 8) RaiseLinkTable();
  std::size_t pos = 8;
  const WideString name = ReadCharacters(body, pos, GetByte(body, 6), (GetByte(body, 7) & 1) != 0);
  TXLSLinkName& added =
      documents_.back()->AddName(name, nullptr, static_cast<std::int16_t>(GetWord(body, 2)), binNoName);
  added.SetRawData(std::string(body));
}

// The name is added even when ParseNameData answers false, so it keeps its raw bytes and the names
// after it keep their positions. EXTERNSHEET must be read first, because item indexes in the
// formula are checked against items_.
void TXLSLinkTable::AddName(std::string_view body) {
  auto name = std::make_unique<TXLSLinkName>();
  name->SetRawData(std::string(body));
  ParseNameData(*name);
  local_->AddNameObject(std::move(name));
}

// Fills text, sheet and area from the raw body and answers true when at least one reference was
// read. A false answer can still leave the text set, while an item index outside the table raises.
bool TXLSLinkTable::ParseNameData(TXLSLinkName& name) {
  const std::string_view raw = name.RawData();
  name.Name.clear();
  name.SheetIndex = -1;
  name.BuiltInName = binNoName;
  if (raw.size() < 15) return false;
  const unsigned options = GetWord(raw, 0);
  if (options != 0 && options != 0x20) return false;
  const std::size_t count = GetByte(raw, 3);
  const std::size_t formula_length = GetWord(raw, 4);
  const bool wide = (GetByte(raw, 14) & 1) != 0;
  std::size_t pos = 15;
  // Checked here too because ReadCharacters would raise, whereas a cut name should only answer
  // false.
  if (raw.size() - pos < count * (wide ? 2 : 1)) return false;
  const WideString text = ReadCharacters(raw, pos, count, wide);
  if (options == 0x20) {
    if (text.empty()) return false;
    // The text of a built-in name is a single character holding its code; codes above 13 have no
    // table entry and become binNoName.
    const unsigned code = text[0];
    name.BuiltInName = code <= 13 ? static_cast<TXLSBuiltInName>(code + 1) : binNoName;
    name.Name = BuiltInNameText(name.BuiltInName);
  } else {
    name.Name = text;
  }
  const std::string_view formula = raw.substr(pos, std::min(formula_length, raw.size() - pos));
  // Several areas follow a 3-byte prefix, a token and a length word, as GetNameData writes it.
  std::size_t p = (formula.size() >= 3 && GetByte(formula, 0) == 0x29) ? 3 : 0;
  int references = 0;
  // Stops at the first other or cut token and keeps the references found so far. A cell takes 7
  // bytes (token, item, row, column), an area 11 with two rows and two columns. Two areas advance
  // p by 11, then by 11 + 1 for the union token, 23 in all.
  while (p < formula.size()) {
    const unsigned token = GetByte(formula, p);
    const bool ref = token == 0x3A || token == 0x5A || token == 0x7A;
    const bool area = token == 0x3B || token == 0x5B || token == 0x7B;
    const std::size_t size = ref ? 7 : 11;
    if ((!ref && !area) || formula.size() - p < size) break;
    const unsigned ixti = GetWord(formula, p + 1);
    if (static_cast<int>(ixti) >= ItemsCount()) RaiseLinkTable();
    const auto row_from = static_cast<std::uint16_t>(GetWord(formula, p + 3));
    const auto row_to = ref ? row_from : static_cast<std::uint16_t>(GetWord(formula, p + 5));
    const auto col_from = static_cast<std::uint8_t>(GetByte(formula, p + (ref ? 5 : 7)));
    const auto col_to = ref ? col_from : static_cast<std::uint8_t>(GetByte(formula, p + 9));
    name.Area().AddRect(row_from, row_to, col_from, col_to);
    // A name has one sheet for its whole area, taken from the first reference; later ones add only
    // their rectangles.
    if (references == 0) name.SheetIndex = static_cast<std::int16_t>(items_[ixti].FirstSheet);
    p += size;
    if (++references >= 2) ++p;  // the union token after the second and later references
  }
  return references > 0;
}

// ---- Writing records ------------------------------------------------------

std::string TXLSLinkTable::GetSupbookData(int document_index) const {
  const TXLSLinkDocument& d = Documents(document_index);
  std::string out;
  // Local and add-in bodies are built from the current state. Another document returns the body it
  // was read from, when it has one, and is otherwise composed from its path and sheet names.
  if (d.IsLocal()) {
    PutWord(out, static_cast<unsigned>(d.SheetsCount()));
    out += std::string_view("\x01\x04", 2);
  } else if (d.IsAddin) {
    PutWord(out, 1);
    out += std::string_view("\x01\x3A", 2);
  } else if (!d.RawData().empty()) {
    out = d.RawData();
  } else {
    PutWord(out, static_cast<unsigned>(d.SheetsCount()));
    const std::string path = EncodeDocumentPath(d.DocumentName);
    PutWord(out, static_cast<unsigned>(path.size() / 2));
    PutByte(out, 1);
    out += path;
    for (const WideString& sheet : d.sheet_names_) PutLongWideString(out, sheet);
  }
  return out;
}

std::string TXLSLinkTable::GetExternsheetData() const {
  std::string out;
  PutWord(out, static_cast<unsigned>(items_.size()));
  for (const TXLSLinkTableItem& i : items_) {
    PutWord(out, i.Document);
    PutWord(out, i.FirstSheet);
    PutWord(out, i.LastSheet);
  }
  return out;
}

std::string TXLSLinkTable::GetExternalNameData(int document_index, int name_index) const {
  const TXLSLinkName& n = Documents(document_index).Names(name_index);
  if (!n.RawData().empty()) return n.RawData();
  WideView name = n.Name;
  if (!name.empty() && name.front() == u'\'') name.remove_prefix(1);
  if (!name.empty() && name.back() == u'\'') name.remove_suffix(1);
  std::string out(6, '\0');
  // The count is one byte, so count and text are both cut at 255 characters.
  PutByte(out, static_cast<unsigned>(std::min<std::size_t>(name.size(), 255)));
  PutByte(out, 1);
  out += WideToBytes(name.substr(0, 255));
  out += std::string_view("\x00\x00\x00\x02\x00\x1C\x17", 7);
  return out;
}

// Not const, because a sheet without an item gets one appended here. Items added after
// GetExternsheetData was called are not in the data it returned; AddLocalSheetIndexes creates
// those of the local sheets beforehand.
std::string TXLSLinkTable::GetNameData(int name_index) {
  const TXLSLinkName& n = local_->Names(name_index);
  const bool built_in = n.BuiltInName != binNoName;
  const int local = LocalDocumentIndex();
  std::string formula;
  for (int i = 0; i < n.Area().RectsCount(); ++i) {
    const TRangeRect r = n.Area().Rects(i);
    PutByte(formula, 0x3B);
    PutWord(formula, static_cast<unsigned>(FindOrAddExternSheet(local, n.SheetIndex, n.SheetIndex, true)));
    for (unsigned v : {unsigned{r.RowFrom}, unsigned{r.RowTo}, unsigned{r.ColumnFrom}, unsigned{r.ColumnTo}})
      PutWord(formula, v);
    // The union token follows its second operand, so it comes after the second and each later
    // area. Two rectangles give 11 + 11 + 1 = 23 bytes, the length the prefix then states.
    if (i > 0) PutByte(formula, 0x10);
  }
  if (n.Area().RectsCount() >= 2) {
    std::string prefix;
    PutByte(prefix, 0x29);
    PutWord(prefix, static_cast<unsigned>(formula.size()));
    formula = prefix + formula;
  }
  std::string name_bytes;
  // A built-in name is one 8-bit character, its code, so the count stays 1; other names are
  // written as 16-bit text.
  std::size_t count = 1;
  if (built_in) {
    PutByte(name_bytes, 0);
    PutByte(name_bytes, BuiltInNameCode(n.BuiltInName));
  } else {
    const WideView text = WideView(n.Name).substr(0, 255);
    count = text.size();
    PutByte(name_bytes, 1);
    name_bytes += WideToBytes(text);
  }
  std::string header(14, '\0');
  header[0] = built_in ? '\x20' : '\0';
  header[3] = static_cast<char>(count);
  header[4] = static_cast<char>(formula.size() & 0xFF);
  header[5] = static_cast<char>(formula.size() >> 8);
  if (built_in) {
    // The sheet number is one-based here: SheetIndex 0 is written as 1 and -1 as 0. For other
    // names both words stay zero.
    const unsigned sheet = static_cast<unsigned>(n.SheetIndex + 1);
    for (std::size_t at : {std::size_t{6}, std::size_t{8}}) {
      header[at] = static_cast<char>(sheet & 0xFF);
      header[at + 1] = static_cast<char>((sheet >> 8) & 0xFF);
    }
  }
  return header + name_bytes + formula;
}

// ---- Reference texts ------------------------------------------------------

bool TXLSLinkTable::ParseSheetReference(WideView sheet_part, WideView cell_part, TXLSLinkParameters& link) {
  // Knows the sheets of the local document alone. It works on a copy and adds the item last, so a
  // false answer leaves link and table unchanged for the next attempt.
  WideView first, last;
  if (!SplitSheetRange(WithoutEnclosingApostrophes(sheet_part), first, last)) return false;
  const int f = local_->GetSheetIndex(first);
  const int l = local_->GetSheetIndex(last);
  if (f < 0 || l < 0) return false;
  TXLSLinkParameters parsed = link;
  const int kind = ParseCellOrArea(cell_part, parsed);
  if (kind < 0) return false;
  const bool several = first != last;
  // Only a single cell distinguishes one sheet from several: S1:S3!B2 is tl3dRefMsheet, while
  // S1!B2:C4 and S1:S3!B2:C4 are both tl3dRect.
  parsed.LinkType = kind == 1 ? tl3dRect : several ? tl3dRefMsheet : tl3dRef;
  parsed.ExternSheetIndex = static_cast<std::uint16_t>(FindOrAddExternSheet(LocalDocumentIndex(), f, l, true));
  link = parsed;
  return true;
}

// The text must contain ']', which ParseLinkText checks before calling. C:\dir\[book.xls]Sheet1
// gives the book C:\dir\book.xls and the sheet Sheet1. Document and sheets are added only after
// the cell part parses, so a false answer adds nothing.
bool TXLSLinkTable::ParseExternalReference(WideView book_and_sheet, WideView cell_part, TXLSLinkParameters& link) {
  const std::size_t close = book_and_sheet.find(u']');
  const WideString book = WithoutChars(book_and_sheet.substr(0, close), u"[");
  WideView first, last;
  if (!SplitSheetRange(book_and_sheet.substr(close + 1), first, last)) return false;
  TXLSLinkParameters parsed = link;
  const int kind = ParseCellOrArea(cell_part, parsed);
  if (kind < 0) return false;
  const int document = FindOrAddDocument(book);
  TXLSLinkDocument& doc = *documents_[static_cast<std::size_t>(document)];
  doc.AddSheetName(WideString(first));
  doc.AddSheetName(WideString(last));
  parsed.LinkType = kind == 1 ? tlExternal3dRect : tlExternal3dRef;
  parsed.ExternSheetIndex = static_cast<std::uint16_t>(
      FindOrAddExternSheet(document, doc.GetSheetIndex(first), doc.GetSheetIndex(last), true));
  link = parsed;
  return true;
}

// Takes whatever follows the last '!' as a name and creates it when unknown, so it answers false
// only when that part is empty. '[b.xls]'!Total gives document b.xls and name Total; without a
// book the name goes to the add-in document.
bool TXLSLinkTable::ParseNameReference(WideView text, TXLSLinkParameters& link) {
  const std::size_t bang = text.rfind(u'!');
  const WideView name = bang == WideView::npos ? text : text.substr(bang + 1);
  if (name.empty()) return false;
  const WideString book = bang == WideView::npos ? WideString() : WithoutChars(text.substr(0, bang), u"'[]");
  const int document = FindOrAddDocument(book);
  TXLSLinkDocument& doc = *documents_[static_cast<std::size_t>(document)];
  int at = doc.GetNameIndex(name);
  if (at < 0) {
    doc.AddName(WideString(name), nullptr, -1, binNoName);
    at = doc.NamesCount() - 1;
  }
  link.LinkType = tlExternalName;
  link.ExternSheetIndex = static_cast<std::uint16_t>(FindOrAddExternSheet(document, -2, -2, true));
  link.NameIndex = static_cast<std::uint16_t>(at + 1);
  return true;
}

// The order settles ambiguous text: a plain cell or area, a local sheet, a local name, a bracketed
// book, and last a name in another document. The last two can add documents, so what the workbook
// itself can resolve must be tried first.
bool TXLSLinkTable::ParseLinkText(TXLSLinkParameters& link) {
  // A copy, because the views below point into it and a successful parser replaces the whole link,
  // text included.
  const WideString text = link.LinkText;
  TCellCoord cell;
  if (ParseA1Cell(text, cell)) {
    SetCell(link, cell);
    link.LinkType = tlLocalRef;
    return true;
  }
  TRangeRect rect;
  if (ParseA1Area(text, rect)) {
    SetArea(link, rect);
    link.LinkType = tlLocalRect;
    return true;
  }
  const std::size_t bang = text.rfind(u'!');
  if (bang != WideString::npos) {
    const WideView sheet_part = WideView(text).substr(0, bang);
    const WideView cell_part = WideView(text).substr(bang + 1);
    if (ParseSheetReference(sheet_part, cell_part, link)) return true;
  }
  const int local_name = local_->GetNameIndex(WithoutEnclosingApostrophes(text));
  if (local_name >= 0) {
    link.LinkType = tlName;
    link.NameIndex = static_cast<std::uint16_t>(local_name + 1);
    return true;
  }
  if (bang != WideString::npos) {
    const WideView book_and_sheet = WithoutEnclosingApostrophes(WideView(text).substr(0, bang));
    if (book_and_sheet.find(u']') != WideView::npos &&
        ParseExternalReference(book_and_sheet, WideView(text).substr(bang + 1), link))
      return true;
  }
  return ParseNameReference(text, link);
}

// Composes text for sheets, external names and local names; other link types get an empty text. An
// index out of range raises, so the answer is true whenever the method returns.
bool TXLSLinkTable::CompileLinkText(TXLSLinkParameters& link) const {
  WideString document_name, sheet_text, name;
  const auto item_document = [&]() -> const TXLSLinkDocument& {
    if (link.ExternSheetIndex >= items_.size()) RaiseLinkTable();
    const TXLSLinkTableItem& item = items_[link.ExternSheetIndex];
    if (item.Document >= documents_.size()) RaiseLinkTable();
    return *documents_[item.Document];
  };
  if (link.LinkType == tlSheet) {
    const TXLSLinkDocument& d = item_document();
    const TXLSLinkTableItem& item = items_[link.ExternSheetIndex];
    if (item.FirstSheet >= d.SheetsCount() || item.LastSheet >= d.SheetsCount()) RaiseLinkTable();
    document_name = d.DocumentName;
    sheet_text = d.sheet_names_[item.FirstSheet];
    if (item.LastSheet != item.FirstSheet) sheet_text += u":" + d.sheet_names_[item.LastSheet];
  } else if (link.LinkType == tlExternalName) {
    const TXLSLinkDocument& d = item_document();
    if (link.NameIndex >= d.NamesCount()) RaiseLinkTable();
    document_name = d.DocumentName;
    name = d.Names(link.NameIndex).Name;
  } else if (link.LinkType == tlName) {
    if (link.NameIndex >= local_->NamesCount()) RaiseLinkTable();
    name = local_->Names(link.NameIndex).Name;
  }
  WideString text = document_name;
  if (!sheet_text.empty()) {
    if (!text.empty()) {
      // Only the file name goes in brackets: in C:\dir\book.xls the last backslash is at 6, so '['
      // is inserted at 7, and Sheet1 makes it C:\dir\[book.xls]Sheet1. A name without a backslash
      // is bracketed whole.
      const std::size_t slash = text.rfind(u'\\');
      text.insert(slash == WideString::npos ? 0 : slash + 1, u"[");
      text += u']';
    }
    text += sheet_text;
  }
  if (!text.empty()) text = u"'" + text + u"'";
  if (link.LinkType == tlExternalName && !text.empty()) text += u'!';
  if (!name.empty()) {
    if (name.find(u' ') != WideString::npos && name.front() != u'\'') name = u"'" + name + u"'";
    text += name;
  }
  link.LinkText = text;
  return true;
}

// ---- Document paths -------------------------------------------------------

std::string EncodeDocumentPath(WideView path) {
  WideString p = Trim(path);
  // The double backslash must be replaced first, or it would become two separators.
  p = WideReplaceAll(p, u"\\\\", WideString{u'\x01', u'\x40'});
  p = WideReplaceAll(p, u"\\", WideString(1, u'\x03'));
  if (p.size() >= 2 && p[1] == u':' && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z'))) {
    // The drive's colon and the backslash after it are dropped, since decoding restores both:
    // C:\dir\b.xls ends as 1, 1, C, dir, 3, b.xls once the leading 1 is added below.
    const bool slash_after = p.size() > 2 && p[2] == u'\x03';
    p = WideString{u'\x01', p[0]} + p.substr(slash_after ? 3 : 2);
  }
  if (p.find(u'|') != WideString::npos)
    p = WideReplaceAll(p, u"|", WideString(1, u'\x03'));
  else
    p.insert(p.begin(), u'\x01');
  return WideToBytes(p);
}

WideString DecodeDocumentPath(WideView encoded, bool wide) {
  // Without the leading 1 the text is not a coded path; in 8-bit text the separator 3 then becomes
  // '|'.
  if (encoded.empty() || encoded[0] != u'\x01') {
    return wide ? WideString(encoded) : WideReplaceAll(encoded, WideString(1, u'\x03'), u"|");
  }
  WideString out;
  for (std::size_t i = 1; i < encoded.size(); ++i) {
    const char16_t c = encoded[i];
    if (c == u'\x02' || c == u'\x03') {
      out += u'\\';
    } else if (c == u'\x01' && i + 1 < encoded.size()) {
      // A further 1 introduces the root: '@' gives the two backslashes of a network path, and
      // another character is a drive letter. The drive gets its backslash only when more text
      // follows.
      const char16_t next = encoded[++i];
      if (next == u'\x40') {
        out += u"\\\\";
      } else {
        out += next;
        out += u':';
        if (i + 1 < encoded.size()) out += u'\\';
      }
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == u'\\') out.pop_back();
  return out;
}

}  // namespace cv7
