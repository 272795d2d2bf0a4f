/*
 * Keeps a form's look in step with the suite's style and the screen's pixels per inch.
 * AddAFormStyler collects the components that follow the screen; showing the form reads its stored
 * values and runs the screen correction, which sets the global font scale and image height and
 * hands the matching image size to each collected component. WndProc sends a change of pixels per
 * inch through that same correction. FormCreate empties the collected list, so it has to run
 * before AddAFormStyler.
 */
#include "components/styled_listbox/tms_styleable_f.h"

#include <cmath>

#include "components/styled_listbox/colour_list_boxes_and_combos.h"
#include "components/styled_listbox/components_and_controls_u_base.h"
#include "components/styled_listbox/my_styled_tms_components.h"
#include "components/styled_listbox/read_and_save_ini.h"
#include "components/styled_listbox/tool_imagelist_master.h"
#include "platform/ui/ui_services.h"
#include "platform/wide_path.h"
#include "suite/general/tms_utils.h"

namespace cv7 {

namespace {

// The kinds whose size or pictures follow the screen (besides any control
// with pictures set).
constexpr TComponentKind kResizedKinds[] = {
    TComponentKind::CheckBox,     TComponentKind::ListBox,  TComponentKind::OfficePager,
    TComponentKind::OfficeTabSet, TComponentKind::ComboBox, TComponentKind::ColourCombo,
    TComponentKind::MenuStyler,   TComponentKind::DrawGrid, TComponentKind::ProgressBar,
};

// Four fifths of the image height, rounded: 24 gives 19.2 and so 19.
std::int32_t ItemHeightForImages() { return static_cast<std::int32_t>(std::nearbyint(GlobalImageHeight * 0.8)); }

// The first matching type wins: the two list boxes with a correction of their own are tried before
// TListBox, so one that is also a TListBox does not end up with the plain item height.
void Readjust(TComponent& c, TImageDimensions dimension) {
  using K = TComponentKind;
  if (c.Images() != nullptr && c.Kind() != K::SmoothButton) c.SetImages(&ImageLists[dimension]);
  if (auto* colours = dynamic_cast<TColourSharingListbox*>(&c))
    return colours->CorrectForScreenResolucao(GlobalMonitorFontScale);
  if (auto* columns = dynamic_cast<TStyledColumnListbox*>(&c))
    return columns->CorrectForScreenResolucao(GlobalMonitorFontScale);
  if (auto* list = dynamic_cast<TListBox*>(&c)) {
    list->ItemHeight = ItemHeightForImages();
    list->ParentFont = true;
    return;
  }
  auto* generic = dynamic_cast<TGenericControl*>(&c);
  switch (c.Kind()) {
    case K::OfficeTabSet:
    case K::OfficePager:
    case K::MenuStyler:
    case K::ProgressBar:
      // What the kit does with the scale is the kit's; the control keeps it.
      if (generic) generic->FontScale = GlobalMonitorFontScale;
      return;
    case K::GlowButton:
      // A button with a picture index gets a list here even if it had none, unlike the swap at the
      // top.
      if (generic && generic->ImageIndex >= 0) generic->SetImages(&ImageListMain());
      return;
    case K::ColourCombo:
      static_cast<TComboBox&>(c).ItemHeight = ItemHeightForImages();
      return;
    case K::DrawGrid:
      if (generic) generic->ItemHeight = ItemHeightForImages();
      return;
    default:
      // Catches controls that count as a combo box through IsA although no case above names their
      // kind.
      if (auto* combo = dynamic_cast<TComboBox*>(&c); combo && c.IsA(K::ComboBox))
        combo->ItemHeight = ItemHeightForImages();
      return;
  }
}

}  // namespace

TTMSStylableForm::TTMSStylableForm(TComponent* owner, WideView name) : TForm(owner, name) {}

TTMSStylableForm::~TTMSStylableForm() {
  if (!ini_name_.empty()) SaveIni(*this, PathFromWide(ini_name_));
}

void TTMSStylableForm::FormCreate() {
  components_to_resize_.clear();
  Scaled = true;
  ParentFont = true;
  needs_size_adjust = false;
  Font = TFont{};
}

void TTMSStylableForm::FormActivate() {
  if (FormStylerPAI) FormStylerPAI->Style = GlobalTMSStyle;
  Color = GetABaseTMSBackgroundColour(GlobalTMSStyle);
}

void TTMSStylableForm::FormShow() {
  // The name is taken while the derived form can still answer: the
  // destructor saves under it.
  ini_name_ = TheIniName();
  if (!ini_name_.empty()) ReadIni(*this, PathFromWide(ini_name_));
  if (FormStylerPAI) FormStylerPAI->Style = GlobalTMSStyle;
  CorrigeFormScreenRes();
}

void TTMSStylableForm::AddAFormStyler(TComponent& form) {
  FormStylerPAI = &form.Create<TFormStyler>();
  FormStylerPAI->Style = GlobalTMSStyle;
  // The callback holds this form and the list below holds plain pointers: the styler must not fire
  // after the form is gone, and a collected component must outlive the last correction.
  FormStylerPAI->OnChange = [this] { MudancaDeEstilo(nullptr); };
  LoadAllRelevantComponentsOfForm(form, kResizedKinds, &components_to_resize_);
}

TPoint TTMSStylableForm::GetCentreofMainForm() {
  const TForm* form = GetChildForm();
  if (!form) form = this;
  return Point(form->Left() + form->Width() / 2, form->Top() + form->Height() / 2);
}

void TTMSStylableForm::ReadjustSizeRelevantComponents(TImageDimensions dimension) {
  for (TComponent* c : components_to_resize_) Readjust(*c, dimension);
}

void TTMSStylableForm::CorrigeFormScreenRes() {
  ParentFont = true;
  // At 144 pixels per inch the scale is 1.5, and 144 / 5 = 28.8 rounds to 29, whose nearest
  // dimension is dim32; at 96 the results are 1.0 and dim20.
  GlobalMonitorFontScale = static_cast<float>(PixelsPerInch / 96.0);
  GlobalImageHeight = IntegerToNearestImageHeight(static_cast<std::int32_t>(std::nearbyint(PixelsPerInch / 5.0)));
  // The flag stays set afterwards, so a form that comes back to 96 from another value is
  // readjusted too.
  if (GlobalMonitorFontScale != 1.0f || PixelsPerInch != 96) needs_size_adjust = true;
  if (needs_size_adjust) ReadjustSizeRelevantComponents(IntegerToImageDimension(GlobalImageHeight));
}

void TTMSStylableForm::MudancaDeEstilo(TComponent* /*sender*/) {
  ProcessMessages();
  const TColor colour = GetABaseTMSBackgroundColour(GlobalTMSStyle);
  if (colour == Color) return;
  Color = colour;
  if (FormStylerPAI) FormStylerPAI->Style = GlobalTMSStyle;
  Repaint();
}

void TTMSStylableForm::WndProc(TMessage& message) {
  TForm::WndProc(message);
  if (message.Msg == WM_DPICHANGED) {
    if (message.LParam != 0) Win_recommended_size = *reinterpret_cast<const TRect*>(message.LParam);
    const auto ppi = static_cast<std::int32_t>(message.WParam & 0xFFFF);
    if (ppi > 0 && PixelsPerInch > 0) {
      const auto scale = [&](std::int32_t v) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(v) * ppi / PixelsPerInch);
      };
      // The new value is stored after SetBounds because scale divides by the old one: a width of
      // 800 going from 96 to 144 becomes 1200.
      SetBounds(Left(), Top(), scale(Width()), scale(Height()));
      PixelsPerInch = ppi;
    }
    CorrigeFormScreenRes();
  } else if (message.Msg == kCallingProgramMessage) {
    if (MessageFromCallingProgram(message).command == kStyleChangedCommand) MudancaDeEstilo(nullptr);
    message.Result = 0;
  }
}

}  // namespace cv7
