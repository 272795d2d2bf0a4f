/*
 * Unpacks command messages and applies tests or routines to the components of a form. The
 * form-wide functions pass a visitor to WalkForm, which goes through the owned components and lets
 * VisitTree descend into child controls. The visitor's answer decides whether a component's
 * children are visited, and results are appended to the caller's list without clearing it.
 */
#include "components/styled_listbox/components_and_controls_u_base.h"

#include <algorithm>

#include "platform/ui/ui_services.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace {

TCallingProgramMessage Decode(TMessage& message, bool absolute) {
  TCallingProgramMessage out;
  // A first parameter of 0x00020005 gives command 5 and tool 2. Bits 24 and up are dropped.
  out.command = static_cast<std::uint16_t>(message.WParam & 0xFFFF);
  out.tool = static_cast<std::uint8_t>((message.WParam >> 16) & 0xFF);
  const auto value = static_cast<std::int32_t>(message.LParam);
  // |INT_MIN| has no 32-bit value: it stays as it is rather than overflow.
  out.value = (absolute && value < 0 && value != INT32_MIN) ? -value : value;
  message.Result = 0;
  return out;
}

// Visits component, then (for a control) its child controls, recursively;
// visit answers whether to go into the children.
void VisitTree(TComponent& component, const std::function<bool(TComponent&)>& visit) {
  if (!visit(component)) return;
  if (auto* control = dynamic_cast<TControl*>(&component))
    for (std::size_t i = 0; i < control->ControlCount(); ++i) VisitTree(*control->Controls(i), visit);
}

void WalkForm(TComponent& form, const std::function<bool(TComponent&)>& visit) {
  for (std::size_t i = 0; i < form.ComponentCount(); ++i) {
    // Message handlers can run between two components, so a caller must be ready for other code of
    // the program to run during a walk.
    ProcessMessages();
    VisitTree(*form.Components(i), visit);
  }
}

}  // namespace

TCallingProgramMessage MessageFromCallingProgram(TMessage& message) { return Decode(message, true); }
TCallingProgramMessage MessageExtraFromCallingProgram(TMessage& message) { return Decode(message, false); }

bool TrySetPropValue(TComponent* component, WideView name, const TPropValue& value) {
  if (!component) return false;
  return GuardedCall("TrySetPropValue", false, [&] { return component->SetProperty(name, value); });
}

bool TrySetPropValue(TComponent* component, WideView name, TComponent* value) {
  // The explicit TPropValue selects the overload above. Passing the bare pointer would call this
  // same function again without end.
  return TrySetPropValue(component, name, TPropValue(value));
}

bool ObjHasPropertyAndNotValue(const TComponent* component, WideView name, std::int64_t v) {
  if (!component) return false;
  const std::optional<TPropValue> value = component->GetProperty(name);
  if (!value) return false;
  // With v = 0 this finds booleans that are true, integers that are not zero and component
  // references that are set. A property holding no value counts as 0.
  std::int64_t ordinal = 0;
  if (const auto* b = std::get_if<bool>(&*value))
    ordinal = *b ? 1 : 0;
  else if (const auto* i = std::get_if<std::int64_t>(&*value))
    ordinal = *i;
  else if (const auto* c = std::get_if<TComponent*>(&*value))
    ordinal = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(*c));
  else if (std::holds_alternative<std::monostate>(*value))
    ordinal = 0;
  else
    return false;  // text and floating-point values have no ordinal
  return ordinal != v;
}

void FindComponentsWPropertyOfTypes(TComponent& form, std::vector<TComponent*>* list, WideView name, std::int64_t v) {
  if (!list) return;
  WalkForm(form, [&](TComponent& c) {
    // Unnamed components are not listed, but the walk still goes into their children, unlike in
    // LoadAllRelevantComponentsOfForm.
    if (!c.Name().empty() && ObjHasPropertyAndNotValue(&c, name, v)) list->push_back(&c);
    return true;
  });
}

void LoadAllRelevantComponentsOfForm(TComponent& form, std::span<const TComponentKind> kinds,
                                     std::vector<TComponent*>* list) {
  if (!list) return;
  WalkForm(form, [&](TComponent& c) {
    if (c.Name().empty()) return false;
    if (kinds.empty()) return true;
    const bool relevant =
        std::any_of(kinds.begin(), kinds.end(), [&](TComponentKind k) { return c.IsA(k); }) || c.Images() != nullptr;
    // The search covers the whole list, so entries the caller already had are not added again, nor
    // are controls reached both as owned and as child.
    if (relevant && std::find(list->begin(), list->end(), &c) == list->end()) list->push_back(&c);
    return true;
  });
}

void SetAllOfXTypesComponentsToDoThis(TComponent& form, const TDoThisProc& proc,
                                      std::span<const TComponentKind> kinds) {
  if (!proc) return;
  // A control reached twice, as owned and as child, gets proc again on the second visit, so proc
  // must bear being repeated on the same control.
  WalkForm(form, [&](TComponent& c) {
    if (!c.Name().empty())
      for (TComponentKind k : kinds)
        if (c.IsA(k)) proc(c);
    return true;
  });
}

void TMyComponentList::Add(WideView text, std::unique_ptr<TMyComponentHolder> holder) {
  items_.push_back(TItem{WideString(text), std::move(holder)});
}

void TMyComponentList::Clear() {
  // Holders go in item order, while the items still exist. The component a holder's data.obj
  // points to is not owned and stays alive.
  for (TItem& item : items_) item.holder.reset();
  items_.clear();
}

}  // namespace cv7
