// Menus: TMenuItem, TMenu and TPopupMenu, and shortcut values.
//
// Headless: TPopupMenu::Popup blocks as on the platform and is answered by a script: the next
// winsim answer of kind "TPopupMenu" names the item to click by its caption (without '&'; a
// sub-item as "Parent|Item") or, with an empty text, by its index among the visible top items;
// code -1 or no answer closes the menu with nothing chosen. What was shown is logged.
#pragma once
#include <vector>

#include <ActnList.hpp>
#include <Controls.hpp>

RTL_EXCEPTION(EMenuError, Exception);

enum : WORD { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };
TShortCut ShortCut(WORD Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift);
// The shortcut of a key message at the time it is served (Shift, Ctrl, Alt from the keyboard).
TShortCut ShortCutFromMessage(const TWMKey& Message);
// "Ctrl+Shift+E", "Del", "Alt+1".
UnicodeString ShortCutToText(TShortCut ShortCut);
TShortCut TextToShortCut(const UnicodeString& Text);

enum TMenuAutoFlag { maAutomatic, maManual, maParent };
enum TPopupAlignment { paLeft, paRight, paCenter };
class TMenuItem;
class TMenu;
typedef std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, bool Selected)> TMenuDrawItemEvent;
typedef std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State)>
    TAdvancedMenuDrawItemEvent;
typedef std::function<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)> TMenuMeasureItemEvent;

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  UnicodeString GetCaption() const { return caption_; }
  void SetCaption(UnicodeString v) { caption_ = v; }
  bool GetChecked() const { return checked_; }
  void SetChecked(bool v);
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  bool GetVisible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  bool GetDefault() const { return default_; }
  void SetDefault(bool v) { default_ = v; }
  bool GetRadioItem() const { return radio_; }
  void SetRadioItem(bool v) { radio_ = v; }
  bool GetAutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool v) { autoCheck_ = v; }
  int GetGroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v) { groupIndex_ = v; }
  int GetHelpContext() const { return helpContext_; }
  void SetHelpContext(int v) { helpContext_ = v; }
  UnicodeString GetHint() const { return hint_; }
  void SetHint(UnicodeString v) { hint_ = v; }
  int GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v) { imageIndex_ = v; }
  TShortCut GetShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut v) { shortCut_ = v; }
  TBasicAction* GetAction() const;
  void SetAction(TBasicAction* v);
  int GetCount() const { return static_cast<int>(items_.size()); }
  TMenuItem* GetItem(int i) const;
  TMenuItem* GetParent() const { return parent_; }
  int GetMenuIndex() const;
  Property<&TMenuItem::GetCaption, &TMenuItem::SetCaption> Caption{this};
  Property<&TMenuItem::GetChecked, &TMenuItem::SetChecked> Checked{this};
  Property<&TMenuItem::GetEnabled, &TMenuItem::SetEnabled> Enabled{this};
  Property<&TMenuItem::GetVisible, &TMenuItem::SetVisible> Visible{this};
  Property<&TMenuItem::GetDefault, &TMenuItem::SetDefault> Default{this};
  Property<&TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem> RadioItem{this};
  Property<&TMenuItem::GetAutoCheck, &TMenuItem::SetAutoCheck> AutoCheck{this};
  Property<&TMenuItem::GetGroupIndex, &TMenuItem::SetGroupIndex> GroupIndex{this};
  Property<&TMenuItem::GetHelpContext, &TMenuItem::SetHelpContext> HelpContext{this};
  Property<&TMenuItem::GetHint, &TMenuItem::SetHint> Hint{this};
  Property<&TMenuItem::GetImageIndex, &TMenuItem::SetImageIndex> ImageIndex{this};
  Property<&TMenuItem::GetShortCut, &TMenuItem::SetShortCut> ShortCut{this};
  Property<&TMenuItem::GetAction, &TMenuItem::SetAction> Action{this};
  Property<&TMenuItem::GetCount> Count{this};
  IndexedProperty<&TMenuItem::GetItem> Items{this};
  Property<&TMenuItem::GetParent> Parent{this};
  Property<&TMenuItem::GetMenuIndex> MenuIndex{this};

  TNotifyEvent OnClick;
  TMenuDrawItemEvent OnDrawItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;

  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  // Frees the item at Index.
  void Delete(int Index);
  // Takes the item out without freeing it.
  void Remove(TMenuItem* Item);
  // Frees every sub-item.
  void Clear();
  int IndexOf(const TMenuItem* Item) const;
  TMenuItem* Find(const UnicodeString& ACaption) const;
  // A separator: caption "-".
  bool IsLine() const { return caption_ == u"-"; }
  // AutoCheck toggles; then OnClick, or the action.
  virtual void Click();
  // The menu the item belongs to, or null.
  TMenu* GetParentMenu() const;
  void actionChanged();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Streaming: the sub-items, each read back into its menu or parent item.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  void SetParentComponent(TComponent* Value) override;

 private:
  friend class TMenu;
  UnicodeString caption_, hint_;
  bool checked_ = false, enabled_ = true, visible_ = true, default_ = false, radio_ = false, autoCheck_ = false;
  int groupIndex_ = 0, helpContext_ = 0, imageIndex_ = -1;
  TShortCut shortCut_ = 0;
  TBasicActionLink* actionLink_ = nullptr;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  TMenuItem* GetItems() const { return items_; }
  TCustomImageList* GetImages() const { return images_; }
  void SetImages(TCustomImageList* v);
  TMenuAutoFlag GetAutoHotkeys() const { return autoHotkeys_; }
  void SetAutoHotkeys(TMenuAutoFlag v) { autoHotkeys_ = v; }
  bool GetOwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool v) { ownerDraw_ = v; }
  Property<&TMenu::GetItems> Items{this};
  Property<&TMenu::GetImages, &TMenu::SetImages> Images{this};
  Property<&TMenu::GetAutoHotkeys, &TMenu::SetAutoHotkeys> AutoHotkeys{this};
  Property<&TMenu::GetOwnerDraw, &TMenu::SetOwnerDraw> OwnerDraw{this};
  // The enabled, visible item with the key's shortcut is clicked; true when one was.
  bool IsShortCut(TMessage& Message);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Streaming: the menu's items.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

 private:
  TMenuItem* items_;
  TCustomImageList* images_ = nullptr;
  TMenuAutoFlag autoHotkeys_ = maAutomatic;
  bool ownerDraw_ = false;
};

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}
  TComponent* GetPopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* v) { popupComponent_ = v; }
  bool GetAutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool v) { autoPopup_ = v; }
  TPopupAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment v) { alignment_ = v; }
  TPoint GetPopupPoint() const { return popupPoint_; }
  Property<&TPopupMenu::GetPopupComponent, &TPopupMenu::SetPopupComponent> PopupComponent{this};
  Property<&TPopupMenu::GetAutoPopup, &TPopupMenu::SetAutoPopup> AutoPopup{this};
  Property<&TPopupMenu::GetAlignment, &TPopupMenu::SetAlignment> Alignment{this};
  Property<&TPopupMenu::GetPopupPoint> PopupPoint{this};
  TNotifyEvent OnPopup;
  TNotifyEvent OnClose;
  // Blocks until the menu closes (see above): OnPopup, measuring and drawing of owner-drawn
  // items, the scripted choice clicked, OnClose.
  virtual void Popup(int X, int Y);

 private:
  TComponent* popupComponent_ = nullptr;
  bool autoPopup_ = true;
  TPopupAlignment alignment_ = paLeft;
  TPoint popupPoint_;
};

class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
};

// Strips the '&' hot-key marks ("&&" stays as "&").
UnicodeString StripHotkey(const UnicodeString& Text);
