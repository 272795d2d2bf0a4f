// The pictures placed over a sheet's cells: a file named by the caller (read
// only when needed: for its type, for SaveAs and by the file writer) or
// picture bytes held in memory, anchored to four cells or to one cell with
// pixel offsets and an optional size.
//
// Safety rules of this unit:
//   1. A named picture file is read only when it is a regular file of at
//      most 64 MiB; anything else raises EFOpenError with the file's name.
//   2. SaveAs replaces its target through platform/safe_file.h (see
//      blip_images.h); the picture itself is never changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/easy_stream.h"

namespace cv7 {

enum TXLSImageType : std::uint8_t { xlimgNone, xlimgBMP, xlimgJPG, xlimgPNG, xlimgWMF, xlimgEMF };

inline constexpr std::int64_t kMaxPictureFileBytes = std::int64_t{64} << 20;

class TXLSImage {
 public:
  // A file picture over four anchor cells.
  static std::unique_ptr<TXLSImage> Create(const AnsiString& file_name, int left_column, int top_row,
                                           int right_column, int bottom_row);
  static std::unique_ptr<TXLSImage> CreateFromStream(std::unique_ptr<TEasyStream> data, int left_column,
                                                     int top_row, int right_column, int bottom_row);
  // A picture at one cell with offsets and a size (0: its own size).
  static std::unique_ptr<TXLSImage> CreatePx(const AnsiString& file_name, int left_column, int top_row,
                                             int left_offset_px, int top_offset_px, int width_px, int height_px);
  static std::unique_ptr<TXLSImage> CreateFromStreamPx(std::unique_ptr<TEasyStream> data, int left_column,
                                                       int top_row, int left_offset_px, int top_offset_px,
                                                       int width_px, int height_px);

  const AnsiString& FileName() const { return file_name_; }
  // Nullptr for a file picture.
  TEasyStream* ImageData() const { return data_.get(); }
  int LeftColumn() const { return left_column_; }
  int TopRow() const { return top_row_; }
  int RightColumn() const { return right_column_; }
  int BottomRow() const { return bottom_row_; }
  int LeftColumnOffsetPx() const { return left_offset_px_; }
  int TopRowOffsetPx() const { return top_offset_px_; }
  int StretchToWidthPx() const { return width_px_; }
  int StretchToHeightPx() const { return height_px_; }
  int BLIPType() const { return blip_type_; }

  // Found from the first bytes on first request; xlimgNone (asked again
  // next time) when they match no known picture.
  TXLSImageType ImageType();
  // The picture's bytes (the file read whole, or the data held).
  std::string Bytes() const;
  // With auto_extension ".bmp", ".jpg", ".png", ".wmz" or ".emz" is
  // appended by type (nothing for an unknown one).
  void SaveAs(const AnsiString& file_name, bool auto_extension);

 private:
  TXLSImage() = default;

  AnsiString file_name_;
  int left_column_ = 0, top_row_ = 0, right_column_ = -1, bottom_row_ = -1;
  int width_px_ = 0, height_px_ = 0, left_offset_px_ = 0, top_offset_px_ = 0;
  std::unique_ptr<TEasyStream> data_;
  TXLSImageType type_ = xlimgNone;
  int blip_type_ = 0;
};

class TXLSImages {
 public:
  TXLSImage& Add(const AnsiString& file_name, int left_column, int top_row);
  TXLSImage& AddStretch(const AnsiString& file_name, int left_column, int top_row, int right_column,
                        int bottom_row);
  TXLSImage& AddPx(const AnsiString& file_name, int left_column, int top_row, int left_offset_px, int top_offset_px);
  TXLSImage& AddStretchPx(const AnsiString& file_name, int left_column, int top_row, int left_offset_px,
                          int top_offset_px, int width_px, int height_px);
  // The stream forms copy count bytes of stream from position from (count
  // 0: the whole stream from its start); the stream stays the caller's. A
  // stream shorter than asked raises EReadError and adds nothing.
  TXLSImage& AddFromStream(TStream& stream, std::int64_t from, std::int64_t count, int left_column, int top_row);
  TXLSImage& AddStretchFromStream(TStream& stream, std::int64_t from, std::int64_t count, int left_column,
                                  int top_row, int right_column, int bottom_row);
  TXLSImage& AddFromStreamPx(TStream& stream, std::int64_t from, std::int64_t count, int left_column, int top_row,
                             int left_offset_px, int top_offset_px);
  TXLSImage& AddStretchFromStreamPx(TStream& stream, std::int64_t from, std::int64_t count, int left_column,
                                    int top_row, int left_offset_px, int top_offset_px, int width_px,
                                    int height_px);
  TXLSImage& AddItem(std::unique_ptr<TXLSImage> image);

  // EListError outside 0..Count - 1.
  void Delete(int index);
  TXLSImage& GetItem(int index);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  std::vector<std::unique_ptr<TXLSImage>> items_;
};

}  // namespace cv7
