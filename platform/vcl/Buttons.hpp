// Speed buttons: graphic buttons that click on a release inside after a press, with groups.
#pragma once
#include <Controls.hpp>

// FState holds one of these, and GetState hands it to other code.
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A speed button built on TGraphicControl. Down, GroupIndex and AllowAllUp decide the grouping
// described at SetDown. Flat, NumGlyphs, Layout, Margin, Spacing and Transparent only store their
// value and repaint.
class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;
  bool GetDown() const { return down_; }
  // Only a button of a group (GroupIndex ≠ 0) stays down; a down button comes up only with
  // AllowAllUp. Going down releases the other buttons of the group under the same parent.
  void SetDown(bool v);
  int GetGroupIndex() const { return groupIndex_; }
  // Stores the index without repainting or releasing any button, so a button already down stays
  // down after moving to another group.
  void SetGroupIndex(int v) { groupIndex_ = v; }
  bool GetAllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v);
  bool GetFlat() const { return flat_; }
  // Invalidate only marks the control for repainting, so the new look appears at the next Paint.
  void SetFlat(bool v) { flat_ = v; Invalidate(); }
  TBitmap* GetGlyph() const { return glyph_; }
  void SetGlyph(TBitmap* v);
  int GetNumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int v) { numGlyphs_ = v; Invalidate(); }
  TButtonLayout GetLayout() const { return layout_; }
  void SetLayout(TButtonLayout v) { layout_ = v; Invalidate(); }
  int GetMargin() const { return margin_; }
  void SetMargin(int v) { margin_ = v; Invalidate(); }
  int GetSpacing() const { return spacing_; }
  void SetSpacing(int v) { spacing_ = v; Invalidate(); }
  bool GetTransparent() const { return transparent_; }
  void SetTransparent(bool v) { transparent_ = v; Invalidate(); }
  // Reading or assigning Down goes through GetDown and SetDown, so an assignment obeys the group
  // rules instead of writing down_ directly.
  Property<&TSpeedButton::GetDown, &TSpeedButton::SetDown> Down{this};
  Property<&TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex> GroupIndex{this};
  Property<&TSpeedButton::GetAllowAllUp, &TSpeedButton::SetAllowAllUp> AllowAllUp{this};
  Property<&TSpeedButton::GetFlat, &TSpeedButton::SetFlat> Flat{this};
  Property<&TSpeedButton::GetGlyph, &TSpeedButton::SetGlyph> Glyph{this};
  Property<&TSpeedButton::GetNumGlyphs, &TSpeedButton::SetNumGlyphs> NumGlyphs{this};
  Property<&TSpeedButton::GetLayout, &TSpeedButton::SetLayout> Layout{this};
  Property<&TSpeedButton::GetMargin, &TSpeedButton::SetMargin> Margin{this};
  Property<&TSpeedButton::GetSpacing, &TSpeedButton::SetSpacing> Spacing{this};
  Property<&TSpeedButton::GetTransparent, &TSpeedButton::SetTransparent> Transparent{this};
  void Click() override;
  void Dispatch(TMessage& Message) override;
  TButtonState GetState() const { return FState; }

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  void updateExclusive();
  // Hit test in the button's own client coordinates: X must lie in 0..width_-1 and Y in
  // 0..height_.
  bool inside(int X, int Y) const { return X >= 0 && X < width_ && Y >= 0 && Y <= height_; }

  // The face currently drawn, held apart from down_, which holds only the logical Down value.
  TButtonState FState = bsUp;
  bool MouseInControl = false;
  bool FDragging = false;
  bool down_ = false;
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  bool flat_ = false;
  TBitmap* glyph_;
  int numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1;
  int spacing_ = 4;
  bool transparent_ = true;
};
