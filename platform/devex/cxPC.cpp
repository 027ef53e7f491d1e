/*
 * Draws a row of tabs above a framed body and sends left clicks on tabs to five hooks.
 * TcxPageControl fills these hooks from its sheets and TcxTabControl from a string list. TabRects
 * computes the tab rectangles afresh for painting, hit testing and the scripted tab chooser, so
 * all three agree. A page control and its sheets point at each other: sheets join through
 * SetPageControl and insertPage and leave through removePage, and the control shows its active
 * sheet and hides each sheet as it joins. Colours come from cxSkinColors on the control's
 * look-and-feel, and any change to the look-and-feel repaints the control.
 */
#include "cxPC.hpp"

#include <algorithm>
#include <typeindex>

#include <vclsim.h>

TcxSkinColors cxSkinColors(const TcxLookAndFeel* lf) {
  // A null look-and-feel, native style, or a skin that is not available all give an empty name,
  // and so the light colours.
  UnicodeString skin = lf ? lf->ActiveSkinName() : UnicodeString();
  std::u16string s = skin.str();
  // Names are matched by substring, with dark tested first: Office2010Black and Office2013DarkGray
  // are dark, Office2007Blue is blue, and Office2013White is light.
  if (s.find(u"Dark") != std::u16string::npos || s.find(u"Black") != std::u16string::npos)
    return {static_cast<TColor>(0x444444), static_cast<TColor>(0x555555), static_cast<TColor>(0x6A6A6A),
            static_cast<TColor>(0xF0F0F0), static_cast<TColor>(0x2B2B2B)};
  if (s.find(u"Blue") != std::u16string::npos)
    return {static_cast<TColor>(0xF2E4D5), static_cast<TColor>(0xE9D6C0), static_cast<TColor>(0xFFFFFF),
            static_cast<TColor>(0x8B4215), static_cast<TColor>(0xDAB99E)};
  return {clBtnFace, static_cast<TColor>(0xEEEEEE), clWindow, clWindowText, clBtnShadow};
}

// --- TcxCustomTabControl ---------------------------------------------------------------------
TcxCustomTabControl::TcxCustomTabControl(TComponent* AOwner)
    : TCustomControl(AOwner), lookAndFeel_(new TcxLookAndFeel(this)) {
  ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque};
  // A look-and-feel change only repaints, because tab sizes depend on the font alone.
  lookAndFeel_->OnChanged = [this](TObject*) { Invalidate(); };
  SetBounds(0, 0, 289, 193);
  TabStop = true;
}

TcxCustomTabControl::~TcxCustomTabControl() { delete lookAndFeel_; }

void TcxCustomTabControl::SetHideTabs(bool v) {
  if (hideTabs_ == v) return;
  hideTabs_ = v;
  // Realign comes before Invalidate, so children move into the client area that AdjustClientRect
  // now gives, with the tab row added or removed.
  Realign();
  Invalidate();
}

void TcxCustomTabControl::AdjustClientRect(TRect& r) {
  TCustomControl::AdjustClientRect(r);
  // For example, a 289x193 client with tabs becomes 1,22 to 288,192. The clamps below keep the
  // rect from inverting on a control smaller than the tab row and border.
  if (!hideTabs_) r.Top += kTabHeight;
  r.Left += 1;
  r.Right -= 1;
  r.Bottom -= 1;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  if (r.Right < r.Left) r.Right = r.Left;
}

std::vector<TRect> TcxCustomTabControl::TabRects() {
  std::vector<TRect> rects;
  // A 1x1 bitmap supplies a canvas carrying the control's font, so tabs can be measured outside
  // Paint, as MouseDown and chooseTab do.
  TBitmap measure(1, 1);
  measure.Canvas->Font->Assign(Font);
  int x = 2;
  for (int i = 0; i < tabCount(); ++i) {
    if (hideTabs_ || !tabShown(i)) {
      // A hidden tab keeps an empty rect so that positions still match tab indices; callers skip
      // any rect of width 0.
      rects.emplace_back(0, 0, 0, 0);
      continue;
    }
    // Each tab is its text width plus 16, at least 40 wide, with a 1-pixel gap between tabs. Text
    // widths 30 and 10 give tabs spanning 2..48 and 49..89.
    int w = std::max(40, measure.Canvas->TextWidth(tabText(i)) + 16);
    rects.emplace_back(x, 2, x + w, kTabHeight);
    x += w + 1;
  }
  return rects;
}

void TcxCustomTabControl::Paint() {
  TcxSkinColors c = cxSkinColors(lookAndFeel_);
  TCanvas* cv = Canvas;
  TRect all = ClientRect;
  cv->Brush->Style = bsSolid;
  cv->Brush->Color = c.face;
  cv->FillRect(all);
  // The body frame starts under the tab row, or at the top when tabs are hidden.
  TRect body(all.Left, hideTabs_ ? all.Top : all.Top + kTabHeight, all.Right, all.Bottom);
  cv->Brush->Color = c.border;
  cv->FrameRect(body);
  cv->Font = Font;
  cv->Font->Color = c.text;
  auto rects = TabRects();
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    const TRect& r = rects[static_cast<std::size_t>(i)];
    if (r.Width() <= 0) continue;
    bool on = i == activeTab();
    // The active tab rises 2 pixels and fills one row further down, over the body's top border,
    // while its frame stops one row short, so the tab opens into the body.
    TRect face(r.Left, on ? r.Top - 2 : r.Top, r.Right, r.Bottom + (on ? 1 : 0));
    cv->Brush->Color = on ? c.activeTab : c.tab;
    cv->FillRect(face);
    cv->Brush->Color = c.border;
    cv->FrameRect(TRect(face.Left, face.Top, face.Right, on ? face.Bottom - 1 : face.Bottom));
    cv->Brush->Style = bsClear;
    UnicodeString t = tabText(i);
    // The text sits 8 pixels in and is centred vertically using the height of a sample string.
    cv->TextOut(r.Left + 8, face.Top + (face.Height() - cv->TextHeight(u"Wy")) / 2, t);
    cv->Brush->Style = bsSolid;
  }
}

void TcxCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The base handling runs for every button. Only a left click inside a tab of nonzero width
  // reaches tabClicked, and the first hit wins.
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  auto rects = TabRects();
  for (int i = 0; i < static_cast<int>(rects.size()); ++i)
    if (rects[static_cast<std::size_t>(i)].Width() > 0 && rects[static_cast<std::size_t>(i)].Contains(TPoint(X, Y))) {
      tabClicked(i);
      return;
    }
}

// --- TcxTabSheet -----------------------------------------------------------------------------
TcxTabSheet::TcxTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csAcceptsControls, csClickEvents};
  Align = alClient;
  // A sheet starts hidden; only becoming the active page shows it.
  visible_ = false;
  color_ = clBtnFace;
}

TcxTabSheet::~TcxTabSheet() {
  // Leaving the page control lets it choose another active page and drop its pointer to this
  // sheet.
  if (pageControl_) pageControl_->removePage(this);
}

void TcxTabSheet::SetPageControl(TcxPageControl* v) {
  if (pageControl_ == v) return;
  if (pageControl_) pageControl_->removePage(this);
  // pageControl_ has to be set before insertPage, because SetActivePage ignores a sheet whose
  // pageControl_ is not that control.
  pageControl_ = v;
  if (v) {
    // The parent is set first, so the sheet is already a child of the control when insertPage may
    // show it.
    SetParent(v);
    v->insertPage(this);
  } else {
    SetParent(nullptr);
  }
}

void TcxTabSheet::SetTabVisible(bool v) {
  if (tabVisible_ == v) return;
  tabVisible_ = v;
  if (pageControl_) pageControl_->tabVisibilityChanged(this);
}

int TcxTabSheet::GetPageIndex() const {
  if (!pageControl_) return -1;
  auto& p = pageControl_->pages_;
  // The index is the sheet's position in pages_, so it shifts when an earlier sheet is removed.
  auto it = std::find(p.begin(), p.end(), this);
  return it == p.end() ? -1 : static_cast<int>(it - p.begin());
}

void TcxTabSheet::SetTextValue(const UnicodeString& v) {
  TCustomControl::SetTextValue(v);
  // The caption is drawn on the page control's tab, so the page control repaints.
  if (pageControl_) pageControl_->Invalidate();
}

void TcxTabSheet::Paint() {
  TCanvas* cv = Canvas;
  cv->Brush->Style = bsSolid;
  // Inside a page control the sheet takes the skin's active-tab colour, so it joins its tab; on
  // its own it uses its own Color.
  cv->Brush->Color = pageControl_ ? cxSkinColors(pageControl_->LookAndFeel).activeTab : Color.get();
  cv->FillRect(ClientRect);
}

// --- TcxPageControl --------------------------------------------------------------------------
TcxPageControl::TcxPageControl(TComponent* AOwner) : TcxCustomTabControl(AOwner) {}

TcxPageControl::~TcxPageControl() {
  // Sheets are told they have no control, so their later destructor or SetPageControl does not
  // call back into this one. The sheets themselves are not deleted here.
  for (TcxTabSheet* p : pages_) p->pageControl_ = nullptr;
  pages_.clear();
  active_ = nullptr;
}

TcxTabSheet* TcxPageControl::GetPage(int i) const {
  // An out-of-range index throws EListError, for example Pages[3] when there are three sheets.
  if (i < 0 || i >= GetPageCount()) throw EListError(u"List index out of bounds (" + IntToStr(i) + u")");
  return pages_[static_cast<std::size_t>(i)];
}

int TcxPageControl::GetActivePageIndex() const { return active_ ? active_->GetPageIndex() : -1; }

// Unlike Pages, an out-of-range index does not throw; it hides the active sheet and leaves no
// sheet active.
void TcxPageControl::SetActivePageIndex(int v) { SetActivePage(v >= 0 && v < GetPageCount() ? GetPage(v) : nullptr); }

// A sheet whose tab is hidden can still be shown from code; then no tab is marked.
void TcxPageControl::SetActivePage(TcxTabSheet* v) {
  // A sheet of another control, or of no control, is ignored without error.
  if (v && v->pageControl_ != this) return;
  if (active_ == v) return;
  TcxTabSheet* old = active_;
  // active_ changes before any handler runs, so OnHide, OnShow and OnChange already see the new
  // page. The old sheet is hidden before the new one is shown.
  active_ = v;
  if (old) {
    old->Visible = false;
    if (old->OnHide) old->OnHide(old);
  }
  if (v) {
    v->Visible = true;
    // BringToFront puts the sheet above the sibling sheets that share the client area.
    v->BringToFront();
    if (v->OnShow) v->OnShow(v);
  }
  Invalidate();
  if (OnChange) OnChange(this);
}

UnicodeString TcxPageControl::tabText(int i) const { return pages_[static_cast<std::size_t>(i)]->Caption; }
bool TcxPageControl::tabShown(int i) const { return pages_[static_cast<std::size_t>(i)]->tabVisible_; }

void TcxPageControl::insertPage(TcxTabSheet* p) {
  pages_.push_back(p);
  p->Visible = false;
  // The first sheet added with a visible tab becomes active; sheets added later stay hidden.
  if (!active_ && p->tabVisible_) SetActivePage(p);
  Invalidate();
}

void TcxPageControl::removePage(TcxTabSheet* p) {
  auto it = std::find(pages_.begin(), pages_.end(), p);
  if (it == pages_.end()) return;
  int index = static_cast<int>(it - pages_.begin());
  pages_.erase(it);
  // active_ is cleared before a new page is chosen, so the removed sheet gets no OnHide and keeps
  // its Visible state. The search starts at the removed index and walks back. With A, B, C and B
  // active, removing B tries C, then A. If no remaining sheet has a visible tab, no sheet is
  // active.
  if (active_ == p) {
    active_ = nullptr;
    for (int i = std::min(index, GetPageCount() - 1); i >= 0 && !active_; --i)
      if (pages_[static_cast<std::size_t>(i)]->tabVisible_) SetActivePage(pages_[static_cast<std::size_t>(i)]);
  }
  Invalidate();
}

void TcxPageControl::tabVisibilityChanged(TcxTabSheet* p) {
  // Hiding the active sheet's tab moves activation to the first other sheet with a visible tab, or
  // to none. Showing a tab while no sheet is active makes that sheet active.
  if (p == active_ && !p->tabVisible_) {
    TcxTabSheet* next = nullptr;
    for (TcxTabSheet* q : pages_)
      if (q != p && q->tabVisible_) {
        next = q;
        break;
      }
    SetActivePage(next);
  } else if (!active_ && p->tabVisible_) {
    SetActivePage(p);
  }
  Invalidate();
}

// --- TcxTabControl ---------------------------------------------------------------------------
TcxTabControl::TcxTabControl(TComponent* AOwner) : TcxCustomTabControl(AOwner), tabs_(new TStringList) {
  tabs_->OnChange = [this](TObject*) {
    // The index is kept in range after any list change, without raising OnChange. For example, 3
    // tabs at index 2 cut down to 1 tab give index 0, an empty list gives -1, and a first added
    // tab is selected.
    if (tabIndex_ >= tabs_->Count) tabIndex_ = tabs_->Count - 1;
    if (tabIndex_ < 0 && tabs_->Count > 0) tabIndex_ = 0;
    Invalidate();
  };
}

TcxTabControl::~TcxTabControl() { delete tabs_; }

TStrings* TcxTabControl::GetTabs() const { return tabs_; }

int TcxTabControl::tabCount() const { return tabs_->Count; }
UnicodeString TcxTabControl::tabText(int i) const { return tabs_->Get(i); }

void TcxTabControl::SetTabIndex(int v) {
  // -1 clears the selection. Other out-of-range values and the current index are ignored, so
  // OnChange fires only on a real change.
  if (v < -1 || v >= tabs_->Count || v == tabIndex_) return;
  tabIndex_ = v;
  Invalidate();
  if (OnChange) OnChange(this);
}

// A user picks a tab by clicking it: scenarios and tests choose tabs by their text.
namespace {
bool chooseTab(TControl* control, const UnicodeString& item, std::string& error) {
  // The static_cast holds only because chooseTab is registered solely for the two tab control
  // classes below.
  auto* tc = static_cast<TcxCustomTabControl*>(control);
  auto rects = tc->TabRects();
  std::string names;
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    UnicodeString t = tc->TabText(i);
    // Every tab's text is collected for the not-found message, for example: no tab "X" (tabs: "A",
    // "B").
    names += (names.empty() ? "\"" : ", \"") + t.toUtf8() + "\"";
    if (t != item) continue;
    const TRect& r = rects[static_cast<std::size_t>(i)];
    if (r.Width() <= 0) {
      error = "the tab \"" + item.toUtf8() + "\" is hidden";
      return false;
    }
    // The choice is made by a simulated click at the tab's centre rather than by setting the
    // index, so it passes through MouseDown and tabClicked.
    vclsim::click(tc, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    // If the tab is not active after the click, the error names whichever tab is active, or no
    // tab.
    if (tc->ActiveTab() != i) {
      const int now = tc->ActiveTab();
      error = "the tab \"" + item.toUtf8() + "\" was not taken (" +
              (now < 0 ? std::string("no tab") : "the tab \"" + tc->TabText(now).toUtf8() + "\"") + " is active)";
      return false;
    }
    return true;
  }
  error = "no tab \"" + item.toUtf8() + "\" (tabs: " + (names.empty() ? std::string("none") : names) + ")";
  return false;
}
// Registered while this library is loaded: it goes with the plug-in that loaded it, and the
// control library must not keep a closure into its unmapped code.
struct TabChoosers {
  // A single static instance registers the chooser when the library loads, and its destructor
  // clears both entries when it unloads.
  TabChoosers() {
    vclsim::setItemChooser(std::type_index(typeid(TcxPageControl)), &chooseTab);
    vclsim::setItemChooser(std::type_index(typeid(TcxTabControl)), &chooseTab);
  }
  ~TabChoosers() {
    vclsim::setItemChooser(std::type_index(typeid(TcxPageControl)), nullptr);
    vclsim::setItemChooser(std::type_index(typeid(TcxTabControl)), nullptr);
  }
} kTabChoosers;
}  // namespace
