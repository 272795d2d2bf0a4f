#include "platform/lazy_library.h"

#include <dlfcn.h>

#include <string>

#include "platform/log_sink.h"
#include "platform/unicode.h"

namespace cv7 {

namespace {

void LogFailure(const std::string& what) { PlatformLog(Utf8ToUtf16(what)); }

}  // namespace

bool TLazyLibrary::Available() noexcept {
  std::call_once(opened_, [this] {
    // RTLD_LAZY: of the hundreds of functions such a library and those it
    // brings define, a run calls a handful. RTLD_LOCAL: its symbols stay
    // out of the process's global scope, as they would not be there had it
    // never been opened.
    handle_ = ::dlopen(soname_, RTLD_LAZY | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* why = ::dlerror();
      try {
        LogFailure(std::string("cannot load ") + soname_ + ": " + (why != nullptr ? why : "?"));
      } catch (...) {
        // Logging is a courtesy: the failure is answered all the same.
      }
    }
  });
  return handle_ != nullptr;
}

void* TLazyLibrary::Symbol(const char* name) noexcept {
  if (!Available()) return nullptr;
  // dlerror's state is per thread: cleared first, so that a stale message is
  // not taken for this look-up's.
  (void)::dlerror();
  void* symbol = ::dlsym(handle_, name);
  if (symbol == nullptr) {
    const char* why = ::dlerror();
    try {
      LogFailure(std::string("no ") + name + " in " + soname_ + ": " + (why != nullptr ? why : "?"));
    } catch (...) {
      // As above.
    }
  }
  return symbol;
}

}  // namespace cv7
