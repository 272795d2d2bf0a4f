/*
 * Checks how a styleable form reacts to its screen density, to style broadcasts, and to being
 * shown and destroyed. The TDialog cases build the form, attach a styler where resizing or
 * recolouring is wanted, then show or activate it or send it a message. The outcome is read from
 * the form, its controls and the global image height, font scale and style. Density and styler
 * must be set before FormShow, which applies them.
 */
#include <gtest/gtest.h>

#include "components/styled_listbox/read_and_save_ini.h"
#include "components/styled_listbox/tms_styleable_f.h"
#include "components/styled_listbox/tool_imagelist_master.h"
#include "platform/message_bus.h"
#include "platform/scoped_value.h"
#include "platform/wide_path.h"
#include "suite/general/tms_utils.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

class TDialog : public TTMSStylableForm {
 public:
  TDialog(TComponent* owner, WideView ini) : TTMSStylableForm(owner, u"Dialog"), ini_(ini) {
    // FormCreate runs in this body, not from the base constructor, because only here is ini_
    // filled and does a virtual call to TheIniName reach the override.
    FormCreate();
    list = &Create<TListBox>(u"List");
    pictured = &Create<TListBox>(u"Pictured");
    pictured->SetImages(&ImageLists[dim16]);
    box = &Create<TCheckBox>(u"Tick");
  }
  WideString TheIniName() override { return ini_; }
  TListBox* list;
  TListBox* pictured;
  TCheckBox* box;

 private:
  WideString ini_;
};

class StyledFormTest : public ::testing::Test {
 protected:
  // The tests write to these globals, directly or through a form, so each starts from known
  // values: the expected heights below are worked out from 20.
  TScopedValue<std::int32_t> height_{GlobalImageHeight, 20};
  TScopedValue<float> scale_{GlobalMonitorFontScale, 1.0f};
  TScopedValue<TImageDimensions> dimension_{GlobalImageDimension, dim20};
  TScopedValue<int> style_{GlobalTMSStyle, kDefaultTMSStyle};
};

TEST_F(StyledFormTest, At96NothingIsResizedAndAt120ListsFollowTheImageHeight) {
  TDialog plain(nullptr, u"");
  plain.AddAFormStyler(plain);
  EXPECT_EQ(plain.ComponentsToResize().size(), 3u);  // two list boxes and the check box
  plain.FormShow();
  EXPECT_FALSE(plain.needs_size_adjust);
  EXPECT_EQ(plain.list->ItemHeight, 16);
  EXPECT_EQ(GlobalImageHeight, 20);

  TDialog wide(nullptr, u"");
  wide.PixelsPerInch = 120;
  wide.AddAFormStyler(wide);
  wide.FormShow();
  EXPECT_TRUE(wide.needs_size_adjust);
  // 120 / 96 is a scale of 1.25, and 20 x 1.25 = 25, but the height lands on 24, the size of the
  // image list used. List rows then get 24 x 0.8 = 19.2, cut to 19.
  EXPECT_EQ(GlobalImageHeight, 24);
  EXPECT_FLOAT_EQ(GlobalMonitorFontScale, 1.25f);
  EXPECT_EQ(wide.list->ItemHeight, 19);
  EXPECT_TRUE(wide.list->ParentFont);
  EXPECT_EQ(wide.pictured->Images(), &ImageLists[dim24]);
}

TEST_F(StyledFormTest, WithoutAStylerNothingIsResized) {
  TDialog form(nullptr, u"");
  form.PixelsPerInch = 144;
  form.FormShow();
  EXPECT_TRUE(form.needs_size_adjust);
  EXPECT_EQ(GlobalImageHeight, 32);
  EXPECT_EQ(form.list->ItemHeight, 16);
  // Result starts at 5, so the zero expected below proves that WndProc wrote it even with no
  // styler attached.
  TMessage broadcast{kCallingProgramMessage, 703, 0, 5};
  form.WndProc(broadcast);
  EXPECT_EQ(broadcast.Result, 0);
}

TEST_F(StyledFormTest, AMoveToAnotherMonitorRescalesAndKeepsTheSuggestedRectangle) {
  TDialog form(nullptr, u"");
  form.AddAFormStyler(form);
  form.SetBounds(10, 20, 400, 300);
  form.FormShow();
  TRect suggested = Rect(5, 6, 605, 456);
  // The two words of WParam carry the horizontal and vertical density. LParam points at a local,
  // which works because SendMessage returns only after the message is handled.
  TMessage moved{WM_DPICHANGED, 144 | (144 << 16), reinterpret_cast<LPARAM>(&suggested), 0};
  SendMessage(form.Handle(), moved.Msg, moved.WParam, moved.LParam);
  EXPECT_EQ(form.Win_recommended_size, suggested);
  // 400 x 300 grows by 1.5 to 600 x 450, the same size as the suggestion, so only the corner tells
  // the two apart.
  EXPECT_EQ(form.Bounds(), Rect(10, 20, 610, 470));  // scaled, not moved to the suggestion
  EXPECT_EQ(form.PixelsPerInch, 144);
  EXPECT_EQ(GlobalImageHeight, 32);
  EXPECT_EQ(form.list->ItemHeight, 26);  // 32 x 0.8 = 25.6
  ClearWindowRegistry();
}

TEST_F(StyledFormTest, AStyleBroadcastRepaintsOnceForTheSameStyle) {
  TDialog form(nullptr, u"");
  form.AddAFormStyler(form);
  form.FormActivate();
  EXPECT_EQ(form.Color, GetABaseTMSBackgroundColour(kDefaultTMSStyle));
  GlobalTMSStyle = 5;
  TMessage broadcast{kCallingProgramMessage, 703 + (3 << 16), 0, 0};
  form.WndProc(broadcast);
  form.WndProc(broadcast);
  EXPECT_EQ(form.Repaints, 1);
  EXPECT_EQ(form.Color, GetABaseTMSBackgroundColour(5));
  EXPECT_EQ(form.GetFormStyler()->Style, 5);
  GlobalTMSStyle = 2;
  // The style has changed again, but 704 is not the number that announces it, so the count must
  // stay at 1.
  TMessage other{kCallingProgramMessage, 704, 0, 0};
  form.WndProc(other);
  EXPECT_EQ(form.Repaints, 1);
}

TEST_F(StyledFormTest, ValuesAreReadWhenShownAndSavedWhenTheFormGoes) {
  TestFolder folder("styled");
  const WideString ini = WideFromPath(folder.Path() / "dialog.ini");
  {
    TDialog form(nullptr, ini);
    form.FormShow();
    form.box->Checked = true;
  }
  TDialog again(nullptr, ini);
  EXPECT_FALSE(again.box->Checked);
  again.FormShow();
  EXPECT_TRUE(again.box->Checked);
  TDialog nameless(nullptr, u"");
  nameless.FormShow();
  EXPECT_FALSE(nameless.box->Checked);
}

TEST_F(StyledFormTest, TheCentreIsTheChildFormsWhenThereIsOne) {
  class TWithChild : public TTMSStylableForm {
   public:
    using TTMSStylableForm::TTMSStylableForm;
    TForm* child = nullptr;
    TForm* GetChildForm() override { return child; }
  };
  TWithChild form(nullptr, u"F");
  form.SetBounds(10, 10, 101, 51);
  EXPECT_EQ(form.GetCentreofMainForm(), Point(60, 35));
  TForm child(nullptr, u"C");
  child.SetBounds(-10, 0, 5, 5);
  form.child = &child;
  // Half the size is truncated before it is added: -10 + 5 / 2 = -8. Halving the sum of the edges,
  // -15 / 2, would give -7.
  EXPECT_EQ(form.GetCentreofMainForm(), Point(-8, 2));
}

}  // namespace
}  // namespace cv7
