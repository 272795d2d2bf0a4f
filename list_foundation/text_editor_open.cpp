/*
 * Keeps one opener for the whole process behind a mutex and passes open requests to it.
 * OpenInNotepad works on a copy taken under the lock and calls it after the lock is released, so
 * an opener may itself call SetTextEditorOpener without deadlock.
 */
#include "list_foundation/text_editor_open.h"

#include <mutex>

#include "suite/general/file_routines.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace {

struct OpenerState {
  std::mutex mutex;
  TTextEditorOpener opener;
};

OpenerState& State() {
  static OpenerState* state = new OpenerState();  // lives for the whole process
  return *state;
}

TTextEditorOpener CurrentOpener() {
  OpenerState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.opener;
}

}  // namespace

TTextEditorOpener SetTextEditorOpener(TTextEditorOpener opener) {
  OpenerState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  TTextEditorOpener previous = std::move(state.opener);
  state.opener = std::move(opener);
  return previous;
}

bool OpenInNotepad(HWND owner, WideView file, WideView folder) {
  // A named file that does not exist counts as no file: the opener then gets an empty file and the
  // folder, never both filled.
  const bool with_file = !file.empty() && DriveAndFileExist(file);
  const WideView file_arg = with_file ? file : WideView();
  const WideView folder_arg = with_file ? WideView() : folder;
  const WideView what = with_file ? file : folder;

  const TTextEditorOpener opener = CurrentOpener();
  if (!opener) {
    AddToLogFile(u"no text editor is available to open " + WideString(what));
    return false;
  }
  const bool started = GuardedCall("the text editor", false, [&] { return opener(owner, file_arg, folder_arg); });
  if (!started) AddToLogFile(u"the text editor could not be started for " + WideString(what));
  return started;
}

}  // namespace cv7
