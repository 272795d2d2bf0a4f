#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>

#include "platform/base_types.h"
#include "platform/log_sink.h"

namespace cv7 {
namespace {

// The exception a throw leaves, as a catch block would see it.
template <typename Throw>
std::exception_ptr Caught(Throw&& do_throw) {
  try {
    do_throw();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Out of memory is a failed allocation, or a failure report that carries
// one however deeply nested; nothing else is.
TEST(LogSink, OutOfMemoryIsAFailedAllocationNestedOrNot) {
  const auto nested_in_report = [] {
    try {
      throw std::bad_alloc();
    } catch (...) {
      std::throw_with_nested(Exception("allocating memory: AllocationDone"));
    }
  };
  const auto twice_nested = [&] {
    try {
      nested_in_report();
    } catch (...) {
      std::throw_with_nested(std::runtime_error("a chunk of a text"));
    }
  };
  const auto nested_other = [] {
    try {
      throw std::runtime_error("cut short");
    } catch (...) {
      std::throw_with_nested(Exception("reading a chunk"));
    }
  };
  const struct {
    const char* name;
    std::exception_ptr error;
    bool out_of_memory;
  } cases[] = {
      {"bad_alloc", Caught([] { throw std::bad_alloc(); }), true},
      {"bad_array_new_length", Caught([] { throw std::bad_array_new_length(); }), true},
      {"nested in a failure report", Caught(nested_in_report), true},
      {"nested twice", Caught(twice_nested), true},
      {"a failure report alone", Caught([] { throw Exception("the disk could not be read"); }), false},
      {"another failure nested", Caught(nested_other), false},
      {"not a std::exception", Caught([] { throw 7; }), false},
      {"no exception", nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOutOfMemory(c.error), c.out_of_memory) << c.name;
}

}  // namespace
}  // namespace cv7
