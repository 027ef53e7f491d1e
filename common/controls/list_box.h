// MX_list_box: a list box that can be virtual (the owner supplies each item's text and colour
// through OnGetData), keeps column widths for owners that draw several columns, reports when its
// first visible item changes, and follows the focus with its colours.
#pragma once
#include <StdCtrls.hpp>

#include "common/controls/select_next.h"

typedef std::function<void(TWinControl* Sender, int Index, int Col, AnsiString& Data, TColor& color)> TGetDataEvent;
typedef std::function<void(TObject* Sender, int OldIndex, int NewIndex)> TTopIndexChanged;

class MX_list_box : public TListBox {
 public:
  explicit MX_list_box(TComponent* AOwner);
  void set_color(int index, TColor color);
  template <int I>
  TColor getColorAt() const { return colors_[I]; }
  template <int I>
  void setColorAt(TColor c) { set_color(I, c); }
  Property<&MX_list_box::getColorAt<0>, &MX_list_box::setColorAt<0>> ColorNormFrgr{this};
  Property<&MX_list_box::getColorAt<1>, &MX_list_box::setColorAt<1>> ColorNormBkgr{this};
  Property<&MX_list_box::getColorAt<2>, &MX_list_box::setColorAt<2>> ColorActvFrgr{this};
  Property<&MX_list_box::getColorAt<3>, &MX_list_box::setColorAt<3>> ColorActvBkgr{this};
  // In virtual mode the stored count, else the items'.
  int GetCount() const { return virtual_ ? count_ : Items->Count; }
  void SetCount(int v);
  bool GetVirtual() const { return virtual_; }
  void SetVirtual(bool v);
  Property<&MX_list_box::GetCount, &MX_list_box::SetCount> Count{this};
  Property<&MX_list_box::GetVirtual, &MX_list_box::SetVirtual> Virtual{this};
  TGetDataEvent OnGetData;
  TTopIndexChanged OnTopIndexChanged;

  void set_col_count(int n);
  int get_col_count() const { return colCount_; }
  void set_col_widths(int column, int width);
  int get_col_widths(int column) const;
  // The text of an item's column (8-bit), valid until the next request; the owner may set the
  // colour.
  const AnsiString& GetString(int index, int column, TColor& colour);
  void Update() override;
  void WndProc(TMessage& Message) override;

  // The top index that any list box saw last, and the guard while OnTopIndexChanged runs.
  static int lastTopIndex;
  static bool trackingGuard;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DoEnter() override;
  void DoExit() override;
  void KeyPress(char16_t& Key) override;
  void trackTopIndex();
  TColor colors_[4] = {clWindowText, clWindow, clWindowText, clWindow};
  bool virtual_ = false;
  std::vector<int> colWidths_{50};
  int colCount_ = 1;
  AnsiString buffer_;
};
