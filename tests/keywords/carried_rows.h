// Stream rows of the lists a key-words file carries byte for byte (clusters,
// plots, links), built by hand for the file tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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

}  // namespace cv7::kwtest
