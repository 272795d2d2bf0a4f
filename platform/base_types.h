// Basic types shared by every library: wide text, fixed-width integers, the
// window-handle stand-in and the exception classes the libraries raise.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cv7 {

using WideString = std::u16string;
using WideView = std::u16string_view;
using AnsiString = std::string;  // bytes in some single-byte code page

using Byte = std::uint8_t;
using Word = std::uint16_t;
using SmallInt = std::int16_t;
using LongInt = std::int32_t;
using Cardinal = std::uint32_t;
using Int64 = std::int64_t;
using Single = float;
using Extended = long double;
using LCID = std::uint32_t;

// A window handle is an opaque integer: no windows exist here.
using HWND = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

// Truth values leave the C interface as 16-bit -1 / 0.
constexpr std::int16_t kWordBoolTrue = -1;
constexpr std::int16_t kWordBoolFalse = 0;

// Base of every exception the libraries raise. The message is UTF-8.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EReadError : public Exception {  // a stream ended before a read was satisfied
 public:
  using Exception::Exception;
};
class EWriteError : public Exception {
 public:
  using Exception::Exception;
};
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};
class EConvertError : public Exception {  // a bad format string or argument
 public:
  using Exception::Exception;
};
class EListError : public Exception {  // index errors of containers
 public:
  using Exception::Exception;
};
class EAssertionFailed : public Exception {  // always-on assertions
 public:
  using Exception::Exception;
};

// Always-on assertion: raises EAssertionFailed with the given message.
[[noreturn]] void AssertionFailure(const std::string& message);
inline void Assert(bool condition, const std::string& message) {
  if (!condition) AssertionFailure(message);
}

}  // namespace cv7
