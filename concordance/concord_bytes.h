// Little-endian fields placed into and taken from the byte form of a fixed
// record, by offset. The concordance's records are written field by field
// through these, never as whole structs, so their byte form does not depend
// on the compiler's layout or the machine's byte order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace cv7::concord_bytes {

template <class T>
void Put(std::uint8_t* at, T value) {
  static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8);
  using U = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                               std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                  std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
  const U u = std::bit_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

template <class T>
T Get(const std::uint8_t* at) {
  static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8);
  using U = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                               std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                  std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
  U u = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | (static_cast<U>(at[i]) << (8 * i)));
  return std::bit_cast<T>(u);
}

}  // namespace cv7::concord_bytes
