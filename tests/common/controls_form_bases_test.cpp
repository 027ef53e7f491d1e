// TMXForm and TSizeForm: the minimum size while the frame is dragged, the sizing flag, the
// swallowed background erase, the application's insert mode and the active-control helper.
#include <StdCtrls.hpp>
#include <ExtCtrls.hpp>

#include "common/controls/insert_mode.h"
#include "controls_fixture.h"

namespace {

// A library edit as far as the insert mode goes: it remembers what it was told.
class TModeEdit : public TEdit, public MX_InsertModeTarget {
 public:
  using TEdit::TEdit;
  void setInsertMode(bool insert) override { mode = insert ? 1 : 0; }
  int mode = -1;
};

// The dialog builds its controls in its own constructor, so the insert mode can only reach them
// in the after-construction step.
class TEditDialog : public TSizeForm {
 public:
  TEditDialog() {
    SetBounds(0, 0, 300, 200);
    inner = new TPanel(this);
    inner->Parent = this;
    inner->SetBounds(10, 10, 200, 100);
    edit = new TModeEdit(this);
    edit->Parent = inner;
    edit->SetBounds(5, 5, 100, 21);
    other = new TButton(this);
    other->Parent = this;
    other->SetBounds(10, 150, 75, 25);
  }
  TPanel* inner;
  TModeEdit* edit;
  TButton* other;
};

using FormBases = ControlsTest;

TEST_F(FormBases, SizingKeepsTheMinimumClientSize) {
  // A sizeable frame is 8 pixels, its caption 23: 200 x 100 of client need 216 x 139.
  struct Case {
    WPARAM edge;
    RECT expected;
  } cases[] = {
      {WMSZ_LEFT, {-66, 100, 150, 239}},        {WMSZ_RIGHT, {100, 100, 316, 239}},
      {WMSZ_TOP, {100, 11, 316, 150}},          {WMSZ_TOPLEFT, {-66, 11, 150, 150}},
      {WMSZ_TOPRIGHT, {100, 11, 316, 150}},     {WMSZ_BOTTOM, {100, 100, 316, 239}},
      {WMSZ_BOTTOMLEFT, {-66, 100, 150, 239}},  {WMSZ_BOTTOMRIGHT, {100, 100, 316, 239}},
  };
  auto* f = Construct<TEditDialog>();
  f->minClientWidth = 200;
  f->minClientHeight = 100;
  for (const Case& c : cases) {
    RECT r{100, 100, 150, 150};
    EXPECT_TRUE(SendMessageW(f->Handle, WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
        << "edge " << c.edge;
  }
  RECT large{0, 0, 400, 300};
  SendMessageW(f->Handle, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&large));
  EXPECT_EQ(large.right, 400) << "a large enough window is left alone";
  EXPECT_EQ(large.bottom, 300);
}

TEST_F(FormBases, SizingUsesTheWindowsOwnFrameAndNeverGoesBelowIt) {
  auto* f = Construct<TEditDialog>();
  RECT tiny{0, 0, 5, 5};
  SendMessageW(f->Handle, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&tiny));
  EXPECT_EQ(tiny.right, 16) << "minimum 0 x 0: the frame alone";
  EXPECT_EQ(tiny.bottom, 39);
  f->BorderStyle = bsDialog;  // a dialog frame is 3 pixels
  f->minClientWidth = 200;
  f->minClientHeight = 100;
  RECT r{0, 0, 10, 10};
  SendMessageW(f->Handle, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.right, 206);
  EXPECT_EQ(r.bottom, 129);
}

TEST_F(FormBases, SizeMoveBracketSetsTheLibraryFlag) {
  auto* f = Construct<TEditDialog>();
  f->Show();
  EXPECT_FALSE(formSizing);
  SendMessageW(f->Handle, WM_ENTERSIZEMOVE, 0, 0);
  EXPECT_TRUE(formSizing);
  SendMessageW(f->Handle, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_FALSE(formSizing);
}

TEST_F(FormBases, SizeFormNeverErasesItsBackground) {
  TBitmap b;
  auto* sized = Construct<TEditDialog>();
  sized->Color = clBlue;
  EXPECT_NE(SendMessageW(sized->Handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(filledDC(b, 20, 20, clRed)), 0), 0);
  EXPECT_EQ(b.Canvas->Pixels[5][5], rgb(clRed));
  // A plain form of the library erases as any form does.
  auto* plain = Construct<TMXForm>(Application);
  plain->Color = clBlue;
  SendMessageW(plain->Handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(filledDC(b, 20, 20, clRed)), 0);
  EXPECT_EQ(b.Canvas->Pixels[5][5], rgb(clBlue));
}

TEST_F(FormBases, InsertModeComesFromTheApplicationAfterConstruction) {
  auto* f = Construct<TEditDialog>();
  EXPECT_EQ(f->edit->mode, 1) << "without an OnMessage handler the mode is insert";

  std::vector<TMsg> seen;
  Application->OnMessage = [&](TMsg& m, bool&) {
    seen.push_back(m);
    if (m.message == kInsertModeQuery) m.lParam = 0;
  };
  auto* g = Construct<TEditDialog>();
  EXPECT_EQ(g->edit->mode, 0) << "the handler answered overwrite";
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].hwnd, Application->Handle.get());
  EXPECT_EQ(seen[0].message, 5028u);
  EXPECT_EQ(seen[0].wParam, 0u);
  EXPECT_EQ(seen[0].lParam, 1);
  EXPECT_EQ(seen[0].time, 0u);
  EXPECT_EQ(seen[0].pt.x, 0);
  EXPECT_EQ(seen[0].pt.y, 0);
  g->setInsertMode(true);
  EXPECT_EQ(g->edit->mode, 1) << "nested containers are walked";
}

struct LookCall {
  TControl* control;
  bool flag;
  TColor color1;
};
std::vector<LookCall> g_looks;
void recordLook(TControl* control, bool flag, TFont*, TFont*, TColor color1, TColor) {
  g_looks.push_back({control, flag, color1});
}

TEST_F(FormBases, ShowingRestylesThroughTheLookHookWithTheValuesOfConstruction) {
  g_looks.clear();
  lookDefaults.color1 = clRed;
  auto* f = Construct<TEditDialog>();
  lookDefaults.color1 = clGreen;  // later changes do not reach a made form
  f->Show();  // no hook: nothing happens
  f->Hide();
  lookHook = recordLook;
  f->Show();
  lookHook = nullptr;
  lookDefaults = MX_LookValues();
  ASSERT_EQ(g_looks.size(), 1u);
  EXPECT_EQ(g_looks[0].control, f);
  EXPECT_TRUE(g_looks[0].flag);
  EXPECT_EQ(g_looks[0].color1, clRed);
}

TEST_F(FormBases, TrySetActiveControlOnlyForReachableTargets) {
  auto* f = Construct<TEditDialog>();
  f->Show();
  trySetActiveControl(f->other, f->edit);
  EXPECT_EQ(f->ActiveControl.get(), f->edit);
  trySetActiveControl(f->edit, f->other);
  EXPECT_EQ(f->ActiveControl.get(), f->other);
  f->inner->Enabled = false;
  trySetActiveControl(f->other, f->edit);
  EXPECT_EQ(f->ActiveControl.get(), f->other) << "a disabled parent keeps the target out";
  f->inner->Enabled = true;
  f->inner->Visible = false;
  trySetActiveControl(f->other, f->edit);
  EXPECT_EQ(f->ActiveControl.get(), f->other) << "so does a hidden one";
  // A target of another form: the platform refuses, the helper swallows the error.
  auto* g = Construct<TEditDialog>();
  g->Show();
  EXPECT_NO_THROW(trySetActiveControl(g->other, f->other));
  EXPECT_NE(g->ActiveControl.get(), f->other);
}

}  // namespace
