// What happens when the library is loaded into a process and when it leaves.
//
// Load, in this order: the settings buffer is attached for the current tool
// (which also names the program log), the own-window marker is cleared, the
// progress object is made, the crash-report hooks are installed, the
// favourite-languages list is made empty, the 22 tool-window lists are made
// and the working state with its zeroed result record is created.
//
// The installed languages are not made here but on their first query
// (AllInstalledLanguages, under its own lock): asking ICU for the name of
// every locale took most of the load time, and nothing a caller computes
// needs them. The log lines their building writes ("system languages: ",
// ...) never appeared at load anyway, since logging cannot yet be on while
// the library loads. The installed font lists likewise wait for their first
// query (InstalledFontLists, under its own lock): reading fontconfig's
// configuration and every font's languages, and opening a collator to sort
// the names, was most of what was left of the load, and no list, file or
// figure a caller computes asks for a font.
//
// Unload, in reverse: the detach step drops the caller's callbacks (the
// caller may be gone: a Python caller's callbacks are freed before the
// process ends) and then frees the result holders, the tag objects and the
// current tool's chosen texts, without calling back; the result record is
// cleared; then each unit above is finalised. A process may end while one
// of its threads computes (a script's daemon worker): the detach step then
// stops the computation and waits for it first, and when it does not end
// within the wait nothing at all is freed here, since the computation uses
// every unit above; the process's end takes it all.
//
// Neither may end or disturb the host: every step runs on its own, a step
// that raises is logged and the next step runs. A controller window already
// registered in the settings buffer is only noted (and logged) by the
// tool-window registry. Nothing here shows a dialog or writes outside the
// private per-user folders (and the program log, when logging is on).
//
// The work is done by one static object of this file: its constructor runs
// while the library is loaded, after the other units of the library have
// been initialised, and its destructor runs when the library is unloaded or
// the process ends. Every process-wide object the steps use is made during
// the constructor at the latest, so it is still alive when the destructor
// runs; what the suite's libraries make later and a step may still touch
// (the yield hook's storage, the progress observer, the program log's name)
// is never destroyed, so the unload does not depend on the order in which
// the libraries' static objects go.
#include <exception>

#include "api/api_state.h"
#include "api/exception_handling_unit.h"
#include "api/favourite_languages.h"
#include "api/tool_window_registry.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/language_details_u.h"
#include "list_foundation/settings_attach.h"
#include "suite/general/font_basics_u.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"

namespace cv7 {
namespace {

template <typename Step>
void RunStep(const char* name, Step&& step) noexcept {
  try {
    step();
  } catch (...) {
    LogExportFailure(name, std::current_exception());
  }
}

class TLibraryLifetime {
 public:
  TLibraryLifetime() noexcept {
    RunStep("load: settings buffer", [] { AttachSettingsBuffer(current_tool_var); });
    RunStep("load: own-window marker", [] { global_own_HWnd = 0; });
    RunStep("load: progress object", [] { RecreateProgressObject(); });
    RunStep("load: crash hooks", [] { InstallExceptionHandling(); });
    RunStep("load: favourite languages", [] { InitialiseFavouriteLangs(); });
    RunStep("load: tool-window registry", [] { InitialiseToolWindowRegistry(); });
    RunStep("load: working state", [] { ApiState().APIRec.Clear(); });
  }

  ~TLibraryLifetime() {
    if (!DetachLibrary(0)) return;
    RunStep("unload: result record", [] { ApiState().APIRec.Clear(); });
    RunStep("unload: tool-window registry", [] { FinaliseToolWindowRegistry(); });
    RunStep("unload: favourite languages", [] { FinaliseFavouriteLangs(); });
    RunStep("unload: crash hooks", [] { FinaliseExceptionHandling(); });
    RunStep("unload: installed languages", [] { FinaliseInstalledLanguages(); });
    RunStep("unload: font lists", [] { FinaliseFontLists(); });
    RunStep("unload: progress object", [] { FreeProgressObject(); });
    RunStep("unload: settings buffer", [] { DetachSettingsBuffer(); });
  }

  TLibraryLifetime(const TLibraryLifetime&) = delete;
  TLibraryLifetime& operator=(const TLibraryLifetime&) = delete;
};

TLibraryLifetime library_lifetime;

}  // namespace
}  // namespace cv7
