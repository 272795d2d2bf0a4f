// The comments attached to the cells of a sheet: a text, an author, rich-text
// run descriptors (rich_text_runs.h) and the size of the comment box.
//
// The collection holds only comments that were given content, in the order
// they were first given it. GetItem hands out a TCellComment, a handle
// (collection, row, column): for a cell without a comment the handle reads
// as a new comment, and its first change that stores (a non-empty text,
// author or rich format, or any size) adds the comment to the collection.
// A handle never dangles: however many other missing comments are handed
// out, it still names its cell, and one handle can be copied into another
// (TCellComments::Copy) whether either is stored or not.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base_types.h"
#include "spreadsheet/xls_containers.h"

namespace cv7 {

struct TCellCommentData {
  std::uint16_t Row = 0;
  std::uint16_t Column = 0;
  WideString Text;
  WideString Author;
  std::string RichFormat;
  std::uint16_t WidthPx = 0;
  std::uint16_t HeightPx = 0;
};

class TCellComments;

class TCellComment {
 public:
  TCellComment(TCellComments& owner, std::uint16_t row, std::uint16_t column)
      : owner_(&owner), row_(row), column_(column) {}

  std::uint16_t Row() const { return row_; }
  std::uint16_t Column() const { return column_; }
  bool Stored() const { return Record() != nullptr; }

  WideString Text() const;
  WideString Author() const;
  std::string RichFormat() const;
  std::uint16_t WidthPx() const;
  std::uint16_t HeightPx() const;
  // Text, Author and RichFormat store the comment when the new value is not
  // empty; the sizes store it in every case.
  void SetText(WideView text);
  void SetAuthor(WideView author);
  void SetRichFormat(std::string_view rich_format);
  void SetWidthPx(std::uint16_t width);
  void SetHeightPx(std::uint16_t height);

  // Removes the comment from its collection (nothing for a comment not
  // stored); the handle then reads as a new comment again.
  void Clear();

  // Text with its runs: without runs the whole text is 8-point Tahoma; with
  // add_author_to_text and an author the text becomes author ":" LF text,
  // the author's part in bold 8-point Tahoma.
  void Assign(WideView text, WideView author, std::string_view rich_format, bool add_author_to_text);
  void AssignWithSize(WideView text, WideView author, std::string_view rich_format, std::uint16_t width_px,
                      std::uint16_t height_px, bool add_author_to_text);

 private:
  const TCellCommentData* Record() const;
  TCellCommentData& StoredRecord();

  TCellComments* owner_;
  std::uint16_t row_;
  std::uint16_t column_;
};

class TCellComments {
 public:
  TCellComments();

  // Raises EXLS_BADROWCOL for a column above 255.
  TCellComment GetItem(int row, int column);
  // The stored comment of the cell, if any.
  std::optional<TCellComment> Find(int row, int column);
  // The stored comment at a position (EListError outside 0..Count - 1).
  TCellComment ItemAt(int index);
  const TCellCommentData& DataAt(int index);
  int Count() const { return items_.Count(); }
  // Gives dest the text, author, rich format and size of source.
  void Copy(const TCellComment& source, TCellComment& dest);
  void Clear() { items_.Clear(); }

  static std::string Key(std::uint16_t row, std::uint16_t column);
  // The box size of a new comment (the screen metrics' comment box).
  static std::uint16_t DefaultWidthPx();
  static std::uint16_t DefaultHeightPx();

 private:
  friend class TCellComment;
  using Item = std::unique_ptr<TCellCommentData>;
  TCellCommentData* Record(std::uint16_t row, std::uint16_t column);
  TCellCommentData& Store(std::uint16_t row, std::uint16_t column);
  void Remove(std::uint16_t row, std::uint16_t column);

  THashedList<Item> items_;
};

}  // namespace cv7
