// The library's panels and splitter: MX_Panel (own bevel colours, gradient face, transparent
// mode), MX_CaptionPanel (a caption bar that collapses and expands the panel) and MX_splitter
// (lowered or raised double line, stripes or dots).
#pragma once
#include <memory>

#include <ExtCtrls.hpp>
#include <ImgList.hpp>

#include "common/base/cmpt_common.h"

// A TPanel with its own Paint: bevel colours, an optional gradient face and a Transparent mode
// that shows what lies beneath.
class MX_Panel : public TPanel {
 public:
  explicit MX_Panel(TComponent* AOwner);
  TColor GetColorBorderLo() const { return borderColors_[0]; }
  TColor GetColorBorderHi() const { return borderColors_[1]; }
  // Index 0: ColorBorderLo, 1: ColorBorderHi.
  void set_colors(int index, TColor color);
  void SetColorBorderLo(TColor c) { set_colors(0, c); }
  void SetColorBorderHi(TColor c) { set_colors(1, c); }
  TColor GetColorGradientLo() const { return gradientColors_[0]; }
  TColor GetColorGradientHi() const { return gradientColors_[1]; }
  // Index 0: ColorGradientLo, 1: ColorGradientHi.
  void set_gradient(int index, TColor color);
  void SetColorGradientLo(TColor c) { set_gradient(0, c); }
  void SetColorGradientHi(TColor c) { set_gradient(1, c); }
  bool GetTransparent() const { return transparent_; }
  // Has effect only while both bevels are bvNone.
  void SetTransparent(bool v) { transparent_ = v; Invalidate(); }
  Property<&MX_Panel::GetColorBorderLo, &MX_Panel::SetColorBorderLo> ColorBorderLo{this};
  Property<&MX_Panel::GetColorBorderHi, &MX_Panel::SetColorBorderHi> ColorBorderHi{this};
  Property<&MX_Panel::GetColorGradientLo, &MX_Panel::SetColorGradientLo> ColorGradientLo{this};
  Property<&MX_Panel::GetColorGradientHi, &MX_Panel::SetColorGradientHi> ColorGradientHi{this};
  Property<&MX_Panel::GetTransparent, &MX_Panel::SetTransparent> Transparent{this};
  void WndProc(TMessage& Message) override;

 protected:
  void Paint() override;
  void paintParent();
  TColor borderColors_[2] = {clBtnShadow, clBtnHighlight};
  // Zero in both entries selects the solid face, and the published defaults are also zero.
  TColor gradientColors_[2] = {0, 0};
  bool transparent_ = false;
};

// Shared by the caption panel and the multi-line edit: a handler that sets Allow to false cancels
// the expand, collapse or exit.
typedef std::function<void(TObject* Sender, bool& Allow)> TExpandEvent;

// A panel with a clickable caption bar. Children are laid out below the bar, and collapsing leaves
// only the bar showing.
class MX_CaptionPanel : public TPanel {
 public:
  explicit MX_CaptionPanel(TComponent* AOwner);
  ~MX_CaptionPanel() override;
  int GetCaptionHeight() const { return captionHeight_; }
  void SetCaptionHeight(int v);
  TColor GetCaptionColor() const { return captionColor_; }
  void SetCaptionColor(TColor v) { if (captionColor_ != v) { captionColor_ = v; Invalidate(); } }
  TFont* GetCaptionFont() const { return captionFont_.get(); }
  void SetCaptionFont(TFont* v) { captionFont_->Assign(v); Invalidate(); }
  bool GetExpanded() const { return expanded_; }
  void SetExpanded(bool v);
  TImageList* GetImages() const { return images_; }
  void SetImages(TImageList* v);
  int GetCollapsedImage() const { return stateImages_[0]; }
  void SetCollapsedImage(int v) { stateImages_[0] = v; Invalidate(); }
  int GetExpandedImage() const { return stateImages_[1]; }
  void SetExpandedImage(int v) { stateImages_[1] = v; Invalidate(); }
  bool GetQuickRepaint() const { return quickRepaint_; }
  void SetQuickRepaint(bool v) { quickRepaint_ = v; }
  MX_Colors* GetColors() const { return colors_.get(); }
  // Assign copies the colours into the owned set, whose change event repaints the panel.
  void SetColors(MX_Colors* v) { colors_->Assign(v); }
  Property<&MX_CaptionPanel::GetCaptionHeight, &MX_CaptionPanel::SetCaptionHeight> CaptionHeight{this};
  Property<&MX_CaptionPanel::GetCaptionColor, &MX_CaptionPanel::SetCaptionColor> CaptionColor{this};
  Property<&MX_CaptionPanel::GetCaptionFont, &MX_CaptionPanel::SetCaptionFont> CaptionFont{this};
  Property<&MX_CaptionPanel::GetExpanded, &MX_CaptionPanel::SetExpanded> Expanded{this};
  Property<&MX_CaptionPanel::GetImages, &MX_CaptionPanel::SetImages> Images{this};
  Property<&MX_CaptionPanel::GetCollapsedImage, &MX_CaptionPanel::SetCollapsedImage> CollapsedImage{this};
  Property<&MX_CaptionPanel::GetExpandedImage, &MX_CaptionPanel::SetExpandedImage> ExpandedImage{this};
  Property<&MX_CaptionPanel::GetQuickRepaint, &MX_CaptionPanel::SetQuickRepaint> QuickRepaint{this};
  Property<&MX_CaptionPanel::GetColors, &MX_CaptionPanel::SetColors> Colors{this};
  // Called only for real changes outside design and loading. Setting Allow to false keeps the
  // current state.
  TExpandEvent OnExpand;
  TExpandEvent OnCollapse;
  // Height and AutoSize saved at load and on each collapse, and put back when the panel expands.
  int expandedHeight = 0;
  bool expandedAutoSize = false;

  void AdjustClientRect(TRect& Rect) override;
  void Loaded() override;
  void Click() override;
  void WndProc(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void Paint() override;
  void paintCaptionBitmap();
  // Also sets the collapsed height (plus 1) and the top of the client rect.
  int captionHeight_ = 22;
  TColor captionColor_ = clActiveCaption;
  std::unique_ptr<TFont> captionFont_;
  bool expanded_ = true;
  TImageList* images_ = nullptr;
  // Index 0 is drawn collapsed, index 1 expanded. -1 is the default for both.
  int stateImages_[2] = {-1, -1};
  // True by default, so Paint leaves the body area below the caption unfilled.
  bool quickRepaint_ = true;
  std::unique_ptr<MX_Colors> colors_;
  // Redrawn on each Paint, then copied to the panel at (1, 1).
  std::unique_ptr<TBitmap> caption_;
};

// Value order must match the names registered in panels.cpp.
enum TBevelType { bvtLowered, bvtRaised, bvtStripes, bvtDots };

// A TSplitter painted as a lowered or raised double line, diagonal stripes, or a row of dots. Each
// setter rebuilds and repaints only when the value changes.
class MX_splitter : public TSplitter {
 public:
  explicit MX_splitter(TComponent* AOwner);
  TColor GetColorBorderLo() const { return lo_; }
  void SetColorBorderLo(TColor v) { if (lo_ != v) { lo_ = v; update(); } }
  TColor GetColorBorderHi() const { return hi_; }
  void SetColorBorderHi(TColor v) { if (hi_ != v) { hi_ = v; update(); } }
  TBevelType GetBevelType() const { return bevelType_; }
  void SetBevelType(TBevelType v) { if (bevelType_ != v) { bevelType_ = v; update(); } }
  int GetDotCount() const { return dotCount_; }
  // Dots are laid out around the centre, so the count sets the length of the row.
  void SetDotCount(int v) { if (dotCount_ != v) { dotCount_ = v; update(); } }
  Property<&MX_splitter::GetColorBorderLo, &MX_splitter::SetColorBorderLo> ColorBorderLo{this};
  Property<&MX_splitter::GetColorBorderHi, &MX_splitter::SetColorBorderHi> ColorBorderHi{this};
  Property<&MX_splitter::GetBevelType, &MX_splitter::SetBevelType> BevelType{this};
  Property<&MX_splitter::GetDotCount, &MX_splitter::SetDotCount> DotCount{this};
  TBitmap* pattern() const { return pattern_.get(); }
  void Loaded() override;

 protected:
  void Paint() override;
  void update();
  void paintBevel(bool lowered);
  void paintDots();
  TColor lo_ = clBtnShadow;
  TColor hi_ = clBtnHighlight;
  TBevelType bevelType_ = bvtLowered;
  int dotCount_ = 5;
  // A 4x4 tile used as the brush for the stripes style, filled by update.
  std::unique_ptr<TBitmap> pattern_;
};
