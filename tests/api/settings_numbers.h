// Settings files whose numbers are all pushed to an extreme, for the tests
// of the ranges the settings are held to on reading.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

namespace cv7test {

// Every line "key=value" of a settings file whose value is a number, or two
// numbers joined by "," or "-", with each number replaced by extreme.
inline std::string WithEveryNumberAt(const std::string& text, const std::string& extreme) {
  auto is_number = [](const std::string& v) {
    if (v.empty()) return false;
    char* end = nullptr;
    std::strtod(v.c_str(), &end);
    return end == v.c_str() + v.size();
  };
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && !line.empty() && line[0] != '[') {
      const std::string value = line.substr(eq + 1);
      const std::size_t sep = value.find_first_of(",-", 1);
      if (is_number(value)) {
        line = line.substr(0, eq + 1) + extreme;
      } else if (sep != std::string::npos && is_number(value.substr(0, sep)) && is_number(value.substr(sep + 1))) {
        line = line.substr(0, eq + 1) + extreme + value[sep] + extreme;
      }
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace cv7test
