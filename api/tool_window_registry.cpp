/*
 * Keeps the lists of tool windows and posts commands to the windows in them. The functions that
 * take a tool number look its list up through ToolWindowList, which gives null for a bad number
 * and also before InitialiseToolWindowRegistry and after FinaliseToolWindowRegistry. The list then
 * does the work on its holders, whose order is the state that matters, since the front holder
 * counts as the active window. Commands go from the list to each holder, which picks the message
 * and posts it.
 */
#include "api/tool_window_registry.h"

#include <algorithm>
#include <string>

#include "platform/message_bus.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

// Packs the command into the low 16 bits and the controller's tool number above them: 703 + 4 *
// 65536 = 262847, the value asserted below.
constexpr WPARAM CommandParameter(Word command) {
  return static_cast<WPARAM>(command) | (static_cast<WPARAM>(kControllerTool) << 16);
}
static_assert(CommandParameter(kStyleChangedCommand) == 262847);

bool MayPostTo(HWND window) { return window != 0 && window != global_own_HWnd; }

[[noreturn]] void ListIndexError(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Owns the lists; a null entry means that the tool has no list at present.
struct Registry {
  std::array<std::unique_ptr<TToolWindowList>, kToolWindowLists> lists;
  bool another_controller = false;
};

// Made on first use. The load step calls it inside the constructor of the library's static object,
// so it is destroyed after that object and still exists for the unload steps.
Registry& Reg() {
  static Registry r;
  return r;
}

}  // namespace

// --- TToolWindowHolder -----------------------------------------------------------

void TToolWindowHolder::TellACommand(Word command) const {
  // The style command has a message number of its own, so it must branch off before the general
  // post.
  if (command == kStyleChangedCommand) {
    TellStyleChanged();
    return;
  }
  if (MayPostTo(aHwnd)) PostMessage(aHwnd, kCommandMessage, CommandParameter(command), kControllerTool);
}

void TToolWindowHolder::TellStyleChanged() const {
  if (MayPostTo(aHwnd))
    PostMessage(aHwnd, kStyleChangedMessage, CommandParameter(kStyleChangedCommand), kControllerTool);
}

// --- TToolWindowList -------------------------------------------------------------

void TToolWindowList::Publish() const { SetToolsOpen(ttype, Count()); }

// The test comes before the cast, which would turn a negative index into a huge unsigned one.
const TToolWindowHolder& TToolWindowList::Items(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return items_[static_cast<std::size_t>(index)];
}

// A window already listed keeps its place and its EmptyOfData mark; adding it again does not
// activate it.
void TToolWindowList::AddAWindow(HWND window) {
  if (IndexOfAWindow(window) >= 0) return;
  items_.insert(items_.begin(), TToolWindowHolder(window, false));
  Publish();
}

// The test i <= 0 covers both absent (-1) and already first (0). Otherwise the rotation moves one
// holder and keeps the order of the rest: with A, B, C and i = 2 the result is C, A, B. The length
// stays the same, so nothing is published.
void TToolWindowList::Activate(HWND window) {
  const int i = IndexOfAWindow(window);
  if (i <= 0) return;
  std::rotate(items_.begin(), items_.begin() + i, items_.begin() + i + 1);
}

HWND TToolWindowList::GetActiveWindow() const { return items_.empty() ? 0 : items_.front().aHwnd; }

// Added windows start as not empty, so one is found here only after SetEmptiness has marked it.
HWND TToolWindowList::GetAnEmptyWindow() const {
  for (const auto& h : items_)
    if (h.EmptyOfData) return h.aHwnd;
  return 0;
}

// Publishing comes before the lookup, so the count goes out even when the window is not listed.
void TToolWindowList::SetEmptiness(HWND window, bool empty) {
  Publish();
  const int i = IndexOfAWindow(window);
  if (i >= 0) items_[static_cast<std::size_t>(i)].EmptyOfData = empty;
}

int TToolWindowList::IndexOfAWindow(HWND window) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)].aHwnd == window) return i;
  return -1;
}

void TToolWindowList::Delete(int index) {
  if (index < 0 || index >= Count()) ListIndexError(index);
  items_.erase(items_.begin() + index);
  Publish();
}

void TToolWindowList::Clear() {
  items_.clear();
  Publish();
}

void TToolWindowList::TellAllToolWindows(Word command) const {
  for (const auto& h : items_)
    if (h.aHwnd != 0) h.TellACommand(command);
}

// --- the process-wide registry ---------------------------------------------------

void InitialiseToolWindowRegistry() {
  // Calling this again keeps the lists that exist and makes just the absent ones, but the
  // controller flag is taken afresh.
  Registry& r = Reg();
  const HWND shell = GetShellWnd();
  r.another_controller = shell != 0;
  if (r.another_controller && keeping_log)
    AddToLogFile("CV_Shell_Only: another controller window is registered (" + std::to_string(shell) + ")");
  for (int t = 0; t < kToolWindowLists; ++t)
    if (!r.lists[t]) r.lists[t] = std::make_unique<TToolWindowList>(static_cast<Byte>(t));
}

void FinaliseToolWindowRegistry() {
  if (keeping_log) AddToLogFile(u"quit CV_Shell_Only, ");
  Registry& r = Reg();
  // Freeing a list publishes nothing, hence the separate loop that sets the counts to 0.
  for (auto& list : r.lists) list.reset();
  for (int t = 0; t < kToolWindowLists; ++t) SetToolsOpen(t, 0);
  r.another_controller = false;
}

bool AnotherControllerRegistered() { return Reg().another_controller; }

TToolWindowList* ToolWindowList(int tool) {
  if (tool < 0 || tool >= kToolWindowLists) return nullptr;
  return Reg().lists[static_cast<std::size_t>(tool)].get();
}

bool AddToolWindow(int tool, HWND window) {
  TToolWindowList* list = ToolWindowList(tool);
  if (!list) return false;
  list->AddAWindow(window);
  return true;
}

bool RemoveToolWindow(int tool, HWND window) {
  TToolWindowList* list = ToolWindowList(tool);
  if (!list) return false;
  // The index comes from a search just before, so Delete cannot raise its index error here.
  const int i = list->IndexOfAWindow(window);
  if (i < 0) return false;
  list->Delete(i);
  return true;
}

bool ActivateToolWindow(int tool, HWND window) {
  TToolWindowList* list = ToolWindowList(tool);
  if (!list || list->IndexOfAWindow(window) < 0) return false;
  list->Activate(window);
  return true;
}

HWND ActiveToolWindow(int tool) {
  const TToolWindowList* list = ToolWindowList(tool);
  return list ? list->GetActiveWindow() : 0;
}

HWND EmptyToolWindow(int tool) {
  const TToolWindowList* list = ToolWindowList(tool);
  return list ? list->GetAnEmptyWindow() : 0;
}

// True means that the tool has a list, not that the window was found in it.
bool SetToolWindowEmptiness(int tool, HWND window, bool empty) {
  TToolWindowList* list = ToolWindowList(tool);
  if (!list) return false;
  list->SetEmptiness(window, empty);
  return true;
}

bool TellToolWindows(int tool, Word command) {
  const TToolWindowList* list = ToolWindowList(tool);
  if (!list) return false;
  list->TellAllToolWindows(command);
  return true;
}

}  // namespace cv7
