// Resident memory of the test process, for tests that bound what a piece of
// work may take: a field of /proc/self/status in kB ("VmHWM:", the peak
// since ResetPeakRss; "VmRSS:", now), -1 when the system does not tell.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

namespace cv7::test {

inline long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

// Starts the peak ("VmHWM:") again from the memory resident now; false when
// the system does not allow it.
inline bool ResetPeakRss() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return out.good();
}

}  // namespace cv7::test
