// Extra controls: panels, splitters, images, paint boxes and timers.
#pragma once
#include <Controls.hpp>

enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
typedef TBevelCut TPanelBevel;

// Draws a frame of Width lines inside Rect (top and left in TopColor, bottom and right in
// BottomColor) and shrinks Rect by it.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* AOwner);
  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment v) { alignment_ = v; Invalidate(); }
  TPanelBevel GetBevelInner() const { return bevelInner_; }
  // The bevel setters also call Realign, because AdjustClientRect subtracts the bevels and aligned
  // children must move into the new client area. Alignment and BevelKind only repaint.
  void SetBevelInner(TPanelBevel v) { bevelInner_ = v; Realign(); Invalidate(); }
  TPanelBevel GetBevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TPanelBevel v) { bevelOuter_ = v; Realign(); Invalidate(); }
  int GetBevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v) { bevelWidth_ = v; Realign(); Invalidate(); }
  TBevelKind GetBevelKind() const { return bevelKind_; }
  void SetBevelKind(TBevelKind v) { bevelKind_ = v; Invalidate(); }
  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v) { borderStyle_ = v; Invalidate(); }
  bool GetFullRepaint() const { return fullRepaint_; }
  void SetFullRepaint(bool v) { fullRepaint_ = v; }
  bool GetParentBackground() const { return parentBackground_; }
  void SetParentBackground(bool v) { parentBackground_ = v; }
  Property<&TCustomPanel::GetAlignment, &TCustomPanel::SetAlignment> Alignment{this};
  Property<&TCustomPanel::GetBevelInner, &TCustomPanel::SetBevelInner> BevelInner{this};
  Property<&TCustomPanel::GetBevelOuter, &TCustomPanel::SetBevelOuter> BevelOuter{this};
  Property<&TCustomPanel::GetBevelWidth, &TCustomPanel::SetBevelWidth> BevelWidth{this};
  Property<&TCustomPanel::GetBevelKind, &TCustomPanel::SetBevelKind> BevelKind{this};
  Property<&TCustomPanel::GetBorderStyle, &TCustomPanel::SetBorderStyle> BorderStyle{this};
  Property<&TCustomPanel::GetFullRepaint, &TCustomPanel::SetFullRepaint> FullRepaint{this};
  Property<&TCustomPanel::GetParentBackground, &TCustomPanel::SetParentBackground> ParentBackground{this};
  // The client area less the border width and the bevels.
  void AdjustClientRect(TRect& Rect) override;

 protected:
  // Outer bevel, a BorderWidth frame in Color, inner bevel, the face in Color, the caption.
  void Paint() override;
  // With these defaults, AdjustClientRect takes one pixel from each side for the raised outer
  // bevel.
  TAlignment alignment_ = taCenter;
  TPanelBevel bevelInner_ = bvNone;
  TPanelBevel bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
  TBevelKind bevelKind_ = bkNone;
  TBorderStyle borderStyle_ = bsNone;
  bool fullRepaint_ = true;
  bool parentBackground_ = true;
};

class TPanel : public TCustomPanel {
 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
// NewSize arrives as the clamped proposed size and may be changed. Setting Accept to false skips
// both the resize and OnMoved.
typedef std::function<void(TObject* Sender, int& NewSize, bool& Accept)> TCanResizeEvent;

// A bar between an aligned control and the rest: dragging it resizes the control next to it
// on the splitter's side (on release, or while dragging with rsUpdate), keeping MinSize for both.
class TSplitter : public TGraphicControl {
 public:
  explicit TSplitter(TComponent* AOwner);
  bool GetBeveled() const { return beveled_; }
  void SetBeveled(bool v) { beveled_ = v; Invalidate(); }
  int GetMinSize() const { return minSize_; }
  // Takes effect on the next drag. It bounds both the target's size and the space left to the
  // parent's other controls.
  void SetMinSize(int v) { minSize_ = v; }
  TResizeStyle GetResizeStyle() const { return resizeStyle_; }
  // rsUpdate resizes on every mouse move and again on release. rsLine and rsPattern resize only on
  // release, and rsNone never resizes.
  void SetResizeStyle(TResizeStyle v) { resizeStyle_ = v; }
  Property<&TSplitter::GetBeveled, &TSplitter::SetBeveled> Beveled{this};
  Property<&TSplitter::GetMinSize, &TSplitter::SetMinSize> MinSize{this};
  Property<&TSplitter::GetResizeStyle, &TSplitter::SetResizeStyle> ResizeStyle{this};
  // Called after the bar and any bevel are painted, so a handler draws on top of them.
  TNotifyEvent OnPaint;
  // Called after each accepted resize, which with rsUpdate means on every mouse move as well as on
  // release.
  TNotifyEvent OnMoved;
  TCanResizeEvent OnCanResize;
  // The control the splitter resizes, or null.
  TControl* FindControl() const;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void applySize(int newSize);
  int proposedSize(int x, int y) const;
  bool beveled_ = false;
  int minSize_ = 30;
  TResizeStyle resizeStyle_ = rsPattern;
  // Set by a left press when FindControl finds a neighbour, and cleared on release. A non-null
  // value marks a drag in progress.
  TControl* target_ = nullptr;
  // The press position on screen. proposedSize adds the distance dragged from here to startSize_,
  // the target's Width or Height at the press.
  TPoint downAt_;
  int startSize_ = 0;
};

class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TPicture* GetPicture() const { return picture_; }
  // Copies v into the owned picture through Assign. picture_ itself is only set in the
  // constructor, so its OnChange hook stays in place.
  void SetPicture(TPicture* v) { picture_->Assign(v); }
  bool GetStretch() const { return stretch_; }
  void SetStretch(bool v) { stretch_ = v; Invalidate(); }
  bool GetCenter() const { return center_; }
  void SetCenter(bool v) { center_ = v; Invalidate(); }
  bool GetProportional() const { return proportional_; }
  void SetProportional(bool v) { proportional_ = v; Invalidate(); }
  bool GetTransparent() const { return transparent_; }
  void SetTransparent(bool v) { transparent_ = v; Invalidate(); }
  Property<&TImage::GetPicture, &TImage::SetPicture> Picture{this};
  Property<&TImage::GetStretch, &TImage::SetStretch> Stretch{this};
  Property<&TImage::GetCenter, &TImage::SetCenter> Center{this};
  Property<&TImage::GetProportional, &TImage::SetProportional> Proportional{this};
  Property<&TImage::GetTransparent, &TImage::SetTransparent> Transparent{this};
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;

 protected:
  void Paint() override;
  void pictureChanged(TObject*);
  // Owned: created in the constructor and deleted in the destructor.
  TPicture* picture_;
  bool stretch_ = false, center_ = false, proportional_ = false, transparent_ = false;
};

class TPaintBox : public TGraphicControl {
 public:
  explicit TPaintBox(TComponent* AOwner);
  // All drawing comes from this handler; without one the box paints nothing.
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
};

// Fires OnTimer every Interval milliseconds of the platform's clock while Enabled.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool v);
  UINT GetInterval() const { return interval_; }
  void SetInterval(UINT v);
  Property<&TTimer::GetEnabled, &TTimer::SetEnabled> Enabled{this};
  Property<&TTimer::GetInterval, &TTimer::SetInterval> Interval{this};
  TNotifyEvent OnTimer;

 private:
  void update();
  static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM);
  // A hidden window carrying timer id 1; proc reaches the TTimer through the window's user data.
  HWND window_ = nullptr;
  // With these defaults, the constructor's update() starts a 1000 ms timer at once.
  bool enabled_ = true;
  UINT interval_ = 1000;
};
