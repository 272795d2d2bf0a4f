// Shared helpers of the spreadsheet tests: a fixture that puts the library
// settings back to their starting values around each test, and hex texts
// for golden bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "spreadsheet/xls_settings.h"

namespace cv7::test {

class XlsSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetXLSSettings(); }
  void TearDown() override { ResetXLSSettings(); }
};

// "44 00 C0" style, upper case, one blank between bytes.
inline std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

inline std::string Unhex(const std::string& text) {
  std::string out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

}  // namespace cv7::test
