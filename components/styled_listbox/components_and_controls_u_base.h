// Treating a form's controls generically: decoding the controller's command
// messages, setting a published property by name, finding controls by kind
// or by a property, running one routine over the controls of some kinds,
// and a string list owning a holder object per item.
//
// The three walks over a form visit each component the form owns, in order,
// after letting pending messages run (ProcessMessages), and then the child
// controls of a visited control, recursively: a control the form owns that
// sits inside another owned control is visited more than once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/ui/component.h"

namespace cv7 {

// The command the controller sends a tool window: command = low 16 bits of
// the first parameter, tool = the low byte of its high 16 bits.
struct TCallingProgramMessage {
  std::uint16_t command = 0;
  std::uint8_t tool = 0;
  std::int32_t value = 0;
};

// value = |second parameter|; the message's result becomes 0.
TCallingProgramMessage MessageFromCallingProgram(TMessage& message);
// value = the second parameter as it is; the message's result becomes 0.
TCallingProgramMessage MessageExtraFromCallingProgram(TMessage& message);

// Sets a published property; false when the component lacks it or refuses
// the value (nothing changes then). Never throws.
bool TrySetPropValue(TComponent* component, WideView name, const TPropValue& value);
bool TrySetPropValue(TComponent* component, WideView name, TComponent* value);

// True when the component has the property and its ordinal value (a truth
// value as 0 or 1, an integer, a component's address) differs from v.
bool ObjHasPropertyAndNotValue(const TComponent* component, WideView name, std::int64_t v);

// Appends every visit of a named control whose property differs from v.
void FindComponentsWPropertyOfTypes(TComponent& form, std::vector<TComponent*>* list, WideView name, std::int64_t v);
// Appends, once each, the named components of the kinds, or with an
// "Images" property that is set; nothing at all for no kinds. A component
// without a name is skipped with its children.
void LoadAllRelevantComponentsOfForm(TComponent& form, std::span<const TComponentKind> kinds,
                                     std::vector<TComponent*>* list);
using TDoThisProc = std::function<void(TComponent& control)>;
// Calls proc for each named component once per listed kind it is of.
void SetAllOfXTypesComponentsToDoThis(TComponent& form, const TDoThisProc& proc, std::span<const TComponentKind> kinds);

struct TMyComponentRec {
  TComponentKind classe = TComponentKind::Component;
  TComponent* obj = nullptr;
};

class TMyComponentHolder {
 public:
  explicit TMyComponentHolder(const TMyComponentRec& rec) : data(rec) {}
  TMyComponentRec data;
};

// A string list whose items own their holders.
class TMyComponentList {
 public:
  void Add(WideView text, std::unique_ptr<TMyComponentHolder> holder = nullptr);
  std::size_t Count() const { return items_.size(); }
  const WideString& Strings(std::size_t i) const { return items_[i].text; }
  TMyComponentHolder* Objects(std::size_t i) const { return items_[i].holder.get(); }
  // Frees every holder, then empties the list.
  void Clear();

 private:
  struct TItem {
    WideString text;
    std::unique_ptr<TMyComponentHolder> holder;
  };
  std::vector<TItem> items_;
};

}  // namespace cv7
