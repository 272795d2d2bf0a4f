/*
 * Converts pictures and cell comments between the drawing records of an XLS file and the workbook
 * model, in both directions. On reading, the group data fills blips_, sheet drawing data appends
 * to shapes_, and the object, text and NOTE records that follow complete those shapes;
 * DeleteUnconfirmedShapes then drops unusable ones and StoreInWorkbook hands the rest to the
 * sheets. On writing, BuildFromWorkbook fills the same two vectors and numbers the shapes, which
 * both writers rely on. BLIPID counts from 1 after reading but from 0 after building, so one
 * object serves one direction at a time.
 */
#include "spreadsheet/drawing_records.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "spreadsheet/blip_images.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/rich_text_runs.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_strings.h"
#include "spreadsheet/xls_workbook.h"

namespace cv7 {
namespace {

constexpr unsigned kDggContainer = 0xF000, kBStoreContainer = 0xF001, kDgContainer = 0xF002;
constexpr unsigned kSpgrContainer = 0xF003, kSpContainer = 0xF004, kLastContainer = 0xF005;
constexpr unsigned kDgg = 0xF006, kBSE = 0xF007, kDg = 0xF008, kSpgr = 0xF009, kSp = 0xF00A, kOPT = 0xF00B;
constexpr unsigned kClientTextbox = 0xF00D, kClientAnchor = 0xF010, kClientData = 0xF011;
constexpr unsigned kBlipFirst = 0xF018, kSplitMenuColors = 0xF11E;
constexpr unsigned kShapePictureFrame = 75, kShapeTextBox = 202;
constexpr int kObjectPicture = 8, kObjectComment = 25;
constexpr std::size_t kHeaderSize = 8;

[[noreturn]] void RaiseInvalidDrawing() { throw EXLSError(TXLSErrorCode::EXLS_INVALIDDRAWING); }

// ---- little-endian fields of a byte vector

void Put8(std::vector<std::uint8_t>& out, unsigned v) { out.push_back(static_cast<std::uint8_t>(v & 0xFF)); }
// Low byte first. Put8 masks each byte, so bits above the sixteenth are dropped without an error.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutZeros(std::vector<std::uint8_t>& out, std::size_t count) { out.insert(out.end(), count, 0); }
void PutBytes(std::vector<std::uint8_t>& out, std::string_view bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
void PutUtf16(std::vector<std::uint8_t>& out, WideView text) {
  for (char16_t c : text) Put16(out, c);
}
// The office drawing header; answers the position of its length for a
// later patch.
std::size_t PutHeader(std::vector<std::uint8_t>& out, unsigned version, unsigned instance, unsigned type,
                      std::uint32_t length) {
  // The version takes the low four bits and the instance the twelve above: version 3 with instance
  // 9 gives 0x0093.
  Put16(out, (version & 0x0F) | (instance << 4));
  Put16(out, type);
  const std::size_t at = out.size();
  Put32(out, length);
  return at;
}
// Overwrites bytes already in out, so at must be a position that PutHeader returned. A length
// counts what follows its own field, hence the callers' out.size() - at - 4.
void Patch32(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// ---- a checked reader over a body

class TBodyReader : public TFieldReader {
 public:
  explicit TBodyReader(std::span<const std::uint8_t> body) : TFieldReader(body, &RaiseInvalidDrawing) {}
  // count characters, UTF-16 or 8-bit in the conversion code page.
  WideString Chars(std::size_t count, bool wide) { return wide ? Utf16(count) : AnsiToWide(Bytes(count)); }
};

struct TRecordHeader {
  unsigned Version = 0, Instance = 0, Type = 0;
  std::uint32_t Length = 0;
  // Container types form one unbroken range, 0xF000 to 0xF005; kDgg at 0xF006 is the first type
  // beyond it.
  bool IsContainer() const { return Type >= kDggContainer && Type <= kLastContainer; }
};

// Consumes kHeaderSize bytes and undoes PutHeader: the word 0x0093 comes back as version 3,
// instance 9.
TRecordHeader ReadHeader(TBodyReader& r) {
  TRecordHeader h;
  const unsigned vi = r.U16();
  h.Version = vi & 0x0F;
  h.Instance = vi >> 4;
  h.Type = r.U16();
  h.Length = r.U32();
  return h;
}

// The bytes a picture's stored data begins with, by type, when read from a
// file (blip_images.h).
std::string StoredPrefix(int type) {
  // The length is passed because the literal holds zero bytes; without it the string would end
  // after BMK.
  if (type == kBlipDIB) return std::string("BMK\0\0\0\0\0\0\0\0\0\0\0", 14);
  if (type == kBlipEMF || type == kBlipWMF) {
    std::string marker(8, '\xFF');
    marker.push_back(static_cast<char>(type));
    marker.push_back('\xFF');
    return marker;
  }
  return {};
}

// The head of the embedded picture record the stored data leaves out.
std::size_t EmbeddedHead(int type) {
  // A metafile loses only the eight-byte header; the other types lose the header, 16 more bytes
  // and one tag byte, 8 + 16 + 1 = 25. WriteMSODataGlobal puts the same number of bytes back, so
  // the two must change together.
  if (type == kBlipEMF || type == kBlipWMF) return 8;
  if (type == kBlipJPEG || type == kBlipPNG || type == kBlipDIB) return 25;
  return 0;
}

// The first word of the embedded record's header, with the version in the low four bits: 0x46A0 is
// version 0, instance 0x46A.
unsigned EmbeddedVersionInstance(int type) {
  switch (type) {
    case kBlipEMF:
      return 0x3D40;
    case kBlipWMF:
      return 0x2160;
    case kBlipJPEG:
      return 0x46A0;
    case kBlipPNG:
      return 0x6E00;
    default:
      return 0x7A80;
  }
}

// nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5 gives
// 2 and 3.5 gives 4.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

AnsiString BaseName(const AnsiString& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == AnsiString::npos ? path : path.substr(slash + 1);
}

// A BSE record after its header: the picture it holds (the embedded
// picture record's data, behind the type's stored prefix).
TMSOBLIP ReadBSE(TBodyReader& r, unsigned instance) {
  TMSOBLIP blip;
  blip.BLIPType = static_cast<int>(instance & 0x0F);
  // The fixed part is 36 bytes: 20 skipped, the size, 9 skipped, the name length, 2 skipped. A
  // name is stepped over as UTF-16 with a closing zero, so a length of 3 skips 8 bytes.
  r.Skip(20);
  const std::uint32_t size = r.U32();
  r.Skip(9);
  const unsigned name_length = r.U8();
  r.Skip(2);
  if (name_length != 0) r.Skip(2 * std::size_t{name_length} + 2);
  // An entry without data still yields a blip, because shapes refer to pictures by position;
  // leaving it out would shift the number of each later picture.
  if (size == 0) {
    blip.IsEmpty = true;
    return blip;
  }
  const std::size_t head = EmbeddedHead(blip.BLIPType);
  // Checked before anything is allocated: a size past the record's end is
  // damage, whatever it claims.
  if (size < head || size > r.Left()) RaiseInvalidDrawing();
  r.Skip(head);
  // A type EmbeddedHead does not know has head 0 and no prefix, so its embedded record is kept
  // whole, header included.
  blip.ImageData = StoredPrefix(blip.BLIPType);
  blip.ImageData.append(r.Bytes(size - head));
  return blip;
}

}  // namespace

// Column offsets are in 1024ths of the column's width and row offsets in 256ths of the row's
// height: 512 in a 64-pixel column is 32 pixels.
int OffsetToColumnPx(int offset, int width) { return RoundHalfEven(offset * static_cast<double>(width) / 1024); }
int ColumnPxToOffset(int px, int width) {
  // A column of no width would divide by zero, so its offset is 0. Otherwise this undoes
  // OffsetToColumnPx up to rounding: 32 of 64 pixels gives 512.
  return width == 0 ? 0 : RoundHalfEven(px * 1024.0 / static_cast<double>(width));
}
int OffsetToRowPx(int offset, int height) { return RoundHalfEven(offset * static_cast<double>(height) / 256); }
int RowPxToOffset(int px, int height) {
  return height == 0 ? 0 : RoundHalfEven(px * 256.0 / static_cast<double>(height));
}

// ---- reading

void TMSOData::AddMSODrawingGroupData(std::span<const std::uint8_t> body) {
  TBodyReader r(body);
  while (r.Left() > 7) {
    const TRecordHeader h = ReadHeader(r);
    // Only the container's header is consumed, so the same loop reads its children next and no
    // nesting has to be tracked.
    if (h.IsContainer()) continue;
    // Entries are stored in file order, which is what makes BLIPID - 1 a valid index. ReadBSE
    // consumes the record's body itself.
    if (h.Type == kBSE)
      blips_.push_back(ReadBSE(r, h.Instance));
    else
      r.Skip(h.Length);
  }
}

// Option and anchor records apply to the shape begun by the latest kSp. Shapes accumulate across
// calls, so bodies must come in file order, with a shape's OBJ and text records handed in before
// the next shape starts.
void TMSOData::AddMSODrawingData(std::span<const std::uint8_t> body, int sheet_index) {
  TBodyReader r(body);
  while (r.Left() > 7) {
    const TRecordHeader h = ReadHeader(r);
    // A container's length is not compared with this body: the sheet's outer containers also span
    // shapes held in later drawing records, as WriteMSODataSheet lays them out.
    if (h.IsContainer()) continue;
    // An anchor is read as 18 bytes whatever length its header gives, so it is measured against
    // 18.
    if (h.Type == kClientAnchor ? r.Left() < 18 : h.Length > r.Left()) RaiseInvalidDrawing();
    const std::size_t end = r.Position() + h.Length;
    if (h.Type == kSp) {
      TMSOShape shape;
      shape.Kind = h.Instance == kShapeTextBox        ? TMSOShapeKind::Comment
                   : h.Instance == kShapePictureFrame ? TMSOShapeKind::Image
                                                      : TMSOShapeKind::Plain;
      shape.SheetIndex = sheet_index;
      if (h.Length >= 4) shape.SPID = static_cast<int>(r.U32() & 0x7FFFFFFF);
      shapes_.push_back(std::move(shape));
      shape_parsed_ = true;
    } else if (h.Type == kOPT) {
      // The instance counts entries of six bytes, an id word and a 32-bit value. Testing the room
      // left as well stops a count too large for the record. Property data behind the entries is
      // left to the skip at the end of the loop.
      for (unsigned i = 0; i < h.Instance && end - r.Position() > 5; ++i) {
        const unsigned id = r.U16();
        const std::uint32_t value = r.U32();
        // The low 14 bits are the property number, 0x4000 marks a picture number and 0x8000 a
        // value whose data follows the entries. ShapeRecords writes 0x4104: 0x104 is 260, with
        // 0x4000 set and 0x8000 clear.
        const bool picture = (id & 0x3FFF) == 260 && (id & 0x4000) != 0 && (id & 0x8000) == 0;
        if (picture && LastShape() != nullptr && LastShape()->Kind == TMSOShapeKind::Image)
          LastShape()->BLIPID = static_cast<int>(std::min<std::uint32_t>(value, 0x7FFFFFFF));
      }
    } else if (h.Type == kClientAnchor) {
      r.Skip(2);
      std::int32_t v[8];
      for (std::int32_t& x : v) x = static_cast<std::int32_t>(r.U16());
      // The eight words go in by position, so the member order of TMSOClientAnchor must match the
      // order ShapeRecords writes: column, its offset, row, its offset, for the start cell and
      // then for the end cell.
      if (shape_parsed_ && LastShape() != nullptr)
        LastShape()->Anchor = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    }
    // Steps to the declared end of the record. An anchor that declares fewer than 18 bytes has
    // been read past that end already; taking the larger position makes the skip 0 instead of an
    // unsigned wrap.
    r.Skip(std::max(end, r.Position()) - r.Position());
  }
}

// Ties an OBJ record to the latest shape. AddCommentData later searches for the ObjectID set here,
// DeleteUnconfirmedShapes drops shapes whose ObjectID is -1, and last_obj_type_ decides whether
// the text records that follow are taken.
void TMSOData::AddDescribesObjectData(std::span<const std::uint8_t> body, int /*sheet_index*/) {
  TBodyReader r(body);
  while (r.Left() >= 4) {
    const unsigned type = r.U16();
    const unsigned size = r.U16();
    if (type == 0x0000) break;  // ftEnd
    if (type == 0x0015) {       // ftCmo
      if (size < 4 || r.Left() < 4) RaiseInvalidDrawing();
      const int object_type = static_cast<int>(r.U16());
      const int object_id = static_cast<int>(r.U16());
      if ((object_type == kObjectComment || object_type == kObjectPicture) && LastShape() != nullptr)
        LastShape()->ObjectID = object_id;
      last_obj_type_ = object_type;
      // What follows the common data is not needed (and some writers give
      // later sub-records sizes that do not add up).
      break;
    }
    // A sub-record claiming more than is left ends the walk without an error, and the shape keeps
    // the ObjectID it had.
    if (size > r.Left()) break;
    r.Skip(size);
  }
}

// part numbers the pieces of one text object: 0 is the TXO record, 1 the first CONTINUE and so on.
// The txo_ counters carry over between calls, so the parts must arrive in order, before those of
// another object. Text of objects other than comments is ignored.
void TMSOData::AddTextObjectData(std::span<const std::uint8_t> body, int /*sheet_index*/, int part) {
  if (last_obj_type_ != kObjectComment) return;
  TBodyReader r(body);
  if (part == 0) {
    // The text and run lengths when the record holds them; without them
    // the first CONTINUE is the text and the next the runs.
    txo_text_length_ = txo_runs_length_ = -1;
    txo_text_read_ = 0;
    if (body.size() >= 14) {
      r.Skip(10);
      txo_text_length_ = static_cast<int>(r.U16());
      txo_runs_length_ = static_cast<int>(r.U16());
    }
    return;
  }
  TMSOShape* shape = LastShape();
  if (shape == nullptr || shape->Kind != TMSOShapeKind::Comment) RaiseInvalidDrawing();
  // Part 1 is text even when the announced length is 0, since an empty text still has its own
  // CONTINUE. Later parts are text only while characters are owed.
  const bool text_piece = part == 1 || (txo_text_length_ >= 0 && txo_text_read_ < txo_text_length_);
  if (text_piece) {
    if (part == 1) shape->Text.clear();
    if (body.empty()) return;
    // Each piece starts with its own option byte, so one text may mix 8-bit and UTF-16 pieces.
    // With 10 characters announced, a first UTF-16 piece of 12 bytes gives 6 and the next is cut
    // to at most 4.
    const bool wide = r.U8() != 0;
    std::size_t count = wide ? r.Left() / 2 : r.Left();
    if (txo_text_length_ >= 0)
      count = std::min<std::size_t>(count, static_cast<std::size_t>(txo_text_length_ - txo_text_read_));
    shape->Text += r.Chars(count, wide);
    txo_text_read_ += static_cast<int>(count);
    return;
  }
  std::string_view runs(reinterpret_cast<const char*>(body.data()), body.size());
  if (txo_runs_length_ >= 0) {
    // The bytes still owed, with min keeping the subtraction from wrapping. With 24 announced and
    // 16 stored, 8 more are taken and the surplus is dropped.
    const std::size_t wanted =
        static_cast<std::size_t>(txo_runs_length_) -
        std::min<std::size_t>(shape->RichFormat.size(), static_cast<std::size_t>(txo_runs_length_));
    runs = runs.substr(0, wanted);
  } else if (part > 2) {
    return;
  }
  shape->RichFormat.append(runs);
}

// Tells whether more CONTINUE records belong to the current comment. Without announced lengths the
// end is unknown and the answer is false. Both lengths are set together, so a known text length
// means the runs length is known too.
bool TMSOData::TextObjectOwesData() const {
  if (last_obj_type_ != kObjectComment || txo_text_length_ < 0 || shapes_.empty()) return false;
  return txo_text_read_ < txo_text_length_ ||
         shapes_.back().RichFormat.size() < static_cast<std::size_t>(txo_runs_length_);
}

void TMSOData::AddCommentData(std::span<const std::uint8_t> body, int sheet_index) {
  // Five words are always read: row, column, one skipped, object id and author length.
  if (body.size() < 10) RaiseInvalidDrawing();
  TBodyReader r(body);
  const int row = static_cast<int>(r.U16());
  const int column = static_cast<int>(r.U16());
  r.Skip(2);
  const int object_id = static_cast<int>(r.U16());
  const std::size_t author_length = r.U16();
  WideString author;
  if (author_length != 0) {
    const bool wide = r.U8() != 0;
    author = r.Chars(author_length, wide);
  }
  // Object ids may repeat from sheet to sheet, as they do in PrepareWriteMSOData, so the sheet
  // must match too. The shape's drawing and OBJ records must have been read first, or the NOTE
  // finds nothing and is rejected.
  auto it = std::find_if(shapes_.begin(), shapes_.end(),
                         [&](const TMSOShape& s) { return s.SheetIndex == sheet_index && s.ObjectID == object_id; });
  if (it == shapes_.end() || it->Kind != TMSOShapeKind::Comment) RaiseInvalidDrawing();
  it->Author = std::move(author);
  it->LinkedToRow = row;
  it->LinkedToColumn = column;
  it->SheetIndex = sheet_index;
}

// Belongs between reading and StoreInWorkbook, which raises an error for a picture number out of
// range where this drops the shape quietly. It needs blips_ complete, or shapes of pictures still
// to be read would be lost.
void TMSOData::DeleteUnconfirmedShapes() {
  const auto pictures = static_cast<int>(blips_.size());
  std::erase_if(shapes_, [&](const TMSOShape& s) {
    if (s.ObjectID == -1 || s.Kind == TMSOShapeKind::Plain) return true;
    if (s.Kind != TMSOShapeKind::Image) return false;
    // BLIPID is 1-based here: with 3 pictures, 1 to 3 can stay while 0 and 4 go.
    return s.BLIPID < 1 || s.BLIPID > pictures || blips_[static_cast<std::size_t>(s.BLIPID - 1)].IsEmpty;
  });
}

namespace {

int VisibleColumnPx(TSheet& sheet, int column) { return sheet.Columns().GetItem(column).VisibleSizePx(); }
int VisibleRowPx(TSheet& sheet, int row) { return sheet.Rows().GetItem(row).VisibleSizePx(); }

// The shape's size in pixels from its anchor over the sheet's visible
// column widths and row heights.
void AnchorSizePx(TSheet& sheet, const TMSOClientAnchor& a, int& left, int& top, int& width, int& height) {
  if (!IsValidColumn(a.ColumnFrom) || !IsValidColumn(a.ColumnTo) || !IsValidRow(a.RowFrom) || !IsValidRow(a.RowTo))
    RaiseInvalidDrawing();
  // left and top are offsets inside the first cell, not sheet positions. With 64-pixel columns, an
  // anchor from column 1 at 256 to column 3 at 512 gives left 16, right 32 and width 32 - 16 + 2 *
  // 64 = 144. A reversed anchor skips the loops and can give a negative size, which both callers
  // clamp.
  left = OffsetToColumnPx(a.ColumnFromAddition, VisibleColumnPx(sheet, a.ColumnFrom));
  const int right = OffsetToColumnPx(a.ColumnToAddition, VisibleColumnPx(sheet, a.ColumnTo));
  top = OffsetToRowPx(a.RowFromAddition, VisibleRowPx(sheet, a.RowFrom));
  const int bottom = OffsetToRowPx(a.RowToAddition, VisibleRowPx(sheet, a.RowTo));
  width = right - left;
  for (int c = a.ColumnFrom; c < a.ColumnTo; ++c) width += VisibleColumnPx(sheet, c);
  height = bottom - top;
  for (int r = a.RowFrom; r < a.RowTo; ++r) height += VisibleRowPx(sheet, r);
}

}  // namespace

void TMSOData::StoreInWorkbook(TWorkbook& workbook) {
  for (const TMSOShape& s : shapes_)
    if (s.Kind == TMSOShapeKind::Image) PictureToImage(workbook, s);
  for (const TMSOShape& s : shapes_)
    if (s.Kind == TMSOShapeKind::Comment) CommentShapeToComment(workbook, s);
}

void TMSOData::PictureToImage(TWorkbook& workbook, const TMSOShape& shape) {
  const int picture = shape.BLIPID - 1;
  if (picture < 0 || picture >= BLIPCount() || shape.SheetIndex < 0 || shape.SheetIndex >= workbook.Sheets().Count())
    RaiseInvalidDrawing();
  TSheet& sheet = workbook.Sheets().GetItem(shape.SheetIndex);
  int left = 0, top = 0, width = 0, height = 0;
  AnchorSizePx(sheet, shape.Anchor, left, top, width, height);
  const std::string& bytes = blips_[static_cast<std::size_t>(picture)].ImageData;
  // The model keeps only a picture the writer can store again; a damaged
  // one would leave a workbook that reads but never saves.
  try {
    // The result is dropped; the call is made only for the exception it throws on a picture it
    // cannot convert.
    PictureToBLIP(bytes);
  } catch (const Exception&) {
    RaiseInvalidDrawing();
  }
  TEasyStream data(bytes);
  // The floor of 1 matters for a later save as well, since AddImageOfSheet takes a stretch size of
  // 0 as a request for the natural size.
  sheet.Images().AddStretchFromStreamPx(data, 0, data.Size(), shape.Anchor.ColumnFrom, shape.Anchor.RowFrom, left, top,
                                        std::max(width, 1), std::max(height, 1));
}

void TMSOData::CommentShapeToComment(TWorkbook& workbook, const TMSOShape& shape) {
  // AddCommentData stores the linked cell without checking it, so the range test happens here,
  // before the cell is used.
  if (shape.SheetIndex < 0 || shape.SheetIndex >= workbook.Sheets().Count() || !IsValidRow(shape.LinkedToRow) ||
      !IsValidColumn(shape.LinkedToColumn))
    RaiseInvalidDrawing();
  TSheet& sheet = workbook.Sheets().GetItem(shape.SheetIndex);
  int left = 0, top = 0, width = 0, height = 0;
  AnchorSizePx(sheet, shape.Anchor, left, top, width, height);
  std::string rich;
  const std::string_view runs = shape.RichFormat;
  // The last run ends with the text: the closing run (at the text's
  // length) covers no character and gives no descriptor.
  const auto text_end = static_cast<int>(shape.Text.size());
  // A run is eight bytes: first character, font, and four bytes not used here. It reaches to the
  // next run's first character. For ten characters with runs at 0, 4 and 10, the descriptors cover
  // 1 to 4 and 5 to 10, counted from 1 with both ends included, and the run at 10 gives none.
  for (std::size_t at = 0; at + 8 <= runs.size(); at += 8) {
    const int first = static_cast<int>(GetWord(runs, at));
    int font = static_cast<int>(GetWord(runs, at + 2));
    // Font numbers in the file leave out 4, so those above 3 sit one place lower in the font
    // table: 5 becomes 4.
    if (font > 3) --font;
    const int end = at + 10 <= runs.size() ? static_cast<int>(GetWord(runs, at + 8)) : text_end;
    if (end - 1 >= first) rich += FontIndexToRunFormat(first + 1, end, font, workbook.FontTable());
  }
  TCellComment comment = sheet.CellComments().GetItem(shape.LinkedToRow, shape.LinkedToColumn);
  comment.SetText(shape.Text);
  comment.SetAuthor(shape.Author);
  // Clamping comes before the narrowing cast, which would otherwise turn 65536 into 0.
  comment.SetWidthPx(static_cast<std::uint16_t>(std::clamp(width, 0, 65535)));
  comment.SetHeightPx(static_cast<std::uint16_t>(std::clamp(height, 0, 65535)));
  comment.SetRichFormat(rich);
}

// ---- writing

namespace {

// The anchor cell and offset px pixels from the start of a cell, over the
// sizes that size_of gives (pixels of visible rows or columns).
template <typename SizeOf, typename IsValid>
std::pair<int, int> OffsetToAnchor(int start, int px, const SizeOf& size_of, const IsValid& is_valid,
                                   int (*to_offset)(int, int)) {
  // Passes over whole cells that end before px. With 64-pixel columns and px 150, two are passed
  // and the result is start + 2 with offset 22 * 1024 / 64 = 352.
  int current = start;
  int sum = 0;
  // The strict comparison keeps a point on a boundary in the earlier cell: 64 pixels gives start
  // with offset 1024, not the next column with 0.
  while (sum + size_of(current) < px) {
    const int size = size_of(current);
    // At the last row or column of the sheet the walk stops, and the anchor is pinned to that
    // cell's far edge.
    if (!is_valid(current + 1)) return {current, to_offset(size, size)};
    sum += size;
    ++current;
  }
  return {current, to_offset(px - sum, size_of(current))};
}

std::pair<int, int> RowOffsetToAnchor(TSheet& sheet, int start, int px) {
  return OffsetToAnchor(
      start, px, [&](int row) { return VisibleRowPx(sheet, row); }, [](int row) { return IsValidRow(row); },
      RowPxToOffset);
}

std::pair<int, int> ColumnOffsetToAnchor(TSheet& sheet, int start, int px) {
  return OffsetToAnchor(
      start, px, [&](int column) { return VisibleColumnPx(sheet, column); },
      [](int column) { return IsValidColumn(column); }, ColumnPxToOffset);
}

}  // namespace

// Nothing is cleared first, so this needs an empty object: shapes left from reading carry 1-based
// picture numbers, while the writers index from 0. Numbering comes last because it needs the full
// list of shapes.
void TMSOData::BuildFromWorkbook(TWorkbook& workbook) {
  TSheets& sheets = workbook.Sheets();
  for (int s = 0; s < sheets.Count(); ++s)
    for (int i = 0; i < sheets.GetItem(s).Images().Count(); ++i) AddImageOfSheet(workbook, s, i);
  for (int s = 0; s < sheets.Count(); ++s)
    for (int i = 0; i < sheets.GetItem(s).CellComments().Count(); ++i) AddCommentOfSheet(workbook, s, i);
  PrepareWriteMSOData();
}

void TMSOData::AddImageOfSheet(TWorkbook& workbook, int sheet_index, int image_index) {
  TSheet& sheet = workbook.Sheets().GetItem(sheet_index);
  TXLSImage& image = sheet.Images().GetItem(image_index);
  int natural_width = 0, natural_height = 0;
  const int picture = AddBLIPData(image.FileName(), image.Bytes(), natural_width, natural_height);
  TMSOClientAnchor a;
  std::tie(a.RowFrom, a.RowFromAddition) = RowOffsetToAnchor(sheet, image.TopRow(), image.TopRowOffsetPx());
  std::tie(a.ColumnFrom, a.ColumnFromAddition) =
      ColumnOffsetToAnchor(sheet, image.LeftColumn(), image.LeftColumnOffsetPx());
  if (image.RightColumn() == -1 && image.BottomRow() == -1) {
    const int height = image.StretchToHeightPx() > 0 ? image.StretchToHeightPx() : natural_height;
    const int width = image.StretchToWidthPx() > 0 ? image.StretchToWidthPx() : natural_width;
    // Measured from the start of the top row, so the image's own offset is added. With 20-pixel
    // rows, offset 5 and height 40, the 45 pixels end two rows down and 5 pixels in, at row offset
    // 64.
    std::tie(a.RowTo, a.RowToAddition) = RowOffsetToAnchor(sheet, image.TopRow(), height + image.TopRowOffsetPx());
    std::tie(a.ColumnTo, a.ColumnToAddition) =
        ColumnOffsetToAnchor(sheet, image.LeftColumn(), width + image.LeftColumnOffsetPx());
  } else {
    // BottomRow and RightColumn name the last cells covered, so the anchor ends in the cells after
    // them, and the To additions keep their initial values.
    a.RowTo = image.BottomRow() + 1;
    a.ColumnTo = image.RightColumn() + 1;
  }
  AddShapeImage(sheet_index, picture, a);
}

void TMSOData::AddCommentOfSheet(TWorkbook& workbook, int sheet_index, int comment_index) {
  TSheet& sheet = workbook.Sheets().GetItem(sheet_index);
  const TCellCommentData& c = sheet.CellComments().DataAt(comment_index);
  const int row = c.Row, column = c.Column;
  // The box starts one row above the cell and one column to its right, but moves up or left near
  // the end of the sheet: row 65527 starts at 65517, column 250 at 251, and column 251 at 245.
  const int start_row = row == 0 ? 0 : row > 65526 ? row - 10 : row - 1;
  const int start_column = column + 6 > 256 ? column - 6 : column + 1;
  TMSOClientAnchor a;
  std::tie(a.RowFrom, a.RowFromAddition) = RowOffsetToAnchor(sheet, start_row, 10);
  std::tie(a.ColumnFrom, a.ColumnFromAddition) = ColumnOffsetToAnchor(sheet, start_column, 15);
  // The end is measured from the same start cell, so the 10 and 15 pixel insets are added to the
  // size; without them the box would shrink by that much.
  std::tie(a.RowTo, a.RowToAddition) = RowOffsetToAnchor(sheet, start_row, c.HeightPx + 10);
  std::tie(a.ColumnTo, a.ColumnToAddition) = ColumnOffsetToAnchor(sheet, start_column, c.WidthPx + 15);
  std::string runs;
  if (!c.Text.empty()) {
    runs = RichFormatToTextObjectRuns(c.RichFormat, 0, workbook.FontTable());
    std::string closing;
    // The closing run is the text's length in a word and six zero bytes. It is added only behind
    // existing runs, and only if the last run is not already the same.
    PutWord(closing, static_cast<unsigned>(std::min<std::size_t>(c.Text.size(), 0xFFFF)));
    closing.append(6, '\0');
    if (runs.size() >= 8 && runs.substr(runs.size() - 8) != closing) runs += closing;
  }
  AddShapeComment(sheet_index, row, a, runs, c.Author, c.Text, column);
}

// Answers the 0-based index of the picture, sharing entries where it can. A named picture is
// matched by name alone, before its bytes are looked at, so equal names share the first one's
// data. An unnamed picture is matched by its stored bytes, against unnamed entries only.
int TMSOData::AddBLIPData(const AnsiString& file_name, std::string_view image_bytes, int& width_px, int& height_px) {
  auto reuse = [&](std::size_t index) {
    width_px = blips_[index].OriginalWidthPx;
    height_px = blips_[index].OriginalHeightPx;
    return static_cast<int>(index);
  };
  if (!file_name.empty())
    for (std::size_t i = 0; i < blips_.size(); ++i)
      if (blips_[i].FileName == file_name) return reuse(i);
  // This can throw, and blips_ is still unchanged at this point.
  TBLIPPicture picture = PictureToBLIP(image_bytes);
  if (file_name.empty())
    for (std::size_t i = 0; i < blips_.size(); ++i)
      if (blips_[i].FileName.empty() && blips_[i].ImageData == picture.StoredData) return reuse(i);
  TMSOBLIP blip;
  blip.BLIPType = picture.BLIPType;
  blip.FileName = file_name;
  blip.OriginalWidthPx = picture.WidthPx;
  blip.OriginalHeightPx = picture.HeightPx;
  blip.ImageData = std::move(picture.StoredData);
  blips_.push_back(std::move(blip));
  return reuse(blips_.size() - 1);
}

void TMSOData::AddShapeImage(int sheet_index, int picture_index, const TMSOClientAnchor& anchor) {
  TMSOShape s;
  s.Kind = TMSOShapeKind::Image;
  s.SheetIndex = sheet_index;
  s.BLIPID = picture_index;
  // A provisional number; PrepareWriteMSOData replaces it with one counted per sheet.
  s.ObjectID = ShapeCount();
  s.Anchor = anchor;
  shapes_.push_back(std::move(s));
  // The count is written into the picture's BSE record, so it has to grow with each shape that
  // uses the picture.
  ++blips_.at(static_cast<std::size_t>(picture_index)).RefCount;
}

void TMSOData::AddShapeComment(int sheet_index, int row, const TMSOClientAnchor& anchor, std::string_view text_runs,
                               WideView author, WideView text, int column) {
  TMSOShape s;
  s.Kind = TMSOShapeKind::Comment;
  s.SheetIndex = sheet_index;
  s.ObjectID = ShapeCount();
  s.Anchor = anchor;
  s.LinkedToRow = row;
  s.LinkedToColumn = column;
  s.Text = WideString(text);
  s.Author = WideString(author);
  s.RichFormat = std::string(text_runs);
  shapes_.push_back(std::move(s));
}

// Groups the shapes by sheet and numbers them. The clusters hold indices into shapes_, so this
// must run again after shapes_ changes and before either writer. SheetIndex must not be negative,
// as it becomes a vector index.
void TMSOData::PrepareWriteMSOData() {
  sheet_clusters_.clear();
  max_spid_ = 0;
  max_sheet_index_ = -1;
  for (std::size_t i = 0; i < shapes_.size(); ++i) {
    TMSOShape& s = shapes_[i];
    const auto sheet = static_cast<std::size_t>(s.SheetIndex);
    if (sheet_clusters_.size() <= sheet) sheet_clusters_.resize(sheet + 1);
    sheet_clusters_[sheet].push_back(static_cast<int>(i));
    // The shape is already in its cluster, so the size is its 1-based number. The first shape of
    // sheet 0 gets SPID 1025 and the third of sheet 1 gets 2 * 1024 + 3 = 2051; the plain multiple
    // of 1024 is left for the sheet's group shape.
    s.ObjectID = static_cast<int>(sheet_clusters_[sheet].size());
    s.SPID = 1024 * (s.SheetIndex + 1) + s.ObjectID;
    max_spid_ = std::max(max_spid_, s.SPID);
    max_sheet_index_ = std::max(max_sheet_index_, s.SheetIndex);
  }
}

// Sheets without shapes can leave empty vectors in sheet_clusters_. They are not counted, just as
// WriteMSODataGlobal leaves them out of its list; the two must agree, or the kDgg length would be
// wrong.
int TMSOData::ClusterCount() const {
  return static_cast<int>(std::count_if(sheet_clusters_.begin(), sheet_clusters_.end(),
                                        [](const std::vector<int>& c) { return !c.empty(); }));
}

std::vector<std::uint8_t> TMSOData::WriteMSODataGlobal() const {
  std::vector<std::uint8_t> out;
  if (shapes_.empty()) return out;
  const std::size_t dgg_container = PutHeader(out, 15, 0, kDggContainer, 0);
  const auto clusters = static_cast<std::uint32_t>(ClusterCount());
  // 16 fixed bytes and 8 for each sheet with shapes, so two such sheets give 32. The enclosing
  // container's length is not known yet and is patched at the end.
  PutHeader(out, 0, 0, kDgg, 16 + 8 * clusters);
  Put32(out, static_cast<std::uint32_t>(max_spid_));
  Put32(out, clusters + 1);
  // A sheet with shapes also has one group shape, hence the clusters added here and the + 1 per
  // sheet in the loop below.
  Put32(out, static_cast<std::uint32_t>(shapes_.size()) + clusters);
  Put32(out, 1);
  for (std::size_t sheet = 0; sheet < sheet_clusters_.size(); ++sheet) {
    if (sheet_clusters_[sheet].empty()) continue;
    Put32(out, static_cast<std::uint32_t>(sheet + 1));
    Put32(out, static_cast<std::uint32_t>(sheet_clusters_[sheet].size() + 1));
  }
  if (!blips_.empty()) {
    const std::size_t store = PutHeader(out, 15, static_cast<unsigned>(blips_.size()), kBStoreContainer, 0);
    for (const TMSOBLIP& b : blips_) {
      const auto type = static_cast<unsigned>(b.BLIPType);
      const bool metafile = b.BLIPType == kBlipEMF || b.BLIPType == kBlipWMF;
      const std::size_t size = b.ImageData.size() + (metafile ? 8 : 25);
      const std::size_t bse = PutHeader(out, 2, type, kBSE, 0);
      // From here to the embedded header come the 36 fixed bytes that ReadBSE steps through. The
      // name length falls within the zeros, so no name follows.
      Put8(out, type);
      Put8(out, type);
      PutZeros(out, 16);
      Put16(out, 0x00FF);
      Put32(out, static_cast<std::uint32_t>(size));
      Put32(out, static_cast<std::uint32_t>(b.RefCount));
      Put32(out, 0);
      PutZeros(out, 4);
      Put16(out, EmbeddedVersionInstance(b.BLIPType));
      Put16(out, kBlipFirst + type);
      // A header's length leaves out the header itself, so 8 comes off the size given in the BSE
      // part.
      Put32(out, static_cast<std::uint32_t>(size - 8));
      if (!metafile) {
        PutZeros(out, 16);
        Put8(out, 0xFF);
      }
      PutBytes(out, b.ImageData);
      Patch32(out, bse, out.size() - bse - 4);
    }
    Patch32(out, store, out.size() - store - 4);
  }
  static constexpr std::uint8_t kOptions[] = {0xBF, 0x00, 0x08, 0x00, 0x08, 0x00, 0x81, 0x01, 0x41,
                                              0x00, 0x00, 0x08, 0xC0, 0x01, 0x40, 0x00, 0x00, 0x08};
  // For an option record the instance is the number of six-byte entries, so it must change with
  // the table: 18 bytes are 3 entries.
  PutHeader(out, 3, 3, kOPT, sizeof kOptions);
  out.insert(out.end(), std::begin(kOptions), std::end(kOptions));
  static constexpr std::uint8_t kMenuColors[] = {0x0D, 0x00, 0x00, 0x08, 0x0C, 0x00, 0x00, 0x08,
                                                 0x17, 0x00, 0x00, 0x08, 0xF7, 0x00, 0x00, 0x10};
  PutHeader(out, 0, 4, kSplitMenuColors, sizeof kMenuColors);
  out.insert(out.end(), std::begin(kMenuColors), std::end(kMenuColors));
  Patch32(out, dgg_container, out.size() - dgg_container - 4);
  return out;
}

namespace {

constexpr std::uint8_t kCommentOptions[] = {
    0x80, 0x00, 0xE8, 0x1A, 0xED, 0x00, 0xBF, 0x00, 0x08, 0x00, 0x08, 0x00, 0x58, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x81, 0x01, 0x50, 0x00, 0x00, 0x08, 0x83, 0x01, 0x50, 0x00, 0x00, 0x08, 0xBF, 0x01, 0x10, 0x00, 0x11, 0x00,
    0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x02, 0x03, 0x00, 0x03, 0x00, 0xBF, 0x03, 0x02, 0x00, 0x0A, 0x00};
constexpr std::uint8_t kNoteGuid[] = {0x38, 0x98, 0xEB, 0x79, 0x19, 0x2D, 0x92, 0x42, 0xBE, 0x49, 0x77,
                                      0x64, 0xE2, 0xC4, 0x18, 0xED, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
// Bytes of the group shape's SpContainer, Dg and the two container headers
// before the first shape.
constexpr std::size_t kGroupShapeBytes = 8 + 40;
// A NOTE record stays within one record's data.
constexpr std::size_t kMaxAuthorChars = (kMaxBiffRecordData - 13) / 2;
constexpr std::size_t kMaxTextChars = 0xFFFF;

// The records of a shape inside its SpContainer, up to its ClientData.
std::vector<std::uint8_t> ShapeRecords(const TMSOShape& s, const std::vector<TMSOBLIP>& blips) {
  std::vector<std::uint8_t> out;
  const bool image = s.Kind == TMSOShapeKind::Image;
  PutHeader(out, 2, image ? kShapePictureFrame : kShapeTextBox, kSp, 8);
  Put32(out, static_cast<std::uint32_t>(s.SPID));
  Put32(out, 0x0A00);
  if (image) {
    const WideString name = AnsiToWide(BaseName(blips[static_cast<std::size_t>(s.BLIPID)].FileName));
    // The name is UTF-16 with a closing zero: pic.png takes 2 * 7 + 2 = 16 bytes and the record 12
    // + 16 = 28. It stands after both entries, since 0xC105 has the 0x8000 bit set.
    const auto name_bytes = static_cast<std::uint32_t>(2 * name.size() + 2);
    PutHeader(out, 3, 2, kOPT, 12 + name_bytes);
    Put16(out, 0x4104);
    Put32(out, static_cast<std::uint32_t>(s.BLIPID + 1));
    Put16(out, 0xC105);
    Put32(out, name_bytes);
    PutUtf16(out, name);
    Put16(out, 0);
  } else {
    PutHeader(out, 3, 9, kOPT, sizeof kCommentOptions);
    out.insert(out.end(), std::begin(kCommentOptions), std::end(kCommentOptions));
  }
  PutHeader(out, 0, 0, kClientAnchor, 18);
  Put16(out, 2);
  const TMSOClientAnchor& a = s.Anchor;
  for (std::int32_t v : {a.ColumnFrom, a.ColumnFromAddition, a.RowFrom, a.RowFromAddition, a.ColumnTo,
                         a.ColumnToAddition, a.RowTo, a.RowToAddition})
    Put16(out, static_cast<unsigned>(v));
  // ClientData has no bytes of its own here; the OBJ record placed right after this drawing record
  // goes with it.
  PutHeader(out, 0, 0, kClientData, 0);
  return out;
}

std::vector<std::uint8_t> ObjBody(const TMSOShape& s) {
  std::vector<std::uint8_t> out;
  const bool image = s.Kind == TMSOShapeKind::Image;
  Put16(out, 0x0015);
  Put16(out, 18);
  Put16(out, image ? kObjectPicture : kObjectComment);
  Put16(out, static_cast<unsigned>(s.ObjectID));
  Put16(out, image ? 0x6011 : 0x4011);
  PutZeros(out, 12);
  if (image) {
    Put16(out, 0x0007);
    Put16(out, 2);
    Put16(out, 0xFFFF);
    Put16(out, 0x0008);
    Put16(out, 2);
    Put16(out, 1);
  } else {
    Put16(out, 0x000D);
    Put16(out, sizeof kNoteGuid);
    out.insert(out.end(), std::begin(kNoteGuid), std::end(kNoteGuid));
  }
  PutZeros(out, 4);  // ftEnd
  return out;
}

// TXO and its CONTINUE records: the text in pieces that each fit one
// record (each led by its option byte), then the runs.
void AppendTextObject(const TMSOShape& s, std::vector<TDrawingRecordBody>& records) {
  const WideView text = WideView(s.Text).substr(0, kMaxTextChars);
  TDrawingRecordBody txo{kRecordTxo, {}};
  Put16(txo.Body, 0x0212);
  Put16(txo.Body, 0);
  PutZeros(txo.Body, 6);
  Put16(txo.Body, static_cast<unsigned>(text.size()));
  Put16(txo.Body, static_cast<unsigned>(std::min<std::size_t>(s.RichFormat.size(), 0xFFFF)));
  PutZeros(txo.Body, 4);
  records.push_back(std::move(txo));
  constexpr std::size_t kCharsPerPiece = (kMaxBiffRecordData - 1) / 2;
  std::size_t at = 0;
  // Runs at least once, so an empty text still gets a CONTINUE with its option byte. The reader
  // takes part 1 as text and would otherwise mistake the runs for it.
  do {
    TDrawingRecordBody piece{kRecordContinueBody, {}};
    Put8(piece.Body, 1);
    PutUtf16(piece.Body, text.substr(at, kCharsPerPiece));
    records.push_back(std::move(piece));
    at += kCharsPerPiece;
  } while (at < text.size());
  // Cut to whole eight-byte runs: 65535 / 8 * 8 = 65528.
  const std::string_view runs = std::string_view(s.RichFormat).substr(0, 0xFFFF / 8 * 8);
  at = 0;
  do {
    TDrawingRecordBody piece{kRecordContinueBody, {}};
    PutBytes(piece.Body, runs.substr(at, kMaxBiffRecordData));
    records.push_back(std::move(piece));
    at += kMaxBiffRecordData;
  } while (at < runs.size());
}

// Mirrors the field order AddCommentData reads. The ObjectID must be the one in the shape's OBJ
// record, as it is the link between the note and its box.
std::vector<std::uint8_t> NoteBody(const TMSOShape& s) {
  const WideView author = WideView(s.Author).substr(0, kMaxAuthorChars);
  std::vector<std::uint8_t> out;
  Put16(out, static_cast<unsigned>(s.LinkedToRow));
  Put16(out, static_cast<unsigned>(s.LinkedToColumn));
  Put16(out, 0);
  Put16(out, static_cast<unsigned>(s.ObjectID));
  Put16(out, static_cast<unsigned>(author.size()));
  Put8(out, 1);
  PutUtf16(out, author);
  // One unused byte after the author, as MS-XLS has it: xlrd refuses a
  // NOTE with two.
  Put8(out, 0);
  return out;
}

}  // namespace

// Gives nothing until PrepareWriteMSOData has filled the clusters. Each shape yields a drawing
// record and an OBJ; a comment adds a second drawing record, a TXO and its CONTINUE records. NOTE
// records come after the last shape.
std::vector<TDrawingRecordBody> TMSOData::WriteMSODataSheet(int sheet_index) const {
  std::vector<TDrawingRecordBody> records;
  if (sheet_index < 0 || static_cast<std::size_t>(sheet_index) >= sheet_clusters_.size()) return records;
  const std::vector<int>& cluster = sheet_clusters_[static_cast<std::size_t>(sheet_index)];
  if (cluster.empty()) return records;
  std::vector<std::vector<std::uint8_t>> contents;
  std::size_t shapes_bytes = 0;
  // The shapes are built ahead because the first drawing record holds container lengths that cover
  // the whole sheet, including bytes written in later records.
  for (int i : cluster) {
    const TMSOShape& s = shapes_[static_cast<std::size_t>(i)];
    contents.push_back(ShapeRecords(s, blips_));
    // Counts the SpContainer header, the shape's records and, for a comment, the ClientTextbox
    // header. A comment's records take 16 + 62 + 26 + 8 = 112 bytes, so it adds 128.
    shapes_bytes += kHeaderSize + contents.back().size() + (s.Kind == TMSOShapeKind::Comment ? kHeaderSize : 0);
  }
  const std::size_t spgr_length = kGroupShapeBytes + shapes_bytes;
  const auto sheet_base = static_cast<std::uint32_t>(1024 * (sheet_index + 1));
  for (std::size_t n = 0; n < cluster.size(); ++n) {
    const TMSOShape& s = shapes_[static_cast<std::size_t>(cluster[n])];
    const bool comment = s.Kind == TMSOShapeKind::Comment;
    TDrawingRecordBody drawing{kRecordMsoDrawing, {}};
    std::vector<std::uint8_t>& out = drawing.Body;
    if (n == 0) {
      // 16 is the kDg record with its header, and kHeaderSize the header of the SpgrContainer. A
      // sheet with a single comment gives 48 + 128 = 176 for the group and 200 here.
      PutHeader(out, 15, 0, kDgContainer, static_cast<std::uint32_t>(16 + kHeaderSize + spgr_length));
      PutHeader(out, 0, 1, kDg, 8);
      Put32(out, static_cast<std::uint32_t>(shapes_.size() + 1));
      Put32(out, sheet_base + static_cast<std::uint32_t>(cluster.size()));
      PutHeader(out, 15, 0, kSpgrContainer, static_cast<std::uint32_t>(spgr_length));
      // The group shape comes before the real ones. Its 40 bytes are 8 + 16 for kSpgr and 8 + 8
      // for kSp; with this header they make up kGroupShapeBytes.
      PutHeader(out, 15, 0, kSpContainer, 40);
      PutHeader(out, 1, 0, kSpgr, 16);
      PutZeros(out, 16);
      PutHeader(out, 2, 0, kSp, 8);
      Put32(out, sheet_base);
      Put32(out, 5);
    }
    // For a comment the length also covers the ClientTextbox header, which follows in a drawing
    // record of its own after the OBJ, so the container runs past the end of this body.
    PutHeader(out, 15, 0, kSpContainer, static_cast<std::uint32_t>(contents[n].size() + (comment ? kHeaderSize : 0)));
    out.insert(out.end(), contents[n].begin(), contents[n].end());
    records.push_back(std::move(drawing));
    records.push_back({kRecordObj, ObjBody(s)});
    if (!comment) continue;
    TDrawingRecordBody textbox{kRecordMsoDrawing, {}};
    PutHeader(textbox.Body, 0, 0, kClientTextbox, 0);
    records.push_back(std::move(textbox));
    AppendTextObject(s, records);
  }
  for (int i : cluster) {
    const TMSOShape& s = shapes_[static_cast<std::size_t>(i)];
    if (s.Kind == TMSOShapeKind::Comment) records.push_back({kRecordNote, NoteBody(s)});
  }
  return records;
}

}  // namespace cv7
