// Writes ICU's answers for the 65,536 BMP units (platform/icu_char_rules.h)
// as C++ arrays: the CT_CTYPE1 classes for platform/char_types.cpp and the
// simple upper and lower cases for platform/collation.cpp. Run by the build,
// so a process finds the tables in the library's read-only data instead of
// asking ICU for each unit on first use.
//
//   bmp_tables CHAR_TYPES_OUTPUT CASES_OUTPUT
#include <unicode/uvernum.h>

#include <cstdio>

#include "platform/icu_char_rules.h"

namespace {

// One array of 65,536 16-bit values of the type named, 16 a line; false
// when it could not be written.
template <typename Value>
bool WriteArray(std::FILE* out, const char* type, const char* name, Value value) {
  std::fprintf(out, "alignas(4096) constexpr %s %s[65536] = {\n", type, name);
  for (UChar32 c = 0; c < 65536; ++c)
    std::fprintf(out, "0x%04X,%s", static_cast<unsigned>(value(c)), (c % 16 == 15) ? "\n" : "");
  std::fprintf(out, "};\n");
  return std::ferror(out) == 0;
}

template <typename... Arrays>
bool WriteFile(const char* path, Arrays... arrays) {
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) {
    std::perror(path);
    return false;
  }
  std::fprintf(out, "// Made by platform/generate/bmp_tables.cpp from ICU %s; do not edit.\n", U_ICU_VERSION);
  const bool written = (arrays(out) && ...);
  if (std::fclose(out) != 0 || !written) {
    std::perror(path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CHAR_TYPES_OUTPUT CASES_OUTPUT\n", argv[0]);
    return 2;
  }
  const bool types = WriteFile(argv[1], [](std::FILE* out) {
    return WriteArray(out, "std::uint16_t", "kBmpCharTypes", [](UChar32 c) { return cv7::CharType1FromIcu(c); });
  });
  const bool cases = WriteFile(
      argv[2],
      [](std::FILE* out) {
        return WriteArray(out, "char16_t", "kBmpUpperCase", [](UChar32 c) { return cv7::UpperCaseFromIcu(c); });
      },
      [](std::FILE* out) {
        return WriteArray(out, "char16_t", "kBmpLowerCase", [](UChar32 c) { return cv7::LowerCaseFromIcu(c); });
      });
  return types && cases ? 0 : 1;
}
