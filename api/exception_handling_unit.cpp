/*
 * Turns an exception into a record of text, shows it in a dialog and appends it to a file, with
 * three replaceable hooks that are told of the progress and can steer it. TerminateHandler and
 * explicit callers both enter through ReportException, which builds the record, passes it to the
 * notice hook and sends each step through RunStep. The folder chosen by InstallExceptionHandling
 * reaches SaveReport through the record's output_path. Apart from g_terminating the shared state
 * has no locking, so installing and finalising must not overlap each other or a report.
 */
#include "api/exception_handling_unit.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <typeinfo>

#include "platform/base_types.h"
#include "platform/dialog_service.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace {

namespace fs = std::filesystem;

constexpr const char* kReportSubfolder = "crash-reports";

fs::path g_report_folder;
// Keeps its value after FinaliseExceptionHandling, so a later handler that chains to
// TerminateHandler still reaches the earlier one.
std::terminate_handler g_previous_terminate = nullptr;
bool g_installed = false;
// Set by the first entry into TerminateHandler and never cleared, so a second terminate, from
// another thread or from the report itself, does not start another report.
std::atomic<bool> g_terminating{false};

void Log(std::string_view line, bool flag = true) {
  if (keeping_log) AddToLogFile(line, flag);
}

// __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. "St13runtime_error"
// becomes "std::runtime_error"; a name that cannot be demangled is returned as it is.
std::string Demangled(const char* name) {
  if (name == nullptr) return "unknown exception";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return (status == 0 && d) ? std::string(d.get()) : std::string(name);
}

std::string ProgramPath() {
  char buf[4096];
  // readlink writes no terminating NUL, so the string is built from the returned length; a failure
  // (-1) gives an empty path.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// Returning 0 keeps dl_iterate_phdr going. The main program is normally listed with an empty name
// and skipped here, which is why LoadedModules adds it first.
int CollectModule(dl_phdr_info* info, std::size_t, void* data) {
  auto* modules = static_cast<std::vector<std::string>*>(data);
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') modules->emplace_back(info->dlpi_name);
  return 0;
}

std::vector<std::string> LoadedModules() {
  std::vector<std::string> modules;
  const std::string program = ProgramPath();
  if (!program.empty()) modules.push_back(program);
  ::dl_iterate_phdr(CollectModule, &modules);
  return modules;
}

fs::path OwnModuleFile() {
  Dl_info info{};
  // Looking up this function's own address finds the file that contains this code, so in a shared
  // library the result is the library and not the host program.
  if (::dladdr(reinterpret_cast<void*>(&OwnModuleFile), &info) != 0 && info.dli_fname != nullptr)
    return fs::path(info.dli_fname);
  return fs::path(ProgramPath());
}

fs::path ChooseReportFolder() {
  try {
    const fs::path folder = PrivateStateFolder() / kReportSubfolder;
    // mkdir makes only the last folder level. EEXIST says nothing about the mode or owner of what
    // is there, so MakeFolderPrivate decides whether it is used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return MakeFolderPrivate(folder) ? folder : fs::path();
  } catch (...) {
    LogCaughtFailure("crash reports: no private report folder");
    return {};
  }
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string ReportText(const TExceptionRecord& r) {
  std::string text = "Date: " + UtcNow() + "\nException: " + r.exception_class + "\nMessage: " + r.message +
                     "\nModule: " + r.module_file_name.string() + "\nLoaded modules:\n";
  for (std::size_t i = 0; i < r.modules.size(); ++i)
    text += "  " + std::to_string(i + 1) + ": " + r.modules[i] + "\n";
  return text;
}

// Appends the report to its file, made 0600 when new; a link in its place
// is refused. The folder is made (0700) when it has gone.
bool SaveReport(const TExceptionRecord& r) {
  if (r.output_path.empty()) return false;
  if (::mkdir(r.output_path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (!MakeFolderPrivate(r.output_path)) return false;
  const fs::path file = ReportFileFor(r);
  // O_APPEND puts each write at the current end of the file, which keeps earlier reports.
  // O_NOFOLLOW concerns only the last part of the path.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string text = ReportText(r) + std::string(60, '-') + "\n";
  std::size_t done = 0;
  bool ok = true;
  // write may take fewer bytes than asked: of 1000 bytes it may take 600, and the next turn offers
  // the remaining 400. A call interrupted by a signal is repeated from the same place.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a delayed write error only at close, so a failed close counts as a
  // failed save.
  if (::close(fd) != 0) ok = false;
  return ok;
}

// The dialog's answer is not used; this step fails only when something throws.
bool ShowReport(const TExceptionRecord& r) {
  DialogRequest request;
  request.kind = TMsgDlgType::mtError;
  request.text = Utf8ToUtf16(r.exception_class + ": " + r.message);
  request.buttons = TMsgDlgButtons{mbOK};
  request.default_button = mbOK;
  CurrentDialogService().Show(request);
  return true;
}

// One step: announced, done, and reported to the error event when it
// failed (retried while the event asks, at most twice more).
bool RunStep(const TCrashReporter& reporter, const TExceptionRecord& r, int action,
             const std::function<bool()>& step) {
  bool execute = true;
  if (reporter.ExceptionActionNotify) reporter.ExceptionActionNotify(r, action, execute);
  // A skipped step returns false just as a failed one does, so its follow-up step is not run, but
  // the error hook is not called.
  if (!execute) return false;
  for (int attempt = 0;; ++attempt) {
    bool ok = false;
    try {
      ok = step();
    } catch (...) {
      LogCaughtFailure("crash report step " + std::to_string(action));
      ok = false;
    }
    if (ok) return true;
    bool retry = false;
    if (reporter.ExceptionErrorNotify) reporter.ExceptionErrorNotify(r, action, retry);
    // Attempts 0, 1 and 2 may run. After the third failure the hook is still told, but its wish to
    // retry no longer counts.
    if (!retry || attempt >= 2) return false;
  }
}

void TerminateHandler() {
  if (!g_terminating.exchange(true)) ReportException(std::current_exception(), true);
  std::terminate_handler previous = g_previous_terminate;
  // Calling our own handler here would recurse without end.
  if (previous != nullptr && previous != &TerminateHandler) previous();
  // A terminate handler must not return, so abort covers both a missing previous handler and one
  // that comes back.
  std::abort();
}

}  // namespace

TCrashReporter& CurrentCrashReporter() {
  static TCrashReporter reporter;
  return reporter;
}

void OnErrorNoticed(TExceptionRecord& record, bool& handle) noexcept {
  try {
    // Replaces the folder ExceptionRecordFor copied from the reporter, so with this hook installed
    // the start-up folder is the one used.
    record.output_path = g_report_folder;
    Log("Corvantis Error noticed");
    Log("Outputpath = " + g_report_folder.string());
  } catch (...) {
    // Logging never stops the report it records.
  }
  // Set outside the try block so that a failure while logging cannot drop the report.
  handle = true;
}

void OnErrorAction(const TExceptionRecord& record, int action, bool& execute) noexcept {
  execute = true;
  if (!keeping_log) return;
  try {
    switch (action) {
      case ea_show:
        for (std::size_t i = 0; i < record.modules.size(); ++i)
          Log("Module " + std::to_string(i + 1) + ": " + record.modules[i]);
        Log("Showing error");
        break;
      case ea_showed: Log("finished showing"); break;
      case ea_save: {
        std::string folder = record.output_path.string();
        if (folder.empty() || folder.back() != '/') folder += '/';
        Log("Saving error in " + folder + ReportFileFor(record).filename().string());
        break;
      }
      case ea_saved: Log("Saved"); break;
      case ea_send: Log("Sending email"); break;
      case ea_sent: Log("Sent email"); break;
      case ea_quit: Log("Quitting"); break;
      default: break;
    }
  } catch (...) {
    // Logging never stops the report it records.
  }
}

// The retry flag is left untouched, and RunStep passes it in as false, so under this hook a failed
// step is not repeated.
void OnErrorActionFailed(const TExceptionRecord&, int action, bool&) noexcept {
  if (!keeping_log) return;
  const char* line = nullptr;
  switch (action) {
    case ea_show: line = "Failed to show"; break;
    case ea_showed: line = "Failed to complete showing"; break;
    case ea_save: line = "Failed to save"; break;
    case ea_saved: line = "Failed to complete save"; break;
    case ea_send: line = "Failed to send"; break;
    case ea_sent: line = "Failed to complete send"; break;
    case ea_quit: line = "Failed to quit"; break;
    default: break;
  }
  try {
    Log("***", false);
    if (line != nullptr) Log(line);
  } catch (...) {
    // Logging never stops the report it records.
  }
}

void InstallExceptionHandling() {
  // The folder and hooks are set before the terminate handler goes in, so a first report finds
  // them ready.
  g_report_folder = ChooseReportFolder();
  TCrashReporter& reporter = CurrentCrashReporter();
  reporter.SetOutputPath(g_report_folder);
  reporter.ExceptionNotify = OnErrorNoticed;
  reporter.ExceptionActionNotify = OnErrorAction;
  reporter.ExceptionErrorNotify = OnErrorActionFailed;
  // A repeated call renews the folder and hooks only. Calling set_terminate again could return our
  // own handler and lose the earlier one.
  if (!g_installed) {
    g_previous_terminate = std::set_terminate(TerminateHandler);
    g_installed = true;
  }
}

void FinaliseExceptionHandling() {
  // Two entries: the log writes a line break inside an entry escaped.
  Log("quitting exception_handling_unit");
  Log(std::string(50, '*'));
  if (g_installed) {
    // Only our own handler is taken out; a handler installed after ours stays.
    if (std::get_terminate() == &TerminateHandler) std::set_terminate(g_previous_terminate);
    g_installed = false;
  }
}

fs::path CrashReportFolder() { return g_report_folder; }

TExceptionRecord ExceptionRecordFor(std::exception_ptr error) {
  TExceptionRecord r;
  if (error) {
    try {
      // Rethrowing is how the type behind an exception_ptr is reached. typeid on the reference
      // gives the dynamic type, so a std::out_of_range is named as such and not as std::exception.
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      r.exception_class = Demangled(typeid(e).name());
      r.message = e.what();
    } catch (...) {
      // Valid only while the exception is being handled. For throw 42 the class is "int" and the
      // message stays empty.
      const std::type_info* type = abi::__cxa_current_exception_type();
      r.exception_class = Demangled(type ? type->name() : nullptr);
    }
  } else {
    r.exception_class = "no exception";
  }
  r.modules = LoadedModules();
  r.module_file_name = OwnModuleFile();
  r.output_path = CurrentCrashReporter().output_path;
  return r;
}

// Only the last extension is replaced: "libx.so" gives "libx.elf", "libx.so.1" gives
// "libx.so.elf". An empty output_path leaves a bare relative name, which SaveReport rules out
// beforehand.
fs::path ReportFileFor(const TExceptionRecord& record) {
  fs::path name = record.module_file_name.filename();
  name.replace_extension(".elf");
  return record.output_path / name;
}

bool ReportException(std::exception_ptr error, bool quitting) noexcept {
  try {
    const TCrashReporter& reporter = CurrentCrashReporter();
    TExceptionRecord record = ExceptionRecordFor(error);
    bool handle = true;
    if (reporter.ExceptionNotify) reporter.ExceptionNotify(record, handle);
    // A dropped report returns false before any step is announced.
    if (!handle) return false;
    if (RunStep(reporter, record, ea_show, [&] { return ShowReport(record); }))
      RunStep(reporter, record, ea_showed, [] { return true; });
    // Saving is tried whether or not the dialog could be shown, and it alone decides the result.
    const bool saved = RunStep(reporter, record, ea_save, [&] { return SaveReport(record); });
    if (saved) RunStep(reporter, record, ea_saved, [] { return true; });
    // The step does no work of its own; it lets the hooks know, and TerminateHandler ends the
    // process afterwards.
    if (quitting) RunStep(reporter, record, ea_quit, [] { return true; });
    return saved;
  } catch (...) {
    LogCaughtFailure("ReportException");
    return false;
  }
}

}  // namespace cv7
