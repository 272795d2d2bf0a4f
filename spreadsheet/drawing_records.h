// The Office drawing records of a BIFF8 workbook: pictures (one
// MSODRAWINGGROUP for the workbook) and, per sheet, the shapes of pictures
// and cell comments (MSODRAWING, OBJ, TXO with its CONTINUE records, NOTE).
// TMSOData gathers the records of a file being read and hands its pictures
// and comments to the workbook model afterwards; for a save it is filled
// from the model and produces the group's drawing bytes and each sheet's
// records. It works on record bodies only: the caller frames records, joins
// a group split over CONTINUE records before handing it over, and splits
// the group bytes it gets into MSODRAWINGGROUP and CONTINUE records.
//
// Safety rules of this unit:
//   1. Every length and count in a body is checked against the bytes left
//      before anything is read or allocated: a picture or text that claims
//      more bytes than its record holds raises EXLS_INVALIDDRAWING.
//   2. Shapes that name a missing picture, sheet, row or column, or a
//      picture whose bytes are no picture the writer can store again, raise
//      EXLS_INVALIDDRAWING when handed to the model; shapes never
//      confirmed by an OBJ record are dropped first.
//   3. A picture's file name is kept as read and written back, never
//      opened here; the drawing names a picture by its base name only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

class TWorkbook;

// The corners of a shape: cells, with offsets in 1/1024 of the column's
// width and 1/256 of the row's height.
struct TMSOClientAnchor {
  std::int32_t ColumnFrom = 0, ColumnFromAddition = 0, RowFrom = 0, RowFromAddition = 0;
  std::int32_t ColumnTo = 0, ColumnToAddition = 0, RowTo = 0, RowToAddition = 0;
  bool operator==(const TMSOClientAnchor&) const = default;
};

// One picture of the workbook's picture store.
struct TMSOBLIP {
  std::string ImageData;  // stored form (blip_images.h; bitmaps and metafiles with their prefix when read)
  AnsiString FileName;
  int RefCount = 0;
  int OriginalWidthPx = 0;
  int OriginalHeightPx = 0;
  int BLIPType = 0;
  bool IsEmpty = false;
};

enum class TMSOShapeKind : std::uint8_t { Plain, Image, Comment };

struct TMSOShape {
  TMSOShapeKind Kind = TMSOShapeKind::Plain;
  int SheetIndex = 0;
  TMSOClientAnchor Anchor;
  int ObjectID = -1;
  int SPID = 0;
  // Image: the 1-based picture number as read, the 0-based index when added
  // for writing.
  int BLIPID = 0;
  // Comment.
  int LinkedToRow = 0;
  int LinkedToColumn = 0;
  WideString Text;
  WideString Author;
  std::string RichFormat;  // TXO formatting runs, 8 bytes each
};

// A BIFF record of a sheet's drawing: the caller writes the record header
// (type, body length) and the body.
struct TDrawingRecordBody {
  std::uint16_t Type = 0;
  std::vector<std::uint8_t> Body;
};

inline constexpr std::uint16_t kRecordMsoDrawingGroup = 0x00EB;
inline constexpr std::uint16_t kRecordMsoDrawing = 0x00EC;
inline constexpr std::uint16_t kRecordObj = 0x005D;
inline constexpr std::uint16_t kRecordTxo = 0x01B6;
inline constexpr std::uint16_t kRecordNote = 0x001C;
inline constexpr std::uint16_t kRecordContinueBody = 0x003C;
// The most data one BIFF8 record carries.
inline constexpr std::size_t kMaxBiffRecordData = 8224;

// Halves round to even.
int OffsetToColumnPx(int offset, int width);
int ColumnPxToOffset(int px, int width);  // 0 for width 0
int OffsetToRowPx(int offset, int height);
int RowPxToOffset(int px, int height);  // 0 for height 0

class TMSOData {
 public:
  // ---- reading (raise EXLS_INVALIDDRAWING on damaged bodies)
  // The MSODRAWINGGROUP body joined with its CONTINUE records.
  void AddMSODrawingGroupData(std::span<const std::uint8_t> body);
  void AddMSODrawingData(std::span<const std::uint8_t> body, int sheet_index);
  // OBJ.
  void AddDescribesObjectData(std::span<const std::uint8_t> body, int sheet_index);
  // part 0 the TXO record, 1 and on its CONTINUE records: the text (each
  // piece led by its option byte) until the TXO's character count is
  // reached, then the formatting runs.
  void AddTextObjectData(std::span<const std::uint8_t> body, int sheet_index, int part);
  // The comment's TXO named more text or runs than its parts so far held
  // (false when it named no lengths): the next CONTINUE is still its part.
  bool TextObjectOwesData() const;
  // NOTE.
  void AddCommentData(std::span<const std::uint8_t> body, int sheet_index);
  // Drops shapes never confirmed by an OBJ record, shapes of other kinds
  // and picture shapes naming no stored picture.
  void DeleteUnconfirmedShapes();
  // Gives the sheets of workbook their pictures and comments (after
  // DeleteUnconfirmedShapes).
  void StoreInWorkbook(TWorkbook& workbook);

  // ---- writing
  // Every picture, then every comment, of every sheet, in sheet and list
  // order; then PrepareWriteMSOData. Raises the picture errors of
  // PictureToBLIP and EFOpenError for a picture file that cannot be read.
  void BuildFromWorkbook(TWorkbook& workbook);
  // The picture index; width and height receive the natural size. A
  // picture of the same file name (or, for data, the same bytes) is reused.
  int AddBLIPData(const AnsiString& file_name, std::string_view image_bytes, int& width_px, int& height_px);
  void AddShapeImage(int sheet_index, int picture_index, const TMSOClientAnchor& anchor);
  void AddShapeComment(int sheet_index, int row, const TMSOClientAnchor& anchor, std::string_view text_runs,
                       WideView author, WideView text, int column);
  // Numbers the shapes per sheet; once, before the bytes are produced.
  void PrepareWriteMSOData();
  // The drawing-group bytes (empty without shapes).
  std::vector<std::uint8_t> WriteMSODataGlobal() const;
  // The sheet's drawing records in order (none without shapes).
  std::vector<TDrawingRecordBody> WriteMSODataSheet(int sheet_index) const;

  int BLIPCount() const { return static_cast<int>(blips_.size()); }
  const TMSOBLIP& BLIP(int index) const { return blips_.at(static_cast<std::size_t>(index)); }
  int ShapeCount() const { return static_cast<int>(shapes_.size()); }
  const TMSOShape& Shape(int index) const { return shapes_.at(static_cast<std::size_t>(index)); }
  // Sheets with shapes after PrepareWriteMSOData.
  int ClusterCount() const;

 private:
  TMSOShape* LastShape() { return shapes_.empty() ? nullptr : &shapes_.back(); }
  void PictureToImage(TWorkbook& workbook, const TMSOShape& shape);
  void CommentShapeToComment(TWorkbook& workbook, const TMSOShape& shape);
  void AddImageOfSheet(TWorkbook& workbook, int sheet_index, int image_index);
  void AddCommentOfSheet(TWorkbook& workbook, int sheet_index, int comment_index);

  std::vector<TMSOBLIP> blips_;
  std::vector<TMSOShape> shapes_;
  // Per sheet index: the positions in shapes_ of the sheet's shapes.
  std::vector<std::vector<int>> sheet_clusters_;
  int max_spid_ = 0;
  int max_sheet_index_ = -1;
  int last_obj_type_ = -1;
  bool shape_parsed_ = false;
  // The text object being read.
  int txo_text_length_ = -1;
  int txo_runs_length_ = -1;
  int txo_text_read_ = 0;
};

}  // namespace cv7
