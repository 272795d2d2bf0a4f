// The texts of a sheet's cells, each distinct text kept once: a cell holds
// the number of its text's entry instead of a string of its own. A sheet
// of a million cells repeats a few thousand texts, so filling it costs a
// hash look-up per text cell rather than an allocation, and the writer
// builds each shared-string entry once per text rather than once per cell.
//
// An entry is an 8-bit text (bytes in the conversion code page) or a UTF-16
// text; the two kinds never match each other, since the kind decides how
// the writer stores the text. Each entry counts its holders: the last
// Release frees it and its number is handed out again. Once a sheet's texts
// pass 1 MiB they go to large blocks (platform/text_blocks.h), as many
// small ones would cost an allocation each; before that, and for a text too
// long for a block's share, each has an allocation of its own, so a small
// sheet never holds a 2 MiB block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/base_types.h"
#include "platform/text_blocks.h"
#include "spreadsheet/key_index.h"

namespace cv7 {

class TCellTexts {
 public:
  TCellTexts();
  ~TCellTexts();
  TCellTexts(const TCellTexts&) = delete;
  TCellTexts& operator=(const TCellTexts&) = delete;

  // The entry of an equal text with one more holder, or a new entry with
  // one holder.
  std::uint32_t Acquire(WideView text);
  std::uint32_t Acquire(std::string_view ansi);
  void AddHolder(std::uint32_t id) { entries_[id].holders++; }
  // One holder less; the entry is freed with its last holder.
  void Release(std::uint32_t id);

  bool IsWide(std::uint32_t id) const { return entries_[id].wide; }
  // The characters: UTF-16 units of a wide entry, bytes of an 8-bit one.
  WideView Wide(std::uint32_t id) const {
    return {reinterpret_cast<const char16_t*>(entries_[id].data), entries_[id].size / 2};
  }
  std::string_view Ansi(std::uint32_t id) const { return {entries_[id].data, entries_[id].size}; }
  std::size_t Length(std::uint32_t id) const { return entries_[id].wide ? entries_[id].size / 2 : entries_[id].size; }
  // Entries numbered below this exist or are free to reuse.
  std::uint32_t IdLimit() const { return static_cast<std::uint32_t>(entries_.size()); }
  // Live entries.
  std::size_t Count() const { return entries_.size() - free_.size(); }
  void Clear();

 private:
  struct Entry {
    const char* data = nullptr;
    std::uint32_t size = 0;  // bytes
    std::uint32_t holders = 0;
    bool wide = false;
    bool own_allocation = false;
  };
  std::uint32_t Acquire(std::string_view bytes, bool wide);
  std::string_view Bytes(std::uint32_t id) const { return {entries_[id].data, entries_[id].size}; }
  void FreeText(Entry& e);

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> free_;
  TKeyIndex wide_index_, ansi_index_;
  std::unique_ptr<TTextBlockStore> blocks_;  // made when the texts pass kBlocksFrom
  std::size_t own_bytes_ = 0;                // held in allocations of their own

  static constexpr std::size_t kBlocksFrom = std::size_t{1} << 20;
};

}  // namespace cv7
