/*
 * Keeps two separate relations between components: ownership, which decides lifetime, and the
 * parent and child links of controls, which are plain pointers. Constructors fill each component's
 * property table with closures over its own fields, and GetProperty and SetProperty go through
 * that table by upper-case name. Kinds form a tree walked upwards by IsA. The focused control is
 * one pointer for the whole process, and a control clears it, its links and its handle when it is
 * destroyed.
 */
#include "platform/ui/component.h"

#include <algorithm>
#include <array>

#include "platform/format.h"
#include "platform/ui/dispatcher.h"

namespace cv7 {

namespace {

using K = TComponentKind;

struct TKindParent {
  K kind;
  K parent;
};

// Kinds that count as another; every kind not listed counts as a control.
constexpr std::array<TKindParent, 12> kKindParents = {{
    {K::Component, K::Component},
    {K::Control, K::Component},
    {K::Menu, K::Component},
    {K::MenuItem, K::Component},
    {K::ImageHolder, K::Component},
    {K::MenuStyler, K::Component},
    {K::ReadAndSaveIniFrame, K::Frame},
    {K::CheckListBox, K::ListBox},
    {K::ElMemo, K::ElEdit},
    {K::ElFileNameEdit, K::ElEdit},
    {K::ElFolderNameEdit, K::ElEdit},
    {K::ElFloatSpinEdit, K::ElEdit},
}};

constexpr std::array<TKindParent, 2> kPlainEditKinds = {{{K::Memo, K::Edit}, {K::RichEdit, K::Edit}}};

WideString UpperName(WideView name) { return UpperCaseAscii(name); }

}  // namespace

// A kind found in neither table falls back to Control, so a new kind that is not a control needs a
// row in kKindParents. Component is its own parent, which marks the root.
TComponentKind ParentKind(TComponentKind kind) {
  for (const TKindParent& p : kKindParents)
    if (p.kind == kind) return p.parent;
  for (const TKindParent& p : kPlainEditKinds)
    if (p.kind == kind) return p.parent;
  return K::Control;
}

bool SameNameText(WideView a, WideView b) { return a.size() == b.size() && UpperCaseAscii(a) == UpperCaseAscii(b); }

TComponent::TComponent(TComponent* owner, WideView name, TComponentKind kind)
    : owner_(owner), name_(name), kind_(kind) {
  // The closures capture this, so they are valid only while the object stays at its address; the
  // deleted copy operations keep it there. A setter that meets another type answers false and
  // leaves the field as it was.
  Publish(u"Name", {[this] { return TPropValue(name_); },
                    [this](const TPropValue& v) {
                      if (!std::holds_alternative<WideString>(v)) return false;
                      name_ = std::get<WideString>(v);
                      return true;
                    }});
  Publish(u"Tag", {[this] { return TPropValue(Tag); },
                   [this](const TPropValue& v) {
                     if (!std::holds_alternative<std::int64_t>(v)) return false;
                     Tag = std::get<std::int64_t>(v);
                     return true;
                   }});
}

TComponent::~TComponent() {
  // Owned components go in reverse creation order, as later ones may refer
  // to earlier ones.
  while (!components_.empty()) components_.pop_back();
}

// Climbs until the kind matches or the root has been tested. ElMemo, for example, goes through
// ElEdit and Control to Component, so it counts as each of these but not as Edit. The test for
// Component has to stop the loop, because ParentKind would answer Component for ever.
bool TComponent::IsA(TComponentKind kind) const {
  for (K k = kind_;; k = ParentKind(k)) {
    if (k == kind) return true;
    if (k == K::Component) return false;
  }
}

bool TComponent::Destroy(TComponent* component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [component](const std::unique_ptr<TComponent>& c) { return c.get() == component; });
  if (it == components_.end()) return false;
  // Taken out of the list before it is freed, so the component's destructor runs when this
  // function returns and no longer finds the component among the owned ones.
  std::unique_ptr<TComponent> gone = std::move(*it);
  components_.erase(it);
  return true;
}

TComponent* TComponent::Adopt(std::unique_ptr<TComponent> component) {
  // A refused component is freed on return, because the parameter owns it; a caller must not keep
  // a raw pointer to it.
  if (!component || component->owner_ != this) return nullptr;
  components_.push_back(std::move(component));
  return components_.back().get();
}

TComponent* TComponent::FindComponent(WideView name) const {
  // Looks only at directly owned components, not at what those own in turn; among equal names the
  // one created first wins.
  for (const auto& c : components_)
    if (SameNameText(c->Name(), name)) return c.get();
  return nullptr;
}

// Publishing a name again replaces the earlier accessors, so a derived class can override a
// property of its base.
void TComponent::Publish(WideView name, TPropertyAccess access) { properties_[UpperName(name)] = std::move(access); }

bool TComponent::HasProperty(WideView name) const { return properties_.contains(UpperName(name)); }

std::optional<TPropValue> TComponent::GetProperty(WideView name) const {
  auto it = properties_.find(UpperName(name));
  // No value means that the property is missing or cannot be read; a property that exists but
  // holds nothing answers a monostate instead.
  if (it == properties_.end() || !it->second.get) return std::nullopt;
  return it->second.get();
}

bool TComponent::SetProperty(WideView name, const TPropValue& value) {
  auto it = properties_.find(UpperName(name));
  if (it == properties_.end() || !it->second.set) return false;
  return it->second.set(value);
}

void TComponent::SetImages(TImageList* images) {
  // Without a published Images property the call is ignored, so Images() stays null for such
  // components.
  if (has_images_) images_ = images;
}

void TComponent::PublishImages() {
  has_images_ = true;
  // The property holds an image list, which is no component: it is read
  // and set through Images()/SetImages(), and by name only cleared.
  Publish(u"Images", {[this] { return images_ ? TPropValue(std::int64_t{1}) : TPropValue(std::monostate{}); },
                      [this](const TPropValue& v) {
                        if (!std::holds_alternative<std::monostate>(v)) return false;
                        images_ = nullptr;
                        return true;
                      }});
}

TControl::TControl(TComponent* owner, WideView name, TComponentKind kind) : TComponent(owner, name, kind) {
  Publish(u"Visible", {[this] { return TPropValue(Visible); },
                       [this](const TPropValue& v) {
                         if (!std::holds_alternative<bool>(v)) return false;
                         Visible = std::get<bool>(v);
                         return true;
                       }});
  Publish(u"Enabled", {[this] { return TPropValue(Enabled); },
                       [this](const TPropValue& v) {
                         if (!std::holds_alternative<bool>(v)) return false;
                         Enabled = std::get<bool>(v);
                         return true;
                       }});
  // The colour travels as a 64-bit integer, the only integer type TPropValue has, and is narrowed
  // again when set.
  Publish(u"Color", {[this] { return TPropValue(std::int64_t{Color}); },
                     [this](const TPropValue& v) {
                       if (!std::holds_alternative<std::int64_t>(v)) return false;
                       Color = static_cast<TColor>(std::get<std::int64_t>(v));
                       return true;
                     }});
}

namespace {
TControl* g_focused = nullptr;
}  // namespace

void TControl::SetFocus() { g_focused = this; }
TControl* TControl::FocusedControl() { return g_focused; }

// Runs before the base destructor frees the owned components, so children owned by this control
// are still alive while they are detached. Clearing their parent_ matters: a child destroyed later
// would otherwise try to erase itself from the children_ of a control that is gone. Children are
// not freed here, as that is their owner's work.
TControl::~TControl() {
  if (g_focused == this) g_focused = nullptr;
  SetParent(nullptr);
  for (TControl* child : children_) child->parent_ = nullptr;
  DispatcherReleaseHandle(handle_);
}

void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  bounds_ = Rect(left, top, left + width, top + height);
}

// Keeps both sides in step: a control is in the children_ of its parent_ and of no other control.
// A new parent gets it at the end of its list, while setting the same parent again returns early
// and keeps its position.
void TControl::SetParent(TControl* parent) {
  if (parent == parent_) return;
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
}

HWND TControl::Handle() {
  // Zero stands for no handle yet, so later calls return the one already allocated.
  if (handle_ == 0) handle_ = DispatcherAllocateHandle(this);
  return handle_;
}

void TControl::WndProc(TMessage& /*message*/) {}

}  // namespace cv7
