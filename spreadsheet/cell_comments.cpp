/*
 * Keeps comments as heap records in a hashed list keyed by cell, and reads and changes them
 * through handles that look the record up again by row and column. The getters fall back to an
 * empty value or the default box size when the cell has no record, while the setters go through
 * Store, which makes the record on first need. A handle caches no record pointer, so additions and
 * removals in the list leave it usable.
 */
#include "spreadsheet/cell_comments.h"

#include "spreadsheet/byte_fields.h"
#include "spreadsheet/rich_text_runs.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_settings.h"

namespace cv7 {

// Four bytes, row then column, each low byte first: row 258, column 3 gives 02 01 03 00. The fixed
// width keeps two cells from sharing a key.
std::string TCellComments::Key(std::uint16_t row, std::uint16_t column) {
  std::string key;
  PutWord(key, row);
  PutWord(key, column);
  return key;
}

std::uint16_t TCellComments::DefaultWidthPx() { return static_cast<std::uint16_t>(XLSSettings().Screen.CommentWidth); }

std::uint16_t TCellComments::DefaultHeightPx() {
  return static_cast<std::uint16_t>(XLSSettings().Screen.CommentHeight);
}

// The list derives a record's key from its Row and Column, so these must not change while the
// record is in the list.
TCellComments::TCellComments() : items_(16383, [](const Item& c) { return Key(c->Row, c->Column); }) {}

TCellComment TCellComments::GetItem(int row, int column) {
  if (column > 255) throw EXLSError(TXLSErrorCode::EXLS_BADROWCOL);
  return TCellComment(*this, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column));
}

std::optional<TCellComment> TCellComments::Find(int row, int column) {
  // Checked before the narrowing, which would turn column 65536 into 0 and so name another cell.
  if (!IsValidRow(row) || !IsValidColumn(column)) return std::nullopt;
  const auto r = static_cast<std::uint16_t>(row);
  const auto c = static_cast<std::uint16_t>(column);
  if (Record(r, c) == nullptr) return std::nullopt;
  return TCellComment(*this, r, c);
}

TCellComment TCellComments::ItemAt(int index) {
  const TCellCommentData& d = DataAt(index);
  return TCellComment(*this, d.Row, d.Column);
}

const TCellCommentData& TCellComments::DataAt(int index) { return *items_.Items(index); }

// The setters act on dest's own collection, which may differ from this one. Because the sizes are
// always set, dest ends up stored even when source is not.
void TCellComments::Copy(const TCellComment& source, TCellComment& dest) {
  // Read everything first: source and dest may name the same cell.
  const WideString text = source.Text();
  const WideString author = source.Author();
  const std::string runs = source.RichFormat();
  const std::uint16_t width = source.WidthPx();
  const std::uint16_t height = source.HeightPx();
  dest.SetText(text);
  dest.SetAuthor(author);
  dest.SetRichFormat(runs);
  dest.SetWidthPx(width);
  dest.SetHeightPx(height);
}

TCellCommentData* TCellComments::Record(std::uint16_t row, std::uint16_t column) {
  Item* item = items_.ItemByKey(Key(row, column));
  return item == nullptr ? nullptr : item->get();
}

TCellCommentData& TCellComments::Store(std::uint16_t row, std::uint16_t column) {
  if (TCellCommentData* d = Record(row, column)) return *d;
  auto d = std::make_unique<TCellCommentData>();
  d->Row = row;
  d->Column = column;
  // The default size is fixed in the record here; until then a handle reads the current settings.
  d->WidthPx = DefaultWidthPx();
  d->HeightPx = DefaultHeightPx();
  // Taken before the pointer is moved into the list; it stays good because the record itself keeps
  // its place on the heap.
  TCellCommentData& ref = *d;
  items_.Add(std::move(d));
  return ref;
}

void TCellComments::Remove(std::uint16_t row, std::uint16_t column) { items_.RemoveItemByKey(Key(row, column)); }

const TCellCommentData* TCellComment::Record() const { return owner_->Record(row_, column_); }

TCellCommentData& TCellComment::StoredRecord() { return owner_->Store(row_, column_); }

WideString TCellComment::Text() const {
  const TCellCommentData* d = Record();
  return d == nullptr ? WideString() : d->Text;
}

WideString TCellComment::Author() const {
  const TCellCommentData* d = Record();
  return d == nullptr ? WideString() : d->Author;
}

std::string TCellComment::RichFormat() const {
  const TCellCommentData* d = Record();
  return d == nullptr ? std::string() : d->RichFormat;
}

std::uint16_t TCellComment::WidthPx() const {
  const TCellCommentData* d = Record();
  return d == nullptr ? TCellComments::DefaultWidthPx() : d->WidthPx;
}

std::uint16_t TCellComment::HeightPx() const {
  const TCellCommentData* d = Record();
  return d == nullptr ? TCellComments::DefaultHeightPx() : d->HeightPx;
}

// A comment not stored holds the defaults, so an empty text, author or rich
// format changes nothing on it.
void TCellComment::SetText(WideView text) {
  if (Text() == text) return;
  if (!text.empty() || Stored()) StoredRecord().Text = WideString(text);
}

void TCellComment::SetAuthor(WideView author) {
  if (Author() == author) return;
  if (!author.empty() || Stored()) StoredRecord().Author = WideString(author);
}

void TCellComment::SetRichFormat(std::string_view rich_format) {
  if (RichFormat() == rich_format) return;
  if (!rich_format.empty() || Stored()) StoredRecord().RichFormat = std::string(rich_format);
}

void TCellComment::SetWidthPx(std::uint16_t width) { StoredRecord().WidthPx = width; }

void TCellComment::SetHeightPx(std::uint16_t height) { StoredRecord().HeightPx = height; }

void TCellComment::Clear() { owner_->Remove(row_, column_); }

void TCellComment::Assign(WideView text, WideView author, std::string_view rich_format, bool add_author_to_text) {
  std::string runs(rich_format);
  // Runs count characters from 1 with both ends included, so "Hello" gets 1-5. An empty text gets
  // no run, since 1-0 would name no character.
  if (runs.empty() && !text.empty()) runs = "1-" + std::to_string(text.size()) + "(font:Tahoma;size:8);";
  SetAuthor(author);
  if (add_author_to_text && !author.empty()) {
    WideString full(author);
    full += u":\n";
    full += text;
    SetText(full);
    // The lead covers the author, the colon and the line feed. Author "Ann" with text "Hi" gives
    // 5, so the bold run is 1-5 and the text's own runs are shifted by 5 to follow it.
    const std::size_t lead = author.size() + 2;
    runs = "1-" + std::to_string(lead) + "(style:b;font:Tahoma;size:8);" +
           ShiftRichFormat(runs, static_cast<int>(lead));
  } else {
    SetText(text);
  }
  SetRichFormat(runs);
}

void TCellComment::AssignWithSize(WideView text, WideView author, std::string_view rich_format,
                                  std::uint16_t width_px, std::uint16_t height_px, bool add_author_to_text) {
  // The size setters below store in every case, so the comment exists afterwards even when text,
  // author and runs are all empty.
  Assign(text, author, rich_format, add_author_to_text);
  SetWidthPx(width_px);
  SetHeightPx(height_px);
}

}  // namespace cv7
