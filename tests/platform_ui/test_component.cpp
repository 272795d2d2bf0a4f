/*
 * Exercises the component tree, properties by name, message dispatch, the recording canvas, system
 * colours and the header control. Components are made either by a form, which then owns them, or
 * on the stack with a null owner. The dispatcher tests work on a message receiver and a window
 * registry that outlive a single test, so they put the receiver back and clear the registry at the
 * end.
 */
#include <gtest/gtest.h>

#include "platform/message_bus.h"
#include "platform/ui/controls.h"
#include "platform/ui/dispatcher.h"
#include "platform/ui/recording_canvas.h"

namespace cv7 {
namespace {

TEST(Component, OwnsItsComponentsInCreationOrderAndFindsThemByName) {
  TForm form(nullptr, u"Form1");
  form.Create<TCheckBox>(u"CheckBox1");
  TEdit& edit = form.Create<TEdit>(u"Edit1");
  form.Create<TListBox>(u"ListBox1", TComponentKind::CheckListBox);
  ASSERT_EQ(form.ComponentCount(), 3u);
  EXPECT_EQ(form.Components(0)->Name(), u"CheckBox1");
  EXPECT_EQ(form.Components(2)->Name(), u"ListBox1");
  // Names are compared without regard to case.
  EXPECT_EQ(form.FindComponent(u"edit1"), &edit);
  EXPECT_EQ(edit.Owner(), &form);
  // Destroy tells whether the form had the component. The second call passes only the old address,
  // which is no longer among the form's components; edit must not be used in any other way after
  // the first.
  EXPECT_TRUE(form.Destroy(&edit));
  EXPECT_FALSE(form.Destroy(&edit));
  EXPECT_EQ(form.ComponentCount(), 2u);
}

TEST(Component, KindsCountAsTheirParentKinds) {
  struct Case {
    TComponentKind kind, as;
    bool expected;
  };
  // The relation runs one way, from the special kind to the general: a CheckListBox counts as a
  // ListBox but not the reverse. ElMemo leads to ElEdit and not to Edit, and a MenuItem is a
  // Component without being a Control.
  const Case cases[] = {
      {TComponentKind::CheckListBox, TComponentKind::ListBox, true},
      {TComponentKind::ListBox, TComponentKind::CheckListBox, false},
      {TComponentKind::Memo, TComponentKind::Edit, true},
      {TComponentKind::RichEdit, TComponentKind::Edit, true},
      {TComponentKind::ElMemo, TComponentKind::ElEdit, true},
      {TComponentKind::ElMemo, TComponentKind::Edit, false},
      {TComponentKind::ReadAndSaveIniFrame, TComponentKind::Frame, true},
      {TComponentKind::CheckBox, TComponentKind::Control, true},
      {TComponentKind::MenuItem, TComponentKind::Control, false},
      {TComponentKind::MenuItem, TComponentKind::Component, true},
  };
  for (const Case& c : cases) {
    TComponent component(nullptr, u"x", c.kind);
    EXPECT_EQ(component.IsA(c.as), c.expected) << static_cast<int>(c.kind) << " as " << static_cast<int>(c.as);
  }
}

TEST(Component, PropertiesByNameRefuseMissingNamesAndWrongTypes) {
  TForm form(nullptr, u"Form1");
  TCheckBox& box = form.Create<TCheckBox>(u"CheckBox1");
  EXPECT_TRUE(box.SetProperty(u"checked", TPropValue(true)));
  EXPECT_TRUE(box.Checked);
  // The value must already hold the property's type: an integer 1 is not turned into a bool, and
  // the refused call leaves Checked as it was.
  EXPECT_FALSE(box.SetProperty(u"Checked", TPropValue(std::int64_t{1})));
  EXPECT_TRUE(box.Checked);
  EXPECT_FALSE(box.SetProperty(u"NoSuchProperty", TPropValue(true)));
  EXPECT_FALSE(box.GetProperty(u"NoSuchProperty").has_value());
  // std::get throws if the variant holds another type, so this line checks that Tag is a 64-bit
  // integer as well as its value.
  EXPECT_EQ(std::get<std::int64_t>(*box.GetProperty(u"Tag")), 0);
  EXPECT_FALSE(box.HasImagesProperty());
  EXPECT_TRUE(form.Create<TListBox>(u"L").HasImagesProperty());
}

TEST(Component, ChildControlsFollowTheirParent) {
  TForm form(nullptr, u"Form1");
  TFrame& frame = form.Create<TFrame>(u"Frame1");
  TEdit& edit = form.Create<TEdit>(u"Edit1");
  // Ownership and parenthood are separate: the form owns both components throughout, while
  // SetParent decides whose Controls list each is in. A new parent takes the control out of the
  // old list, so the frame ends with none and the form with two.
  frame.SetParent(&form);
  edit.SetParent(&frame);
  ASSERT_EQ(frame.ControlCount(), 1u);
  EXPECT_EQ(frame.Controls(0), &edit);
  edit.SetParent(&form);
  EXPECT_EQ(frame.ControlCount(), 0u);
  EXPECT_EQ(form.ControlCount(), 2u);
}

// Answers 42 to whatever it receives, which tells its replies from the 7 of the test's message
// receiver. The message is copied before Result is set, so last holds it as it arrived.
class TCountingControl : public TControl {
 public:
  using TControl::TControl;
  void WndProc(TMessage& message) override {
    ++seen;
    last = message;
    message.Result = 42;
  }
  int seen = 0;
  TMessage last;
};

TEST(Dispatcher, HandsMessagesToTheControlAtOnceAndOthersToTheEarlierReceiver) {
  std::vector<PostedMessage> others;
  // The lambda refers to the local vector others, so the receiver that was there before is kept
  // and must be set again before the test returns.
  MessageReceiver before = SetMessageReceiver([&](const PostedMessage& m, bool) {
    others.push_back(m);
    return LRESULT{7};
  });
  {
    TCountingControl control(nullptr, u"C");
    const HWND handle = control.Handle();
    EXPECT_EQ(DispatcherFindControl(handle), &control);
    EXPECT_EQ(SendMessage(handle, WM_USER + 232, 703, -5), 42);
    EXPECT_EQ(control.seen, 1);
    EXPECT_EQ(control.last.LParam, -5);
    // Posting to a control's handle runs its WndProc before the call returns, so the count is
    // already 2 on the next line.
    EXPECT_TRUE(PostMessage(handle, WM_USER, 1, 2));
    EXPECT_EQ(control.seen, 2);  // never queued
    TCountingControl other(nullptr, u"D");
    // 0x77 is registered as a window but belongs to no control, so its message goes to the
    // receiver and neither control sees it.
    RegisterWindow(0x77);
    EXPECT_EQ(SendMessage(0x77, WM_USER, 0, 0), 7);
    EXPECT_EQ(others.size(), 1u);
    UnregisterWindow(0x77);
    EXPECT_EQ(control.seen, 2);
  }
  ClearWindowRegistry();
  SetMessageReceiver(before);
}

TEST(Dispatcher, AHandleDiesWithItsControl) {
  // The number is copied out because it must outlive the control; looking it up afterwards has to
  // give null, not a pointer to a dead object.
  HWND handle = 0;
  {
    TCountingControl control(nullptr, u"C");
    handle = control.Handle();
  }
  EXPECT_EQ(DispatcherFindControl(handle), nullptr);
  ClearWindowRegistry();
}

TEST(RecordingCanvas, RecordsEachOperationWithTheStateItWasDrawnWith) {
  TRecordingCanvas canvas;
  canvas.Brush.Color = clRed;
  canvas.FillRect(Rect(0, 0, 10, 10));
  // Changing the brush after the fill must not alter the recorded fill: each operation keeps its
  // own copy of the state.
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Font.Color = clBlue;
  canvas.TextOut(3, 4, u"abc");
  const TPoint tri[] = {{0, 0}, {6, 0}, {3, 3}};
  canvas.Polygon(tri);
  ASSERT_EQ(canvas.Ops().size(), 3u);
  EXPECT_EQ(canvas.Ops()[0].brush.Color, clRed);
  EXPECT_EQ(canvas.Ops()[0].rect, Rect(0, 0, 10, 10));
  EXPECT_EQ(canvas.Ops()[1].brush.Style, TBrushStyle::bsClear);
  EXPECT_EQ(canvas.Ops()[1].font.Color, clBlue);
  EXPECT_EQ(canvas.Ops()[1].point, Point(3, 4));
  EXPECT_EQ(canvas.Ops()[2].points.size(), 3u);
  EXPECT_EQ(canvas.FontName(canvas.Ops()[1]), u"DejaVu Sans");
  // The name is switched and switched back, so operations 3 and 4 differ only in font name;
  // looking up the canvas's current font would give the wrong answer for operation 3.
  canvas.Font.Name = u"Serif";
  canvas.FillRect(Rect(0, 0, 1, 1));
  canvas.Font.Name = u"DejaVu Sans";
  canvas.FillRect(Rect(0, 0, 1, 1));
  EXPECT_EQ(canvas.FontName(canvas.Ops()[3]), u"Serif");
  EXPECT_EQ(canvas.FontName(canvas.Ops()[4]), u"DejaVu Sans");
  EXPECT_EQ(canvas.FontName(canvas.Ops()[0]), u"DejaVu Sans");
  // Until SetMetrics is called a character is 8 wide and 16 high: four make 32 by 16. With 5 and
  // 10 they make 20 wide, and empty text still has the full height.
  EXPECT_EQ(canvas.TextExtent(u"abcd"), (TSize{32, 16}));
  canvas.SetMetrics(5, 10);
  EXPECT_EQ(canvas.TextWidth(u"abcd"), 20);
  EXPECT_EQ(canvas.TextHeight(u""), 10);
}

TEST(Colours, SystemColoursResolveFromTheFixedTable) {
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  // System colour 200 resolves to black, while clNone and plain colour values pass through
  // unchanged.
  EXPECT_EQ(ColorToRGB(SystemColour(200)), clBlack);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
}

TEST(HeaderControl, SectionsKeepTheirLeftEdgesAndReportUserActions) {
  THeaderControl header(nullptr, u"H");
  header.AddSection().Width = 30;
  header.AddSection().Width = 50;
  header.AddSection();
  header.UpdateSections();
  // A left edge is the sum of the widths before it: 0, 30, then 30 + 50 = 80.
  EXPECT_EQ(header.Sections[2].Left, 80);
  std::vector<std::size_t> clicked, resized;
  header.OnSectionClick = [&](THeaderControl&, std::size_t i) { clicked.push_back(i); };
  header.OnSectionResize = [&](THeaderControl&, std::size_t i) { resized.push_back(i); };
  header.Click(1);
  // There are three sections, so index 9 must raise no event.
  header.Click(9);
  // Section 0 becomes 10 wide, which moves section 1 to 10 without the test calling UpdateSections
  // again.
  header.DragSection(0, 10);
  EXPECT_EQ(clicked, std::vector<std::size_t>{1});
  EXPECT_EQ(resized, std::vector<std::size_t>{0});
  EXPECT_EQ(header.Sections[1].Left, 10);
}

}  // namespace
}  // namespace cv7
