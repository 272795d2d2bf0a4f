// Stream rows of the lists a key-words file holds (clusters, plots, links),
// built by hand for the file tests, and the way rows of a real list are
// read from and written to such bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "list_foundation/work_cv_base.h"
#include "platform/stream.h"
#include "suite/general/stream_forms.h"

namespace cv7::kwtest {

inline std::vector<std::uint8_t> ClusterRow(WideView text, std::int32_t freq) {
  TMemoryStream m;
  WriteAString(m, text);
  m.WriteInt32(freq);
  return m.TakeBytes();
}

inline std::vector<std::uint8_t> LinkRow(std::int32_t hits, WideView word,
                                         const std::vector<std::pair<std::int32_t, std::int32_t>>& links) {
  TMemoryStream m;
  m.WriteInt32(-hits);
  WriteUnknownLengthWide(m, word);
  m.WriteInt32(static_cast<std::int32_t>(links.size()));
  for (auto [n, f] : links) {
    m.WriteInt32(n);
    m.WriteInt32(f);
  }
  return m.TakeBytes();
}

inline std::vector<std::uint8_t> PlotRow(WideView word, std::int32_t hits) {
  TMemoryStream m;
  std::uint8_t fixed[60] = {};
  std::memcpy(fixed + 20, &hits, 4);
  m.WriteBuffer(fixed, 60);
  WriteUnknownLengthWide(m, word);
  m.WriteInt32(-1);  // one position, version 2
  m.WriteInt32(2);
  m.WriteInt32(17);
  WriteAString(m, u"ctx");
  return m.TakeBytes();
}

// Reads one row of the list from bytes and adds it; true when the row read
// and took every byte.
inline bool AddRowFromBytes(TCVBaseDataClass& list, std::vector<std::uint8_t> bytes) {
  TMemoryStream m(std::move(bytes));
  std::unique_ptr<TCVBaseListObject> row(list.EntriesClass()(&list, list.OperatingInUnicode()));
  if (!row->ReadFromStream(m, list.OperatingInUnicode()) || m.Position() != m.Size()) return false;
  list.Add(std::move(row));
  return true;
}

// The bytes row i of the list writes.
inline std::vector<std::uint8_t> RowBytes(TCVBaseDataClass& list, std::int32_t i) {
  TMemoryStream m;
  if (!list.GetEntry(i)->SaveToStream(m, list.OperatingInUnicode())) return {};
  return m.TakeBytes();
}

}  // namespace cv7::kwtest
