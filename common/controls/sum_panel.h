// MX_sum_panel: a small caption panel for a total beside a grid: its caption over the selection
// gradient of its own colour set, as wide as the caption needs, marked-up text allowed, and
// painting that can be held back while the owner changes it.
#pragma once
#include <memory>

#include <ExtCtrls.hpp>

#include "common/base/cmpt_common.h"

class MX_sum_panel : public TCustomPanel {
 public:
  explicit MX_sum_panel(TComponent* AOwner);
  ~MX_sum_panel() override;
  UnicodeString GetCaption() const { return caption_; }
  void set_caption(UnicodeString text);
  MX_Colors* GetColors() const { return colors_.get(); }
  void set_colors(MX_Colors* colors) { colors_->Assign(colors); }
  TFont* GetFont() const { return font_.get(); }
  void set_font(TFont* font);
  bool GetHilightBackground() const { return hilightBackground_; }
  void SetHilightBackground(bool v) { hilightBackground_ = v; }
  int GetMinWidth() const { return minWidth_; }
  void SetMinWidth(int v) { minWidth_ = v; }
  int GetUpdateCount() const { return updateCount_; }
  Property<&MX_sum_panel::GetCaption, &MX_sum_panel::set_caption> Caption{this};
  Property<&MX_sum_panel::GetColors, &MX_sum_panel::set_colors> Colors{this};
  Property<&MX_sum_panel::GetFont, &MX_sum_panel::set_font> Font{this};
  Property<&MX_sum_panel::GetHilightBackground, &MX_sum_panel::SetHilightBackground> HilightBackground{this};
  Property<&MX_sum_panel::GetMinWidth, &MX_sum_panel::SetMinWidth> MinWidth{this};
  Property<&MX_sum_panel::GetUpdateCount> UpdateCount{this};

  void update_width();
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  // The height the caption needs in the client area less the border, plus the bevels.
  int GetPanelTextSize();
  void WndProc(TMessage& Message) override;

 protected:
  void Paint() override;
  UINT textFormat() const;
  int minWidth_ = 0;
  bool hilightBackground_ = true;
  std::unique_ptr<MX_Colors> colors_;
  int updateCount_ = 0;
  UnicodeString caption_;
  std::unique_ptr<TFont> font_;
};
