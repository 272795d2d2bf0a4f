/*
 * Keeps a sheet's pictures and gives out their bytes, type and saved copies. The adding methods
 * build an image through one of the factories and hand it to AddItem, which takes ownership.
 * Stream data is copied at that moment, whereas a named file is not opened until its bytes are
 * needed, so a missing file shows up only in Bytes, ImageType or SaveAs. Those last two both get
 * their data from Bytes, and the type, once recognised, is remembered.
 */
#include "spreadsheet/xls_images.h"

#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "spreadsheet/blip_images.h"
#include "spreadsheet/xls_containers.h"
#include "spreadsheet/xls_strings.h"

namespace cv7 {
namespace {

std::filesystem::path PathOf(const AnsiString& name) { return PathFromWide(AnsiToWide(name)); }

std::string ReadPictureFile(const AnsiString& name) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(PathOf(name), bytes, kMaxPictureFileBytes))
    throw EFOpenError("Cannot open picture file " + Utf16ToUtf8(AnsiToWide(name)));
  return std::string(bytes.begin(), bytes.end());
}

// Gives the image a private copy, so the caller may change or free the stream afterwards. With
// count 0 the range check is skipped and from is ignored.
std::unique_ptr<TEasyStream> CopyOf(TStream& stream, std::int64_t from, std::int64_t count) {
  auto copy = std::make_unique<TEasyStream>();
  if (count != 0) {
    // Subtracting instead of testing from + count avoids overflow with huge arguments. For a
    // stream of 100 bytes and from 40, count 60 passes and 61 raises. This happens before an image
    // exists, so the list stays as it was.
    if (from < 0 || count < 0 || from > stream.Size() || count > stream.Size() - from)
      throw EReadError("Stream read error");
    stream.SetPosition(from);
  }
  copy->CopyFrom(stream, count);
  // Copying leaves the position at the end; rewind so that the next reader starts at the first
  // byte.
  copy->SetPosition(0);
  return copy;
}

}  // namespace

std::unique_ptr<TXLSImage> TXLSImage::Create(const AnsiString& file_name, int left_column, int top_row,
                                             int right_column, int bottom_row) {
  // The constructor is private, which rules out std::make_unique here.
  std::unique_ptr<TXLSImage> image(new TXLSImage());
  image->file_name_ = file_name;
  image->left_column_ = left_column;
  image->top_row_ = top_row;
  image->right_column_ = right_column;
  image->bottom_row_ = bottom_row;
  // Only a starting value, which BLIPType() reports until ImageType has examined the bytes; the
  // stream and pixel factories start from 0 instead.
  image->blip_type_ = 1;
  return image;
}

std::unique_ptr<TXLSImage> TXLSImage::CreateFromStream(std::unique_ptr<TEasyStream> data, int left_column,
                                                       int top_row, int right_column, int bottom_row) {
  std::unique_ptr<TXLSImage> image = Create({}, left_column, top_row, right_column, bottom_row);
  image->data_ = std::move(data);
  image->blip_type_ = 0;
  return image;
}

std::unique_ptr<TXLSImage> TXLSImage::CreatePx(const AnsiString& file_name, int left_column, int top_row,
                                               int left_offset_px, int top_offset_px, int width_px, int height_px) {
  // The -1 corner means there is no second anchor cell; the extent comes from the pixel size.
  std::unique_ptr<TXLSImage> image = Create(file_name, left_column, top_row, -1, -1);
  image->left_offset_px_ = left_offset_px;
  image->top_offset_px_ = top_offset_px;
  image->width_px_ = width_px;
  image->height_px_ = height_px;
  image->blip_type_ = 0;
  return image;
}

std::unique_ptr<TXLSImage> TXLSImage::CreateFromStreamPx(std::unique_ptr<TEasyStream> data, int left_column,
                                                         int top_row, int left_offset_px, int top_offset_px,
                                                         int width_px, int height_px) {
  std::unique_ptr<TXLSImage> image =
      CreatePx({}, left_column, top_row, left_offset_px, top_offset_px, width_px, height_px);
  image->data_ = std::move(data);
  return image;
}

// Held data wins over the file name. A file picture is read again on each call and nothing is
// kept, so callers needing the bytes twice should hold on to the result.
std::string TXLSImage::Bytes() const { return data_ ? data_->AsString() : ReadPictureFile(file_name_); }

TXLSImageType TXLSImage::ImageType() {
  // A recognised type is final: later calls neither read the file nor change blip_type_.
  if (type_ != xlimgNone) return type_;
  const std::string bytes = Bytes();
  // Detection sees at most the first 10 bytes, though a file picture is still read whole to get
  // them.
  blip_type_ = DetectBLIPType(std::string_view(bytes).substr(0, std::min<std::size_t>(bytes.size(), 10)));
  switch (blip_type_) {
    case kBlipEMF: type_ = xlimgEMF; break;
    case kBlipWMF: type_ = xlimgWMF; break;
    case kBlipJPEG: type_ = xlimgJPG; break;
    case kBlipPNG: type_ = xlimgPNG; break;
    case kBlipDIB: type_ = xlimgBMP; break;
    // type_ stays xlimgNone, so the next call reads and examines the bytes again; blip_type_ keeps
    // what the detection answered.
    default: break;
  }
  return type_;
}

void TXLSImage::SaveAs(const AnsiString& file_name, bool auto_extension) {
  const std::string bytes = Bytes();
  AnsiString name = file_name;
  if (auto_extension) {
    switch (ImageType()) {
      case xlimgBMP: name += ".bmp"; break;
      case xlimgJPG: name += ".jpg"; break;
      case xlimgPNG: name += ".png"; break;
      case xlimgWMF: name += ".wmz"; break;
      case xlimgEMF: name += ".emz"; break;
      case xlimgNone: break;
    }
  } else {
    // Called for its side effect: it sets blip_type_, which the save below passes on. The other
    // branch gets the same from its switch.
    ImageType();
  }
  SaveBLIPImageAs(bytes, PathOf(name), blip_type_);
}

TXLSImage& TXLSImages::Add(const AnsiString& file_name, int left_column, int top_row) {
  return AddItem(TXLSImage::Create(file_name, left_column, top_row, -1, -1));
}

TXLSImage& TXLSImages::AddStretch(const AnsiString& file_name, int left_column, int top_row, int right_column,
                                  int bottom_row) {
  return AddItem(TXLSImage::Create(file_name, left_column, top_row, right_column, bottom_row));
}

TXLSImage& TXLSImages::AddPx(const AnsiString& file_name, int left_column, int top_row, int left_offset_px,
                             int top_offset_px) {
  return AddItem(TXLSImage::CreatePx(file_name, left_column, top_row, left_offset_px, top_offset_px, 0, 0));
}

TXLSImage& TXLSImages::AddStretchPx(const AnsiString& file_name, int left_column, int top_row, int left_offset_px,
                                    int top_offset_px, int width_px, int height_px) {
  return AddItem(
      TXLSImage::CreatePx(file_name, left_column, top_row, left_offset_px, top_offset_px, width_px, height_px));
}

TXLSImage& TXLSImages::AddFromStream(TStream& stream, std::int64_t from, std::int64_t count, int left_column,
                                     int top_row) {
  // A -1 right column and bottom row mark a picture without a second anchor cell, as in Add.
  return AddStretchFromStream(stream, from, count, left_column, top_row, -1, -1);
}

TXLSImage& TXLSImages::AddStretchFromStream(TStream& stream, std::int64_t from, std::int64_t count,
                                            int left_column, int top_row, int right_column, int bottom_row) {
  return AddItem(
      TXLSImage::CreateFromStream(CopyOf(stream, from, count), left_column, top_row, right_column, bottom_row));
}

TXLSImage& TXLSImages::AddFromStreamPx(TStream& stream, std::int64_t from, std::int64_t count, int left_column,
                                       int top_row, int left_offset_px, int top_offset_px) {
  return AddStretchFromStreamPx(stream, from, count, left_column, top_row, left_offset_px, top_offset_px, 0, 0);
}

TXLSImage& TXLSImages::AddStretchFromStreamPx(TStream& stream, std::int64_t from, std::int64_t count,
                                              int left_column, int top_row, int left_offset_px, int top_offset_px,
                                              int width_px, int height_px) {
  return AddItem(TXLSImage::CreateFromStreamPx(CopyOf(stream, from, count), left_column, top_row, left_offset_px,
                                               top_offset_px, width_px, height_px));
}

// The list holds pointers, so the returned reference stays valid while more pictures are added,
// and ends with Delete of that picture or Clear.
TXLSImage& TXLSImages::AddItem(std::unique_ptr<TXLSImage> image) {
  items_.push_back(std::move(image));
  return *items_.back();
}

void TXLSImages::Delete(int index) {
  // Called only for its range check, since erasing at a position outside the vector is undefined.
  // Pictures after the deleted one move down by one index.
  GetItem(index);
  items_.erase(items_.begin() + index);
}

TXLSImage& TXLSImages::GetItem(int index) {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return *items_[static_cast<std::size_t>(index)];
}

}  // namespace cv7
