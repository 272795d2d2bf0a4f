// Helpers of the tests that run the command-line tools as their users do:
// a word quoted for the shell, and a program's output cut into lines or
// fields.
#pragma once

#include <string>
#include <vector>

namespace cv7test {

// s as one word of a POSIX shell command line.
inline std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The pieces of text between each by (an empty text is one empty piece).
inline std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == by)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

}  // namespace cv7test
