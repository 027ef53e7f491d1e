// Page control with tab sheets, and the tab control (tabs without pages). The tabs are drawn in
// a row at the top; a sheet fills the client area under it. Colours follow the look-and-feel's
// skin (light, blue or dark), native style draws the light look.
#pragma once
#include <vector>

#include <Controls.hpp>

#include "cxLookAndFeels.hpp"

class TcxPageControl;

class TcxTabSheet : public TCustomControl {
 public:
  explicit TcxTabSheet(TComponent* AOwner);
  ~TcxTabSheet() override;
  TcxPageControl* GetPageControl() const { return pageControl_; }
  // Moves the sheet into the page control (as its last page) or out of it.
  void SetPageControl(TcxPageControl* v);
  bool GetTabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);
  int GetPageIndex() const;
  Property<&TcxTabSheet::GetPageControl, &TcxTabSheet::SetPageControl> PageControl{this};
  Property<&TcxTabSheet::GetTabVisible, &TcxTabSheet::SetTabVisible> TabVisible{this};
  Property<&TcxTabSheet::GetPageIndex> PageIndex{this};
  // When the sheet becomes the page shown.
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  void Paint() override;
  void SetTextValue(const UnicodeString& v) override;
  friend class TcxPageControl;
  TcxPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
};

// The light, blue or dark colours of a skin name (unknown names and native style: light).
struct TcxSkinColors {
  TColor face, tab, activeTab, text, border;
};
TcxSkinColors cxSkinColors(const TcxLookAndFeel* lookAndFeel);

class TcxCustomTabControl : public TCustomControl {
 public:
  explicit TcxCustomTabControl(TComponent* AOwner);
  ~TcxCustomTabControl() override;
  TcxLookAndFeel* GetLookAndFeel() const { return lookAndFeel_; }
  bool GetHideTabs() const { return hideTabs_; }
  void SetHideTabs(bool v);
  Property<&TcxCustomTabControl::GetLookAndFeel> LookAndFeel{this};
  Property<&TcxCustomTabControl::GetHideTabs, &TcxCustomTabControl::SetHideTabs> HideTabs{this};
  TNotifyEvent OnChange;
  void AdjustClientRect(TRect& Rect) override;
  // The rectangle of each tab in the row (empty for a hidden one), in client coordinates.
  std::vector<TRect> TabRects();
  UnicodeString TabText(int i) const { return tabText(i); }
  // The tab marked as the active one, -1 for none.
  int ActiveTab() const { return activeTab(); }
  static constexpr int kTabHeight = 22;

 protected:
  virtual int tabCount() const = 0;
  virtual UnicodeString tabText(int i) const = 0;
  virtual bool tabShown(int i) const = 0;
  virtual int activeTab() const = 0;
  virtual void tabClicked(int i) = 0;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  TcxLookAndFeel* lookAndFeel_;
  bool hideTabs_ = false;
};

class TcxPageControl : public TcxCustomTabControl {
 public:
  explicit TcxPageControl(TComponent* AOwner);
  ~TcxPageControl() override;
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  TcxTabSheet* GetPage(int i) const;
  TcxTabSheet* GetActivePage() const { return active_; }
  // Shows the sheet (a sheet of this control, or null) and hides the one shown. A sheet with a
  // hidden tab is shown too (only the user cannot reach it), with no tab marked.
  void SetActivePage(TcxTabSheet* v);
  int GetActivePageIndex() const;
  void SetActivePageIndex(int v);
  Property<&TcxPageControl::GetPageCount> PageCount{this};
  IndexedProperty<&TcxPageControl::GetPage> Pages{this};
  Property<&TcxPageControl::GetActivePage, &TcxPageControl::SetActivePage> ActivePage{this};
  Property<&TcxPageControl::GetActivePageIndex, &TcxPageControl::SetActivePageIndex> ActivePageIndex{this};

 protected:
  int tabCount() const override { return GetPageCount(); }
  UnicodeString tabText(int i) const override;
  bool tabShown(int i) const override;
  int activeTab() const override { return GetActivePageIndex(); }
  void tabClicked(int i) override { SetActivePageIndex(i); }
  friend class TcxTabSheet;
  void insertPage(TcxTabSheet* p);
  void removePage(TcxTabSheet* p);
  void tabVisibilityChanged(TcxTabSheet* p);
  std::vector<TcxTabSheet*> pages_;
  TcxTabSheet* active_ = nullptr;
};

class TcxTabControl : public TcxCustomTabControl {
 public:
  explicit TcxTabControl(TComponent* AOwner);
  ~TcxTabControl() override;
  TStrings* GetTabs() const;
  int GetTabIndex() const { return tabIndex_; }
  void SetTabIndex(int v);
  Property<&TcxTabControl::GetTabs> Tabs{this};
  Property<&TcxTabControl::GetTabIndex, &TcxTabControl::SetTabIndex> TabIndex{this};

 protected:
  int tabCount() const override;
  UnicodeString tabText(int i) const override;
  bool tabShown(int) const override { return true; }
  int activeTab() const override { return tabIndex_; }
  void tabClicked(int i) override { SetTabIndex(i); }
  TStringList* tabs_;
  int tabIndex_ = -1;
};
