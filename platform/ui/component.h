// The headless component model: components owned by their owner in
// creation order, controls placed in parent controls, and published
// properties reached by name through each component's property table.
//
// Kinds. Every component has one kind; a kind may count as another (a
// check list box is a list box, a memo an edit), and IsA answers along that
// chain. The kinds of remembered control values keep the order of the
// form-settings walk (read_and_save_ini in the list-box package): the
// toolkit's three families of check boxes, radio buttons and radio groups
// each map to one kind here, and the two families of edits to the "El"
// edits (memo, file and folder name edits, float spin edit, password edit)
// and the plain edits (edit, memo, rich edit).
//
// Window handles. A control's handle is made on first request, registered
// on the message bus and served by the dispatcher (dispatcher.h), which
// hands each message to the control at once; the handle dies with the
// control.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <variant>
#include <vector>

#include "platform/base_types.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_types.h"

namespace cv7 {

enum class TComponentKind : std::uint8_t {
  Component,
  Control,
  Form,
  Frame,
  ReadAndSaveIniFrame,  // a frame that may stop the settings walk (see TFrame)
  Label,
  HeaderControl,
  Menu,
  MenuItem,
  ImageHolder,  // a component that only holds an image list
  // Kinds of remembered control values, in the order they are tested.
  ListBox,
  CheckListBox,
  CheckGroup,
  DateTimePicker,
  CheckBox,
  SpinEdit,     // integer spin edit
  AdvSpinEdit,  // spin edit of integers or floating-point values
  RadioButton,
  RadioGroup,
  HistoryComboBox,  // a combo keeping a history of entries
  FilterComboBox,   // a combo of file masks
  ComboBox,
  ElEdit,  // edits of the family with file, folder and password forms
  ElMemo,
  ElFileNameEdit,  // one file, or several (MultiSelect)
  ElFolderNameEdit,
  ElFloatSpinEdit,
  Edit,
  Memo,
  RichEdit,
  // Controls of the list-box package and others the form base resizes.
  ColourCombo,
  DrawGrid,
  ProgressBar,
  OfficePager,
  OfficeTabSet,
  MenuStyler,
  GlowButton,
  SmoothButton,
  ToolButton,
  Button,
  StatusBar,
  TreeView,
};

// The kind a kind counts as, or itself at the root (Component).
TComponentKind ParentKind(TComponentKind kind);

class TComponent;
class TImageList;

// A property value: nothing, a truth value, an integer, a floating-point
// value, text or a component.
using TPropValue = std::variant<std::monostate, bool, std::int64_t, double, WideString, TComponent*>;

struct TPropertyAccess {
  std::function<TPropValue()> get;
  // Answers false when the value is of a type the property does not take.
  std::function<bool(const TPropValue&)> set;
};

class TComponent {
 public:
  TComponent(TComponent* owner, WideView name, TComponentKind kind = TComponentKind::Component);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const WideString& Name() const { return name_; }
  void SetName(WideView name) { name_ = WideString(name); }
  TComponentKind Kind() const { return kind_; }
  bool IsA(TComponentKind kind) const;
  TComponent* Owner() const { return owner_; }
  std::int64_t Tag = 0;

  // The components this one owns, in creation order.
  std::size_t ComponentCount() const { return components_.size(); }
  TComponent* Components(std::size_t i) const { return components_[i].get(); }
  // A new component owned by this one.
  template <class T, class... Args>
  T& Create(Args&&... args) {
    auto made = std::make_unique<T>(this, std::forward<Args>(args)...);
    T& ref = *made;
    components_.push_back(std::move(made));
    return ref;
  }
  // Frees an owned component (and what it owns); false when not owned.
  bool Destroy(TComponent* component);
  // Takes over a component made for this owner (its Owner() must be this
  // one); answers it, or null when it was made for another owner.
  TComponent* Adopt(std::unique_ptr<TComponent> component);
  // The owned component of that name (case-insensitive, ASCII), or null.
  TComponent* FindComponent(WideView name) const;

  // Published properties by name (case-insensitive, ASCII).
  bool HasProperty(WideView name) const;
  std::optional<TPropValue> GetProperty(WideView name) const;
  // False when there is no such property or it refused the value.
  bool SetProperty(WideView name, const TPropValue& value);

  // The image list of a published "Images" property; null when the
  // component has no such property or it is not set.
  TImageList* Images() const { return images_; }
  bool HasImagesProperty() const { return has_images_; }
  void SetImages(TImageList* images);

 protected:
  void Publish(WideView name, TPropertyAccess access);
  // Gives the component a published "Images" property.
  void PublishImages();

 private:
  TComponent* owner_;
  WideString name_;
  TComponentKind kind_;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::map<WideString, TPropertyAccess> properties_;  // upper-case names
  TImageList* images_ = nullptr;
  bool has_images_ = false;
};

class TControl : public TComponent {
 public:
  TControl(TComponent* owner, WideView name, TComponentKind kind = TComponentKind::Control);
  ~TControl() override;

  TRect Bounds() const { return bounds_; }
  virtual void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
  std::int32_t Left() const { return bounds_.left; }
  std::int32_t Top() const { return bounds_.top; }
  std::int32_t Width() const { return bounds_.Width(); }
  std::int32_t Height() const { return bounds_.Height(); }
  // The area inside the control's border, from (0, 0).
  virtual TRect ClientRect() const { return Rect(0, 0, Width(), Height()); }
  std::int32_t ClientWidth() const { return ClientRect().Width(); }
  std::int32_t ClientHeight() const { return ClientRect().Height(); }

  bool Visible = true;
  bool Enabled = true;
  TColor Color = clBtnFace;
  TFont Font;
  bool ParentFont = false;

  TControl* Parent() const { return parent_; }
  // Places the control inside parent (null takes it out).
  void SetParent(TControl* parent);
  std::size_t ControlCount() const { return children_.size(); }
  TControl* Controls(std::size_t i) const { return children_[i]; }

  // The control's window handle, made and registered on first request.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != 0; }
  // A message sent or posted to the handle, or given directly.
  virtual void WndProc(TMessage& message);
  // Marks the control for repainting; counted for tests.
  virtual void Invalidate() { ++invalidations_; }
  std::int32_t Invalidations() const { return invalidations_; }
  // The input focus: one control of the process at a time (null for none);
  // a control that goes loses it.
  void SetFocus();
  bool HasFocus() const { return FocusedControl() == this; }
  static TControl* FocusedControl();

 protected:
  TRect bounds_;

 private:
  TControl* parent_ = nullptr;
  std::vector<TControl*> children_;
  HWND handle_ = 0;
  std::int32_t invalidations_ = 0;
};

// Whether text names the same thing ignoring ASCII case.
bool SameNameText(WideView a, WideView b);

}  // namespace cv7
