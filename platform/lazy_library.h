// A system library loaded on its first use instead of at start-up.
//
// Some features need a large library that most runs never touch: reading
// a cell aloud (libespeak-ng, which brings the sound and X11 client
// libraries) and the compound documents of workbook files (libgsf, which
// brings gio, libxml2 and more). Linked as usual, they and everything they
// bring are mapped and relocated at every start of every caller: over 50
// shared objects and most of the start-up. A unit that uses one keeps
// including the library's own headers and calling its functions by their
// own names; it declares each function it calls as a TLazyFunction of the
// same name in its own namespace, which hides the library's declaration:
//
//   TLazyLibrary g_speech(CV7_ESPEAK_SONAME);
//   CV7_LAZY_FUNCTION(g_speech, espeak_Synth);
//
// and links nothing of the library; the library is opened (dlopen) at the
// first call of any of its functions, each function looked up (dlsym) at its
// own first call. A call that reaches for something missing throws
// ELazyLibraryMissing; a unit checks Available() first where it has a quieter
// way to fail.
//
// Safety rules of this unit:
// 1. Objects of both classes are constant-initialised (constexpr
//    constructors): a unit's declarations are usable from any static
//    initialiser and need no order of initialisation.
// 2. Loading and look-up are thread-safe; each happens at most once per
//    object, and a failure is logged once (PlatformLog) and kept.
// 3. A library, once opened, stays open for the life of the process: the
//    functions handed out never dangle.
// 4. Only a library name given by the code (a soname, found by the dynamic
//    loader's usual search) is ever opened, never a path from outside.
#pragma once

#include <mutex>
#include <stdexcept>
#include <string>

namespace cv7 {

// What a call into a library that could not be loaded, or into a function
// it lacks, throws.
class ELazyLibraryMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TLazyLibrary {
 public:
  // soname: the name the dynamic loader knows the library by, e.g.
  // "libespeak-ng.so.1" (a literal: it is kept, not copied).
  explicit constexpr TLazyLibrary(const char* soname) noexcept : soname_(soname) {}
  TLazyLibrary(const TLazyLibrary&) = delete;
  TLazyLibrary& operator=(const TLazyLibrary&) = delete;

  // Opens the library on the first call; whether it is open. Never throws.
  bool Available() noexcept;
  // The address of a symbol of the library (or of a library it brings),
  // the library opened first; null when either is missing. Never throws.
  void* Symbol(const char* name) noexcept;
  const char* Soname() const noexcept { return soname_; }

 private:
  const char* soname_;
  std::once_flag opened_;
  void* handle_ = nullptr;
};

// A function of a TLazyLibrary, called like the function itself.
template <typename F>
class TLazyFunction;

template <typename R, typename... Args>
class TLazyFunction<R(Args...)> {
 public:
  using Pointer = R (*)(Args...);
  constexpr TLazyFunction(TLazyLibrary& library, const char* name) noexcept : library_(&library), name_(name) {}
  TLazyFunction(const TLazyFunction&) = delete;
  TLazyFunction& operator=(const TLazyFunction&) = delete;

  // Throws ELazyLibraryMissing when the library or the function is missing.
  R operator()(Args... args) const { return Resolved()(static_cast<Args>(args)...); }
  // The function, looked up on the first call; null when it is missing.
  Pointer Address() const noexcept {
    std::call_once(looked_up_, [this] { function_ = reinterpret_cast<Pointer>(library_->Symbol(name_)); });
    return function_;
  }

 private:
  Pointer Resolved() const {
    const Pointer f = Address();
    if (f == nullptr) throw ELazyLibraryMissing(std::string(name_) + " of " + library_->Soname() + " is missing");
    return f;
  }

  TLazyLibrary* library_;
  const char* name_;
  mutable std::once_flag looked_up_;
  mutable Pointer function_ = nullptr;
};

// The same for a function declared noexcept (as the C library's are in
// C++): the call may still throw, for the library or the function missing.
template <typename R, typename... Args>
class TLazyFunction<R(Args...) noexcept> : public TLazyFunction<R(Args...)> {
 public:
  using TLazyFunction<R(Args...)>::TLazyFunction;
};

// Whether every one of the functions is there (the library opened and each
// looked up): for a unit to check once before it starts work that calls
// them from places where an exception must not pass (callbacks from inside
// the library) or where it has a quieter way to fail.
template <typename... Functions>
bool LazyFunctionsFound(const Functions&... functions) noexcept {
  return ((functions.Address() != nullptr) && ...);
}

}  // namespace cv7

// A function of `library` under its own name, typed by the declaration of
// the library's header (which must be in scope), hiding that declaration in
// the enclosing namespace. Attributes of the declaration (alloc_size,
// malloc) do not carry over to the call through the pointer: g++'s note
// that it drops them is silenced.
#define CV7_LAZY_FUNCTION(library, name)                                  \
  _Pragma("GCC diagnostic push")                                          \
  _Pragma("GCC diagnostic ignored \"-Wignored-attributes\"")              \
  constinit const ::cv7::TLazyFunction<decltype(::name)> name{library, #name}; \
  _Pragma("GCC diagnostic pop") static_assert(true)
