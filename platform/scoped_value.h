// A variable set for the length of a scope.
//
// Global flags that a computation raises while it runs (busy, batch mode)
// must fall back on every way out, an exception included; a guard does
// that once instead of a reset before each return.
#pragma once

#include <utility>

namespace cv7 {

template <typename T>
class TScopedValue {
 public:
  // Sets variable to value; the previous value comes back when the guard goes.
  TScopedValue(T& variable, T value) : variable_(variable), previous_(std::move(variable)) {
    variable_ = std::move(value);
  }
  ~TScopedValue() { variable_ = std::move(previous_); }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

 private:
  T& variable_;
  T previous_;
};

}  // namespace cv7
