// A small sizeable dialog of the library's controls, written as a PNG a person can open: a
// caption panel, a dotted splitter and a row of custom buttons with a theme-like painter.
#include <filesystem>

#include "common/base/cmpt_common.h"
#include "common/controls/panels.h"
#include "controls_fixture.h"

namespace {

class TSampleDialog : public TSizeForm {
 public:
  TSampleDialog() {
    Caption = u"Carbonet";
    SetBounds(40, 40, 360, 240);
    header = new MX_CaptionPanel(this);
    header->Parent = this;
    header->Align = alTop;
    header->Height = 90;
    header->Caption = u"Elements";
    header->Color = clWindow;
    header->QuickRepaint = false;
    auto* note = new MX_Panel(header);
    note->Parent = header;
    note->Align = alClient;
    note->BevelOuter = bvNone;
    note->Color = clWindow;
    note->Caption = u"12 elements selected";
    splitter = new MX_splitter(this);
    splitter->Parent = this;
    splitter->Align = alTop;
    splitter->Height = 8;
    splitter->Top = 100;
    splitter->Beveled = true;
    splitter->BevelType = bvtDots;
    bar = new MX_Panel(this);
    bar->Parent = this;
    bar->Align = alClient;
    bar->BevelOuter = bvNone;
    bar->ColorGradientHi = 0xF4E8DC;
    bar->ColorGradientLo = 0xC8A888;
    int x = 8;
    for (const char16_t* caption : {u"Import", u"Measure", u"Report"}) {
      auto* b = new MX_custom_button(this);
      b->Parent = bar;
      b->SetBounds(x, 8, 60, 26);
      b->AutoSize = true;
      b->Caption = caption;
      x = b->BoundsRect.get().Right + 4;
      buttons.push_back(b);
    }
  }
  MX_CaptionPanel* header;
  MX_splitter* splitter;
  MX_Panel* bar;
  std::vector<MX_custom_button*> buttons;
};

// A raised face with a light gradient, as a theme would draw it.
void raisedFace(MX_custom_button* b, TCanvas* c) {
  RECT r{0, 0, b->Width, b->Height};
  gradientFill(c->Handle, r, clWhite, 0xE0D0C0);
  TRect frame(0, 0, b->Width, b->Height);
  Frame3D(c, frame, clBtnHighlight, clBtnShadow, 1);
}

// Whether every channel of c lies between those of a and b.
bool between(TColor c, TColor a, TColor b) {
  for (int shift : {0, 8, 16}) {
    int v = (c >> shift) & 0xFF, x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    if (v < std::min(x, y) || v > std::max(x, y)) return false;
  }
  return true;
}

using Picture = ControlsTest;

TEST_F(Picture, SizeFormWithCaptionPanelSplitterAndButtons) {
  gdisim::setFixedMetricFonts(false);  // real letters for the person looking
  MX_custom_button::m_draw_normal = raisedFace;
  MX_custom_button::m_draw_hover = raisedFace;
  MX_custom_button::m_draw_down = raisedFace;
  auto* f = Construct<TSampleDialog>();
  f->Show();
  vclsim::processMessages();

  std::filesystem::create_directories(CARBONET_PICTURES);
  std::string path = std::string(CARBONET_PICTURES) + "/size_form.png";
  std::filesystem::remove(path);
  ASSERT_TRUE(vclsim::writePng(f, path));

  TBitmap back;
  back.LoadFromFile(winsim::toWindowsPath(path));
  EXPECT_EQ(back.Width.get(), 360);
  EXPECT_EQ(back.Height.get(), 240);
  // Spot checks on the picture, in client coordinates shifted by the frame.
  TPoint o = f->ClientOrigin;
  int fx = o.X - f->Left, fy = o.Y - f->Top;
  auto at = [&](TControl* c, int x, int y) {
    TPoint p = f->ScreenToClient(c->ClientToScreen(TPoint(x, y)));
    return back.Canvas->Pixels[fx + p.X][fy + p.Y];
  };
  TPoint dot((f->splitter->Width - 2) / 2 - 10, (f->splitter->Height - 2) / 2);
  EXPECT_EQ(at(f->splitter, dot.X, dot.Y), rgb(clBtnShadow)) << "first dot of the splitter";
  MX_Colors* colors = f->header->Colors;
  EXPECT_TRUE(between(at(f->header, 100, 3), colors->SelGradientHi, colors->SelGradientLo)) << "caption bar";
  EXPECT_TRUE(between(at(f->buttons[0], 2, 4), clWhite, 0xE0D0C0)) << "button face from the painter";
  EXPECT_LT(f->buttons[0]->BoundsRect.get().Right, f->buttons[1]->Left.get()) << "buttons in a row";
}

}  // namespace
