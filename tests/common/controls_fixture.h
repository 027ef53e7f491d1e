// Shared set-up of the common controls' tests: a clean control library with fixed-metric fonts,
// a shown host form, and pictures of painted controls.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Forms.hpp>
#include <Graphics.hpp>
#include <gdisim.h>
#include <vclsim.h>
#include <winsim.h>

#include "common/controls/buttons.h"
#include "common/controls/form_bases.h"

// Failing expectations show texts as texts.
inline void PrintTo(const UnicodeString& s, std::ostream* os) { *os << '"' << s.toUtf8() << '"'; }

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vclsim::reset();
    winsim::reset();
    gdisim::setFixedMetricFonts(true);
    formSizing = false;
    log.clear();
  }
  void TearDown() override {
    vclsim::reset();
    winsim::reset();
    MX_custom_button::m_draw_normal = nullptr;
    MX_custom_button::m_draw_hover = nullptr;
    MX_custom_button::m_draw_down = nullptr;
    formSizing = false;
  }

  // A shown form whose client area is w x h, white, without a frame.
  TForm* host(int w = 300, int h = 200) {
    auto* f = Construct<TForm>(Application);
    f->BorderStyle = bsNone;
    f->Color = clWhite;
    f->SetBounds(0, 0, w, h);
    f->Show();
    vclsim::processMessages();
    return f;
  }

  template <class T>
  T* place(TWinControl* parent, int l, int t, int w, int h) {
    T* c = new T(parent);
    c->Parent = parent;
    c->SetBounds(l, t, w, h);
    return c;
  }

  // Paints the control's window (a graphic control: its parent's) into `picture` and answers
  // the pixel at (x, y) of the control.
  TColor pixel(TControl* c, int x, int y) {
    paint(c);
    if (!c->IsWindowed()) {
      x += c->Left;
      y += c->Top;
    }
    return picture.Canvas->Pixels[x][y];
  }
  void paint(TControl* c) {
    auto* w = c->IsWindowed() ? static_cast<TWinControl*>(c) : c->Parent.get();
    vclsim::paintToBitmap(w, &picture);
  }
  // A bitmap DC filled with one colour, as the DC of an erase message.
  HDC filledDC(TBitmap& b, int w, int h, TColor color) {
    b.SetSize(w, h);
    b.Canvas->Brush->Color = color;
    b.Canvas->FillRect(TRect(0, 0, w, h));
    return b.Canvas->Handle;
  }

  static TColor rgb(TColor c) { return ColorToRGB(c); }

  TBitmap picture;
  std::vector<std::string> log;
};
