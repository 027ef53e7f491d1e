/*
 * Tests the window and drawing helpers from shell_helpers against simulated VCL, window and GDI
 * layers. The helpers cover centring a window, drawing lines and bevel boxes that restore the
 * canvas colours, walking tab stops, handling radio buttons and button widths in a panel, sending
 * a message to the control under the cursor, and saving a canvas area as PNG. SetUp and TearDown
 * both reset the simulators, so every test starts with a fresh 300 by 200 form owned by
 * Application. Controls made with child are owned by that form and are freed when TearDown deletes
 * it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <ExtCtrls.hpp>
#include <Forms.hpp>
#include <gdisim.h>
#include <vclsim.h>
#include <windraw.h>

#include "extras64/shell_helpers.h"
#include "support/temp_dir.h"

namespace {

// Answers a message of its own with its Tag, and keeps what it was sent.
class Receiver : public TEdit {
 public:
  explicit Receiver(TComponent* owner) : TEdit(owner) {}
  // A private message number, so every other message keeps its normal TEdit handling.
  static constexpr UINT kMessage = WM_USER + 7;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Only kMessage is answered here: its parameters are recorded and Tag becomes the result, so a
  // test can see both what a helper sent and that the helper passed back the control's reply.
  void WndProc(TMessage& m) override {
    if (m.Msg != kMessage) return TEdit::WndProc(m);
    wParam = m.WParam;
    lParam = m.LParam;
    m.Result = Tag;
  }
};

class WindowHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    vclsim::reset();
    winsim::reset();
    gdisim::setFixedMetricFonts(true);
    form = Construct<TForm>(Application);
    form->SetBounds(0, 0, 300, 200);
  }
  void TearDown() override {
    delete form;
    vclsim::reset();
    winsim::reset();
  }
  // The owner is always the form, but the parent can be any container. left sets the x offset that
  // stretchButtonsToParent measures from.
  template <class T>
  T* child(TWinControl* parent, int left = 0) {
    auto* c = new T(form);
    c->Parent = parent;
    c->Left = left;
    return c;
  }
  TForm* form = nullptr;
};

// The window keeps its size. It is centred horizontally and placed at one third of the free height
// vertically: on a 1024 by 768 screen that is left (1024-300)/2 = 362 and top (768-200)/3 = 189.
TEST_F(WindowHelpers, CentreOnScreenKeepsTheSize) {
  form->Show();
  centreWindowOnScreen(form->Handle);
  RECT r;
  GetWindowRect(form->Handle, &r);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 300) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 200) / 3);
}

// The line runs from (0,0) to (9,9), so (4,4) lies on it and (8,1) keeps the bitmap's initial
// white. COLORREF holds blue, green and red from high to low byte, so 0x0000FF is red.
TEST_F(WindowHelpers, LinesAndBevelsPutTheirColoursBack) {
  TBitmap b(10, 10);
  b.Canvas->Pen->Color = clBlue;
  b.Canvas->Brush->Color = clYellow;
  drawLineInColor(b.Canvas, clRed, TRect(0, 0, 9, 9));
  EXPECT_EQ(gdisim::pixel(b.Handle, 4, 4), static_cast<COLORREF>(0x0000FF));
  EXPECT_EQ(gdisim::pixel(b.Handle, 8, 1), static_cast<COLORREF>(0xFFFFFF));
  EXPECT_EQ(b.Canvas->Pen->Color, clBlue);

  struct Case {
    bool sunken;
    int x, y, colour;
  };
  // Sunken boxes put the dark shadow on the outer top-left, the shadow on the inner top-left and
  // the highlight on the bottom-right. Raised boxes mirror this, and the centre takes the face
  // colour. Each box is drawn on a fresh bitmap so the cases cannot see each other.
  for (const Case& c : {Case{true, 0, 0, COLOR_3DDKSHADOW}, Case{true, 1, 1, COLOR_BTNSHADOW},
                        Case{true, 9, 9, COLOR_BTNHIGHLIGHT}, Case{true, 5, 5, COLOR_BTNFACE},
                        Case{false, 9, 9, COLOR_3DDKSHADOW}, Case{false, 0, 0, COLOR_BTNHIGHLIGHT},
                        Case{false, 8, 8, COLOR_BTNSHADOW}, Case{false, 5, 5, COLOR_BTNFACE}}) {
    TBitmap box(10, 10);
    box.Canvas->Brush->Color = clYellow;
    drawBevelBox(box.Canvas, c.sunken, TRect(0, 0, 10, 10));
    EXPECT_EQ(gdisim::pixel(box.Handle, c.x, c.y), GetSysColor(c.colour)) << c.sunken << " " << c.x << "," << c.y;
    // The interior is filled with the face colour, but the brush must come back to yellow.
    EXPECT_EQ(box.Canvas->Brush->Color, clYellow);
  }
}

// a, b and c sit on the form in creation order, and b is no tab stop. outsider has no parent, so
// it is not in the form's list at all.
TEST_F(WindowHelpers, TabStopWalkWrapsAndSkips) {
  auto* a = child<TEdit>(form);
  auto* b = child<TEdit>(form);
  auto* c = child<TEdit>(form);
  b->TabStop = false;
  auto* outsider = new TEdit(form);
  struct Case {
    TWinControl* from;
    bool forward;
    TWinControl* expected;
  };
  // Forward from a skips b and reaches c. Walking on from either end wraps around. A start control
  // that is itself no tab stop (b) still finds its neighbours, and a control outside the parent
  // gives nullptr.
  for (const Case& k : {Case{a, true, c}, Case{c, true, a}, Case{a, false, c}, Case{b, true, c}, Case{b, false, a},
                        Case{outsider, true, nullptr}}) {
    EXPECT_EQ(nextTabStopControl(form, k.from, k.forward), k.expected);
  }
  c->TabStop = false;
  // When the start is the only tab stop left, the walk returns the start itself.
  EXPECT_EQ(nextTabStopControl(form, a, true), a);  // only itself is left
  a->TabStop = false;
  EXPECT_EQ(nextTabStopControl(form, a, true), nullptr);
  EXPECT_EQ(nextTabStopControl(nullptr, a, true), nullptr);
}

// The check box carries tag 5 and is checked, so checkedRadioTag must ignore it and look at radio
// buttons only.
TEST_F(WindowHelpers, RadioTagsButtonWidthsAndSilentClear) {
  auto* panel = child<TPanel>(form);
  panel->SetBounds(0, 0, 200, 100);
  auto* check = child<TCheckBox>(panel, 20);
  check->Tag = 5;
  check->Checked = true;
  for (int tag : {3, 5, 7}) child<TRadioButton>(panel)->Tag = tag;
  EXPECT_EQ(checkedRadioTag(panel), -1);  // a check box is no radio button
  checkRadioByTag(panel, 7);
  EXPECT_EQ(checkedRadioTag(panel), 7);
  checkRadioByTag(panel, 5);
  EXPECT_EQ(checkedRadioTag(panel), 5);
  // A tag no radio button carries leaves the current choice as it is.
  checkRadioByTag(panel, 9);
  EXPECT_EQ(checkedRadioTag(panel), 5);
  EXPECT_EQ(checkedRadioTag(nullptr), -1);

  auto* button = child<TButton>(panel, 10);
  auto* edit = child<TEdit>(panel, 5);
  const int editWidth = edit->Width;
  // Buttons and check boxes are widened to ClientWidth - 4 - Left, each keeping its own offset.
  // The edit is no button, so its width stays the same.
  stretchButtonsToParent(panel);
  EXPECT_EQ(button->Width, panel->ClientWidth - 4 - 10);
  EXPECT_EQ(check->Width, panel->ClientWidth - 4 - 20);
  EXPECT_EQ(edit->Width, editWidth);

  int changes = 0;
  edit->OnChange = [&changes](TObject*) { ++changes; };
  edit->Text = u"abc";
  ASSERT_EQ(changes, 1);
  // OnChange is detached while the text is cleared and put back afterwards, so the clear does not
  // count as a change.
  clearTextSilently(edit);
  EXPECT_EQ(edit->Text, u"");
  EXPECT_EQ(changes, 1);
  edit->Text = u"x";
  EXPECT_EQ(changes, 2);  // the handler is back
}

// The target is disabled, yet it still receives the message: the lookup goes by the cursor
// position, not by whether the control is enabled.
TEST_F(WindowHelpers, MessageGoesToTheControlUnderTheCursor) {
  auto* target = child<Receiver>(form, 10);
  target->Tag = 44;
  target->Enabled = false;
  form->Show();
  const TPoint at = target->ClientToScreen(TPoint(2, 2));
  SetCursorPos(at.X, at.Y);
  TMessage m;
  m.Msg = Receiver::kMessage;
  m.WParam = 3;
  m.LParam = 9;
  bool handled = false;
  // The return value is the control's Result (its Tag, 44), and handled is set.
  EXPECT_EQ(sendToDragTarget(m, handled), 44);
  EXPECT_TRUE(handled);
  EXPECT_EQ(target->wParam, 3u);
  EXPECT_EQ(target->lParam, 9);
  // Over no window the helper returns 0 and leaves handled false.
  SetCursorPos(-5000, -5000);
  handled = false;
  EXPECT_EQ(sendToDragTarget(m, handled), 0);
  EXPECT_FALSE(handled);
}

// Only x 5 to 9 is painted red. The copied rectangle, x 5 to 14, therefore holds red in its first
// five columns and white in the last five.
TEST_F(WindowHelpers, CanvasRectangleAsPng) {
  TempDir dir("canvaspng");
  TBitmap b(20, 10);
  b.Canvas->Brush->Color = clRed;
  b.Canvas->FillRect(TRect(5, 0, 10, 10));
  std::unique_ptr<TMemoryStream> png(canvasRectToPng(b.Canvas, TRect(5, 0, 15, 10)));
  ASSERT_NE(png, nullptr);
  // A PNG signature is 8 bytes, and bytes 1 to 3 of it spell "PNG".
  ASSERT_GT(png->Size, 8);
  const auto* bytes = static_cast<const unsigned char*>(png->GetMemory());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 1, 3), "PNG");
  png->SaveToFile(UnicodeString(dir.win("r.png")));
  TBitmap back;
  back.LoadFromFile(UnicodeString(dir.win("r.png")));
  EXPECT_EQ(back.Width, 10);
  EXPECT_EQ(back.Height, 10);
  EXPECT_EQ(gdisim::pixel(back.Handle, 0, 0), static_cast<COLORREF>(0x0000FF));
  EXPECT_EQ(gdisim::pixel(back.Handle, 6, 5), static_cast<COLORREF>(0xFFFFFF));
  // A rectangle of zero width, or a null canvas, gives nullptr instead of a stream.
  EXPECT_EQ(canvasRectToPng(b.Canvas, TRect(3, 3, 3, 8)), nullptr);
  EXPECT_EQ(canvasRectToPng(nullptr, TRect(0, 0, 2, 2)), nullptr);
}

}  // namespace
