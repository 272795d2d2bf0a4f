// The base of the suite's dialogs and tool forms: the suite's style and its
// changes while the form is open, control sizes corrected for the screen's
// pixels per inch (also when the form moves to another monitor), and the
// remembered control values of the form's settings file, read when the form
// shows and written when it goes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/controls.h"
#include "stats_headings_dialogs/tool_image_basics.h"

namespace cv7 {

// The form's styler: the style it gives the form's controls.
class TFormStyler : public TComponent {
 public:
  explicit TFormStyler(TComponent* owner) : TComponent(owner, u"") {}
  int Style = 0;
  std::function<void()> OnChange;
};

// The message the controller sends every tool window (a command in the
// first parameter, see MessageFromCallingProgram); command 703 is a change
// of style.
inline constexpr std::uint32_t kCallingProgramMessage = 0x0400 + 232;
inline constexpr std::uint16_t kStyleChangedCommand = 703;

class TTMSStylableForm : public TForm {
 public:
  TTMSStylableForm(TComponent* owner, WideView name);
  // Saves the control values under the name the form gave when shown.
  ~TTMSStylableForm() override;

  virtual void CorrigeFormScreenRes();
  virtual void MudancaDeEstilo(TComponent* sender);
  // The full name of the form's settings file; "" keeps no file.
  virtual WideString TheIniName() { return {}; }
  // The form whose centre counts as the main form's; null for this one.
  virtual TForm* GetChildForm() { return nullptr; }

  void FormCreate();
  void FormActivate();
  void FormShow();

  void AddAFormStyler(TComponent& form);
  TFormStyler* GetFormStyler() const { return FormStylerPAI; }
  TPoint GetCentreofMainForm();
  void ReadjustSizeRelevantComponents(TImageDimensions dimension);
  void WndProc(TMessage& message) override;

  TRect Win_recommended_size;
  bool needs_size_adjust = false;
  const std::vector<TComponent*>& ComponentsToResize() const { return components_to_resize_; }

 private:
  std::vector<TComponent*> components_to_resize_;
  TFormStyler* FormStylerPAI = nullptr;  // owned as a component of the form
  WideString ini_name_;
};

}  // namespace cv7
