// Crash reports: what happens to an exception that nobody handled.
//
// The library carries a small crash reporter of its own. It is triggered in
// two ways:
//   - an exception that escapes to std::terminate: InstallExceptionHandling
//     puts a terminate handler in place that reports the exception (ending
//     with the "Quitting" step) and then hands over to the handler that was
//     there before (by default std::abort);
//   - explicitly, by a host or an export that caught something it cannot
//     handle: ReportException(std::current_exception()) inside the catch
//     block reports it and returns; the process goes on.
//
// A report runs these steps, announcing each to the action event before it
// and to the error event when it fails:
//   0 showing the report  (an error dialog through the dialog service)
//   1 finished showing
//   2 saving the report   (appended to <report folder>/<module>.elf)
//   3 saved
//   8 quitting            (only on the way out through std::terminate)
// Reports are never sent anywhere (steps 4 and 5, sending, never happen).
//
// The report folder is a private per-user state folder ("crash-reports"
// inside PrivateStateFolder(), mode 0700); report files are created 0600.
//
// The library's own hooks (OnErrorNoticed, OnErrorAction,
// OnErrorActionFailed) write every step to the program log when logging is
// on. They never raise.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace cv7 {

// Steps of a report.
enum TExceptionAction : int {
  ea_show = 0,
  ea_showed = 1,
  ea_save = 2,
  ea_saved = 3,
  ea_send = 4,
  ea_sent = 5,
  ea_quit = 8,
};

// What the reporter knows about one exception.
struct TExceptionRecord {
  std::string exception_class;  // "std::runtime_error"
  std::string message;          // what()
  // The modules loaded in the process (program first, then shared objects).
  std::vector<std::string> modules;
  // The module the report belongs to: this library's file.
  std::filesystem::path module_file_name;
  // The report folder of this report (set by the noticed event).
  std::filesystem::path output_path;
};

// The reporter's options and events.
struct TCrashReporter {
  std::filesystem::path output_path;  // SetOutputPath
  // Called first; handle false drops the report.
  std::function<void(TExceptionRecord&, bool& handle)> ExceptionNotify;
  // Called before each step; execute false skips the step.
  std::function<void(const TExceptionRecord&, int action, bool& execute)> ExceptionActionNotify;
  // Called when a step failed; retry true tries it once more.
  std::function<void(const TExceptionRecord&, int action, bool& retry)> ExceptionErrorNotify;

  void SetOutputPath(const std::filesystem::path& folder) { output_path = folder; }
};

// The process-wide reporter.
TCrashReporter& CurrentCrashReporter();

// The library's hooks.
void OnErrorNoticed(TExceptionRecord& record, bool& handle) noexcept;
void OnErrorAction(const TExceptionRecord& record, int action, bool& execute) noexcept;
void OnErrorActionFailed(const TExceptionRecord& record, int action, bool& retry) noexcept;

// Start-up: chooses the report folder (made 0700; empty when no private
// folder can be had, and saving then fails), installs the three hooks and
// the terminate handler.
void InstallExceptionHandling();
// Unload: logs "quitting exception_handling_unit", a line break and 50
// asterisks (when logging), and puts the previous terminate handler back.
void FinaliseExceptionHandling();
// The folder chosen at start-up.
std::filesystem::path CrashReportFolder();

// The record of an exception (class, message) with the process's modules.
TExceptionRecord ExceptionRecordFor(std::exception_ptr error);
// The report file of a record: <folder>/<module file name with ".elf">.
std::filesystem::path ReportFileFor(const TExceptionRecord& record);

// Runs a report of the exception; quitting adds the final step. True when
// the report was saved. Never raises.
bool ReportException(std::exception_ptr error, bool quitting = false) noexcept;

}  // namespace cv7
