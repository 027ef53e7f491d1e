// A tool bar painted as a user sees it: the custom buttons' skin draws on the bar's own ground,
// which has to be the theme's face colour, or arrows vanish and separators turn into dashes.
#pragma once
#include <Graphics.hpp>
#include <gtest/gtest.h>
#include <StdCtrls.hpp>
#include <vclsim.h>

#include <cstdio>
#include <string>

#include "common/controls/buttons.h"
#include "shell/theme.h"

// Every pixel of the middle row of the bar's buttons that no visible control covers, and the
// ends of each separator, show `ground`; each drop-down arrow stands out from what it is drawn on
// (3:1, the least a graphic needs).
inline void expectToolBarOnGround(TWinControl* bar, TColor ground, const char* what) {
  SCOPED_TRACE(what);
  TBitmap picture;
  vclsim::paintToBitmap(bar, &picture);
  auto px = [&](int x, int y) { return static_cast<TColor>(picture.Canvas->Pixels[x][y]) & 0xFFFFFF; };
  auto hex = [](TColor c) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", static_cast<unsigned>(c) & 0xFFFFFFu);
    return std::string(b);
  };
  int row = bar->Height / 2;
  for (int i = 0; i < bar->ControlCount; ++i)
    if (auto* b = dynamic_cast<MX_custom_button*>(bar->GetControl(i)); b && b->Visible) {
      row = b->Top + b->Height / 2;
      break;
    }
  int free = 0;
  for (int x = 2; x < bar->Width - 2; ++x) {
    bool covered = false;
    for (int i = 0; i < bar->ControlCount && !covered; ++i) {
      TControl* c = bar->GetControl(i);
      covered = c->Visible && x >= c->Left && x < c->Left + c->Width && row >= c->Top && row < c->Top + c->Height;
    }
    if (covered) continue;
    ++free;
    if (px(x, row) != ground) {
      ADD_FAILURE() << "the bar's ground at " << x << "," << row << " is " << hex(px(x, row)) << ", not " << hex(ground);
      break;
    }
  }
  EXPECT_GT(free, 0) << "some ground shows between the controls";
  for (int i = 0; i < bar->ControlCount; ++i) {
    // A radio button's ground, beyond its text, is the bar's.
    if (auto* r = dynamic_cast<TRadioButton*>(bar->GetControl(i)); r && r->Visible) {
      EXPECT_EQ(hex(px(r->Left + r->Width - 1, r->Top + 1)), hex(ground)) << r->Name.get().toUtf8();
    }
    auto* b = dynamic_cast<MX_custom_button*>(bar->GetControl(i));
    if (!b || !b->Visible) continue;
    const std::string name = b->Name.get().toUtf8();
    if (b->Separator) {
      EXPECT_EQ(hex(px(b->Left, b->Top + b->Height / 2)), hex(ground)) << name << ": beside the separator's lines";
      EXPECT_EQ(hex(px(b->Left + b->Width - 1, b->Top + b->Height / 2)), hex(ground)) << name;
    } else if (b->MenuItem.get()) {
      // The arrow's top row is its widest: 5 pixels centred in the drop part.
      const int w = b->DropDownWidth;
      const int right = b->Width;
      const int left = (right - w - 1 + right - 4) / 2;
      const int top = (b->Height - 3) / 2;
      const TColor arrow = px(b->Left + left + 2, b->Top + top);
      const TColor beside = px(b->Left + left - 2, b->Top + top);  // what the arrow is drawn on
      EXPECT_GE(vcl_mx::contrastRatio(arrow, beside), 3.0)
          << name << ": the arrow " << hex(arrow) << " on " << hex(beside);
    }
  }
}
