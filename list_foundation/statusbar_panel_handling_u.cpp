/*
 * Keeps range checks in two forms. Both Panel overloads go through CheckIndex and throw EListError
 * for an index outside 0..PanelCount()-1. The two setters test the same range first, so a bad
 * index is ignored or answered with false.
 */
#include "list_foundation/statusbar_panel_handling_u.h"

#include <string>

namespace cv7 {

namespace {
constexpr const char* kNoBar = "status bar not assigned";

void CheckIndex(int index, int count) {
  if (index < 0 || index >= count) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}
}  // namespace

TAdvOfficeStatusPanel& TAdvOfficeStatusBar::Panel(int index) {
  CheckIndex(index, PanelCount());
  return panels_[static_cast<std::size_t>(index)];
}

const TAdvOfficeStatusPanel& TAdvOfficeStatusBar::Panel(int index) const {
  CheckIndex(index, PanelCount());
  return panels_[static_cast<std::size_t>(index)];
}

void SetStatusPanelText(TAdvOfficeStatusBar* bar, WideView text, int index) {
  Assert(bar != nullptr, kNoBar);
  if (index >= 0 && index < bar->PanelCount()) bar->Panel(index).Text = WideString(text);
}

bool SetStatusPanelProgress(TAdvOfficeStatusBar* bar, std::int32_t value, int index) {
  Assert(bar != nullptr, kNoBar);
  if (index < 0 || index >= bar->PanelCount()) return false;
  TAdvOfficeStatusPanel& panel = bar->Panel(index);
  // An unchanged position answers false, so true tells the caller that the stored value really
  // changed.
  if (panel.Position == value) return false;
  panel.Position = value;
  return true;
}

}  // namespace cv7
