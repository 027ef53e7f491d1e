// The library's buttons: MX_custom_button, a tool-bar speed button with an image, a caption, an
// optional drop-down menu part and a group position, painted by the theme's three painters; and
// MX_Button, a panel drawn as a large image button whose Checked state is radio-like.
#pragma once
#include <functional>

#include <Buttons.hpp>
#include <ExtCtrls.hpp>
#include <ImgList.hpp>
#include <Menus.hpp>
#include <StdCtrls.hpp>

#include "common/base/cmpt_common.h"

// Where the button sits among adjoined buttons. BP_NONE, the default of position_, is a button
// standing alone; the column dialog gives its up and down buttons BP_LEFT and BP_RIGHT.
enum MX_BUTTON_POS { BP_NONE, BP_LEFT, BP_CENTER, BP_RIGHT };

class MX_custom_button;
// A painter of a button's background (a bound member function of the theme).
typedef std::function<void(MX_custom_button* button, TCanvas* canvas)> MX_ButtonPainter;

// A speed button whose extra properties repaint or resize through their setters. Its drawing state
// (button state, mouse tracking, drop-down hot flag) has public getters, so code outside the
// class, such as a painter that is given the button, can read it.
class MX_custom_button : public TSpeedButton {
 public:
  explicit MX_custom_button(TComponent* AOwner);

  TCustomImageList* GetImageList() const { return imageList_; }
  void SetImageList(TCustomImageList* v);
  int GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  TMenuItem* GetMenuItem() const { return menuItem_; }
  void SetMenuItem(TMenuItem* v);
  bool GetSeparator() const { return separator_; }
  void SetSeparator(bool v);
  bool GetShowCaption() const { return showCaption_; }
  void SetShowCaption(bool v);
  int GetDropDownWidth() const { return dropDownWidth_; }
  // A new drop-down width changes the button's size, so AdjustSize runs before the repaint.
  void SetDropDownWidth(int v) { dropDownWidth_ = v; AdjustSize(); Invalidate(); }
  MX_BUTTON_POS GetPosition() const { return position_; }
  // Position, Vertical and DownWhenDisabled only change the drawing, so their setters repaint
  // without resizing.
  void SetPosition(MX_BUTTON_POS v) { position_ = v; Invalidate(); }
  bool GetVertical() const { return vertical_; }
  void SetVertical(bool v) { vertical_ = v; Invalidate(); }
  bool GetDownWhenDisabled() const { return downWhenDisabled_; }
  void SetDownWhenDisabled(bool v) { downWhenDisabled_ = v; Invalidate(); }
  bool GetWholeBtnDropDown() const { return wholeBtnDropDown_; }
  // A whole-button drop-down changes the size through AdjustSize; this setter makes no Invalidate
  // call of its own.
  void SetWholeBtnDropDown(bool v) { wholeBtnDropDown_ = v; AdjustSize(); }
  bool GetSelected() const { return selected_; }
  void SetSelected(bool v);
  bool GetDropDownHot() const { return dropDownHot_; }
  // Whether the mouse is over the button (the platform's tracking).
  bool GetMouseInControl() const { return MouseInControl; }
  // FState is TSpeedButton's protected state (bsUp, bsDisabled, bsDown or bsExclusive); this
  // getter makes it readable from outside the class.
  TButtonState GetButtonState() const { return FState; }

  // Field-like properties over the getter and setter pairs above. The column dialogs assign them
  // as fields, for example b->ImageIndex = imageIndex.
  Property<&MX_custom_button::GetImageList, &MX_custom_button::SetImageList> ImageList{this};
  Property<&MX_custom_button::GetImageIndex, &MX_custom_button::SetImageIndex> ImageIndex{this};
  Property<&MX_custom_button::GetMenuItem, &MX_custom_button::SetMenuItem> MenuItem{this};
  Property<&MX_custom_button::GetSeparator, &MX_custom_button::SetSeparator> Separator{this};
  Property<&MX_custom_button::GetShowCaption, &MX_custom_button::SetShowCaption> ShowCaption{this};
  Property<&MX_custom_button::GetDropDownWidth, &MX_custom_button::SetDropDownWidth> DropDownWidth{this};
  Property<&MX_custom_button::GetPosition, &MX_custom_button::SetPosition> Position{this};
  Property<&MX_custom_button::GetVertical, &MX_custom_button::SetVertical> Vertical{this};
  Property<&MX_custom_button::GetDownWhenDisabled, &MX_custom_button::SetDownWhenDisabled> DownWhenDisabled{this};
  Property<&MX_custom_button::GetWholeBtnDropDown, &MX_custom_button::SetWholeBtnDropDown> WholeBtnDropDown{this};
  Property<&MX_custom_button::GetSelected, &MX_custom_button::SetSelected> Selected{this};
  // Read-only: it names only a getter, and dropDownHot_ has no public setter.
  Property<&MX_custom_button::GetDropDownHot> dropDownHot{this};

  // Installed by the theme; every custom button of the process paints its background with them.
  static MX_ButtonPainter m_draw_normal;
  static MX_ButtonPainter m_draw_hover;
  static MX_ButtonPainter m_draw_down;

  void AdjustSize() override;
  // imageList_ and menuItem_ are raw pointers to other components. Notification is the VCL hook
  // that tells a component when others are inserted or removed.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Whether an image is drawn: a list image, or a non-empty glyph.
  bool hasImage() const;
  bool hasCaption() const;
  TRect imageRect() const;
  TRect captionRect() const;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void paintBackground();
  void rebuildMenu();

  TCustomImageList* imageList_ = nullptr;
  int imageIndex_ = -1;
  TMenuItem* menuItem_ = nullptr;
  bool separator_ = false;
  bool showCaption_ = true;
  // Width in pixels of the drop-down part, 10 unless set.
  int dropDownWidth_ = 10;
  MX_BUTTON_POS position_ = BP_NONE;
  bool vertical_ = false;
  bool downWhenDisabled_ = true;
  bool wholeBtnDropDown_ = false;
  bool selected_ = false;
  // Changed only from inside the class; outside code reads it through GetDropDownHot or
  // dropDownHot.
  bool dropDownHot_ = false;
};

// A push button that takes the focus in tab order (Space and Enter click it, as any button) and
// shows an image of its list in place of its caption; the hint tells what it does.
class MX_image_button : public TButton {
 public:
  explicit MX_image_button(TComponent* AOwner);
  ~MX_image_button() override;
  TCustomImageList* GetImageList() const { return imageList_; }
  void SetImageList(TCustomImageList* v);
  int GetImageIndex() const { return imageIndex_; }
  // Only repaints; the index is not checked against the list here.
  void SetImageIndex(int v) { imageIndex_ = v; Invalidate(); }
  Property<&MX_image_button::GetImageList, &MX_image_button::SetImageList> ImageList{this};
  Property<&MX_image_button::GetImageIndex, &MX_image_button::SetImageIndex> ImageIndex{this};
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // Paints into the button window's device context; this is where the list image takes the
  // caption's place.
  void PaintWindow(HDC DC) override;
  // A raw pointer to a list owned elsewhere, like MX_custom_button's imageList_, so the class also
  // overrides Notification.
  TCustomImageList* imageList_ = nullptr;
  int imageIndex_ = -1;
};

// bt_RADIO_BUTTON is the radio-like kind, whose Checked state is described at the top; bt_BUTTON
// is the default of type_.
enum BUTTON_TYPE { bt_BUTTON, bt_RADIO_BUTTON };
// Vertical placement of the large image inside the panel; at_CENTER is the default.
enum ALIGN_TYPE { at_TOP, at_CENTER, at_BOTTOM };

class MX_Button : public TPanel {
 public:
  explicit MX_Button(TComponent* AOwner);
  ~MX_Button() override;

  int GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v) { imageIndex_ = v; Invalidate(); }
  int GetImageCheckIndex() const { return imageCheckIndex_; }
  void SetImageCheckIndex(int v) { imageCheckIndex_ = v; Invalidate(); }
  int GetIconIndex() const { return iconIndex_; }
  void SetIconIndex(int v) { iconIndex_ = v; Invalidate(); }
  // SetEnabled is virtual in TControl; the override lets the panel react when Enabled changes.
  void SetEnabled(bool v) override;
  TCustomImageList* GetImageList() const { return imageList_; }
  void SetImageList(TCustomImageList* v);
  TCustomImageList* GetIconList() const { return iconList_; }
  void SetIconList(TCustomImageList* v);
  bool GetChecked() const { return checked_; }
  void SetChecked(bool v);
  BUTTON_TYPE GetType() const { return type_; }
  void SetType(BUTTON_TYPE v) { type_ = v; Invalidate(); }
  ALIGN_TYPE GetImageAlign() const { return imageAlign_; }
  void SetImageAlign(ALIGN_TYPE v) { imageAlign_ = v; Invalidate(); }
  MX_Colors* GetColors() const { return colors_; }
  // Stores nothing of v. It hands v to colors_->Assign, so colors_ keeps pointing to the same
  // object, and whoever passed v still owns it.
  void SetColors(MX_Colors* v) { colors_->Assign(v); }
  bool GetMouseInside() const { return mouseInside_; }
  // 1 enabled, 2 enabled with the mouse inside, 4 disabled; 5, 6 and 8 when checked.
  int get_btn_state() const;

  Property<&MX_Button::GetImageIndex, &MX_Button::SetImageIndex> ImageIndex{this};
  Property<&MX_Button::GetImageCheckIndex, &MX_Button::SetImageCheckIndex> ImageCheckIndex{this};
  Property<&MX_Button::GetIconIndex, &MX_Button::SetIconIndex> IconIndex{this};
  Property<&MX_Button::GetImageList, &MX_Button::SetImageList> ImageList{this};
  Property<&MX_Button::GetIconList, &MX_Button::SetIconList> IconList{this};
  Property<&MX_Button::GetChecked, &MX_Button::SetChecked> Checked{this};
  Property<&MX_Button::GetType, &MX_Button::SetType> Type{this};
  Property<&MX_Button::GetImageAlign, &MX_Button::SetImageAlign> ImageAlign{this};
  Property<&MX_Button::GetColors, &MX_Button::SetColors> Colors{this};

  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Every window message of the panel passes through here before the normal dispatch.
  void WndProc(TMessage& Message) override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

  int imageIndex_ = -1, imageCheckIndex_ = -1, iconIndex_ = -1;
  TCustomImageList* imageList_ = nullptr;
  TCustomImageList* iconList_ = nullptr;
  bool checked_ = false;
  BUTTON_TYPE type_ = bt_BUTTON;
  ALIGN_TYPE imageAlign_ = at_CENTER;
  // Has no default initializer, unlike the fields around it. GetColors returns it and SetColors
  // writes through it, so it must point to an object before the first SetColors.
  MX_Colors* colors_;
  // Read through GetMouseInside; nothing in this header sets it, so only the class changes it.
  bool mouseInside_ = false;
};
