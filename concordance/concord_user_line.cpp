/*
 * Asks a function from a shared library the user names whether a concordance line is kept.
 * LoadFromSettings checks the switch and the file, Load opens the library and takes its export,
 * and Keeps makes the guarded call. Each way of binding starts with Close, so a failed load leaves
 * nothing bound and Keeps then lets every line through.
 */
#include "concordance/concord_user_line.h"

#include <dlfcn.h>

#include <string>

#include "platform/trusted_file.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

void LogFailure(const std::string& text) {
  AddToLogFile(std::string_view("User concordance-line library not used: " + text));
}

}  // namespace

TConcordUserLine::~TConcordUserLine() { Close(); }

bool TConcordUserLine::Load(const std::filesystem::path& file) {
  Close();
  TTrustedLibrary lib = OpenTrustedLibrary(file, kHandleConcordanceLineExport);
  if (lib.handle == nullptr) {
    LogFailure(lib.failure);
    return false;
  }
  handle_ = lib.handle;
  fn_ = reinterpret_cast<THandleConcordanceLineFn>(lib.symbol);
  return true;
}

bool TConcordUserLine::LoadFromSettings() {
  Close();
  if (!GetUseUserFilter(tool_concordance)) return false;
  const std::filesystem::path file(GetUserDLLFileName());
  std::error_code ec;
  // With the error code passed, a file system error makes exists answer false instead of throwing.
  if (file.empty() || !std::filesystem::exists(file, ec)) {
    LogFailure("the library file was not found");
    return false;
  }
  return Load(file);
}

void TConcordUserLine::Bind(THandleConcordanceLineFn fn) {
  Close();
  // handle_ stays null here, so a later Close only forgets the function.
  fn_ = fn;
}

void TConcordUserLine::Close() {
  // fn_ points into the library, so it is cleared before the library is unloaded.
  fn_ = nullptr;
  if (handle_ != nullptr) {
    ::dlclose(handle_);
    handle_ = nullptr;
  }
}

bool TConcordUserLine::Keeps(const void* line, std::int32_t midpoint, std::int32_t hit_length,
                             std::int64_t byte_position, std::uint32_t lcid, bool is_unicode,
                             const WideString& file_name) const {
  if (fn_ == nullptr) return true;
  return GuardedCall("HandleConcordanceLine", false, [&] {
    return fn_(line, static_cast<std::uint16_t>(midpoint), static_cast<std::uint16_t>(hit_length),
               static_cast<std::uint32_t>(byte_position), lcid, is_unicode ? std::int16_t{-1} : std::int16_t{0},
               file_name.c_str()) != 0;
  });
}

}  // namespace cv7
