// The controller's registry of open tool windows: one list per tool number
// (0..21) of that tool's windows, most recently added or activated first.
// The controller uses it to bring a window to the front, to find one that
// shows no data yet and to send commands to all of a tool's windows.
//
// Every change of a list's length is published to the settings buffer
// (SetToolsOpen) so that other programs can see how many windows of each
// tool are open. Commands travel as posted messages on the message bus:
//
// | message       | number | first parameter                          | second |
// |---------------|--------|------------------------------------------|--------|
// | command       | 1025   | command (bits 0-15), 4 (bits 16-23)      | 4      |
// | style changed | 1256   | 262847 (command 703, 4 in bits 16-23)    | 4      |
//
// 4 is the controller's tool number. Nothing is posted to window 0 or to
// the library's own-window marker.
//
// Tool numbers from callers are never trusted: a tool outside 0..21 gives
// false, 0 or nothing.
//
// All operations run on the controller's thread; nothing is locked.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

constexpr int kToolWindowLists = 22;
constexpr Byte kControllerTool = 4;
constexpr std::uint32_t kCommandMessage = 1025;       // first user message + 1
constexpr std::uint32_t kStyleChangedMessage = 1256;  // first user message + 232
constexpr Word kStyleChangedCommand = 703;

class TToolWindowHolder {
 public:
  TToolWindowHolder(HWND window, bool empty) : aHwnd(window), EmptyOfData(empty) {}

  HWND aHwnd = 0;
  bool EmptyOfData = false;

  // Command 703 becomes the style-changed message; any other command is
  // posted as the command message.
  void TellACommand(Word command) const;
  void TellStyleChanged() const;
};

class TToolWindowList {
 public:
  explicit TToolWindowList(Byte tool) : ttype(tool) {}

  int Count() const { return static_cast<int>(items_.size()); }
  // The holder at index; raises EListError outside the list.
  const TToolWindowHolder& Items(int index) const;

  // Inserts the window first (not empty of data) unless it is listed.
  void AddAWindow(HWND window);
  // Moves the window's holder to the front; nothing when absent or first.
  void Activate(HWND window);
  // The front window; 0 for an empty list.
  HWND GetActiveWindow() const;
  HWND ActiveWindow() const { return GetActiveWindow(); }
  // The first window that shows no data; 0 when none.
  HWND GetAnEmptyWindow() const;
  // Publishes the length, then marks the window's holder (when listed).
  void SetEmptiness(HWND window, bool empty);
  // Position of the window; -1 when absent.
  int IndexOfAWindow(HWND window) const;
  // Removes the holder at index and publishes the length; raises EListError
  // outside the list.
  void Delete(int index);
  // Empties the list and publishes 0.
  void Clear();
  // TellACommand on every listed window that is not 0, front first.
  void TellAllToolWindows(Word command) const;

  const Byte ttype;

 private:
  void Publish() const;
  std::vector<TToolWindowHolder> items_;
};

// --- the process-wide registry -----------------------------------------------------
// Start-up: makes the 22 empty lists. When the settings buffer already names
// a controller window, this is recorded (AnotherControllerRegistered) and
// logged; the lists are made all the same and nothing is stopped.
void InitialiseToolWindowRegistry();
// Unload: logs "quit CV_Shell_Only, " (when logging), frees the lists and
// publishes 0 open windows for every tool 0..21.
void FinaliseToolWindowRegistry();
// True when start-up found a controller window registered already.
bool AnotherControllerRegistered();

// The list of a tool; null outside 0..21 or before start-up.
TToolWindowList* ToolWindowList(int tool);

// Checked forms for callers that pass a tool number: false / 0 / nothing
// for a tool without a list.
bool AddToolWindow(int tool, HWND window);
bool RemoveToolWindow(int tool, HWND window);
bool ActivateToolWindow(int tool, HWND window);
HWND ActiveToolWindow(int tool);
HWND EmptyToolWindow(int tool);
bool SetToolWindowEmptiness(int tool, HWND window, bool empty);
bool TellToolWindows(int tool, Word command);

}  // namespace cv7
