// MX_GroupBox (an etched frame in two colours of its own, which can be hidden with its caption),
// MX_check_box (transparent caption), MX_check_group (check boxes in columns from a collection)
// and MX_label_group (bold titles beside their values, from a collection).
#pragma once
#include <StdCtrls.hpp>

// The getters read colors_ directly and the named setters route through set_color, so named and
// indexed access change the same array.
class MX_GroupBox : public TGroupBox {
 public:
  explicit MX_GroupBox(TComponent* AOwner);
  // Index 0: ColorBorderLo, 1: ColorBorderHi.
  void set_color(int index, TColor color);
  TColor GetColorBorderLo() const { return colors_[0]; }
  void SetColorBorderLo(TColor c) { set_color(0, c); }
  TColor GetColorBorderHi() const { return colors_[1]; }
  void SetColorBorderHi(TColor c) { set_color(1, c); }
  bool GetShowBorder() const { return showBorder_; }
  void SetShowBorder(bool v);
  Property<&MX_GroupBox::GetColorBorderLo, &MX_GroupBox::SetColorBorderLo> ColorBorderLo{this};
  Property<&MX_GroupBox::GetColorBorderHi, &MX_GroupBox::SetColorBorderHi> ColorBorderHi{this};
  Property<&MX_GroupBox::GetShowBorder, &MX_GroupBox::SetShowBorder> ShowBorder{this};
  void WndProc(TMessage& Message) override;

 protected:
  void Paint() override;
  // Defaults are the system's button shadow and highlight colours, in the order set_color's index
  // expects.
  TColor colors_[2] = {clBtnShadow, clBtnHighlight};
  bool showBorder_ = true;
};

class MX_check_box : public TCheckBox {
 public:
  explicit MX_check_box(TComponent* AOwner) : TCheckBox(AOwner) {}
  void WndProc(TMessage& Message) override;
};

class MX_check_group;
// Caption, check, enabled and visible state live in the item's own fields, so they exist before
// any check box does. box_ stays null until MX_check_group, a friend, sets it.
class CheckBoxItem : public TCollectionItem {
 public:
  explicit CheckBoxItem(TCollection* Collection) : TCollectionItem(Collection) {}
  ~CheckBoxItem() override;
  UnicodeString GetCaption() const { return caption_; }
  void SetCaption(UnicodeString v);
  bool GetChecked() const { return checked_; }
  void SetChecked(bool v);
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool GetVisible() const { return visible_; }
  void SetVisible(bool v);
  Property<&CheckBoxItem::GetCaption, &CheckBoxItem::SetCaption> Caption{this};
  Property<&CheckBoxItem::GetChecked, &CheckBoxItem::SetChecked> Checked{this};
  Property<&CheckBoxItem::GetEnabled, &CheckBoxItem::SetEnabled> Enabled{this};
  Property<&CheckBoxItem::GetVisible, &CheckBoxItem::SetVisible> Visible{this};
  UnicodeString GetDisplayName() const override { return caption_; }
  void Assign(TPersistent* Source) override;
  // The item's check box, made at the first arrangement.
  TCheckBox* checkBox() const { return box_; }

 private:
  friend class MX_check_group;
  UnicodeString caption_;
  bool checked_ = false, enabled_ = true, visible_ = true;
  TCheckBox* box_ = nullptr;
};

class CheckBoxCollection : public TCollection {
 public:
  explicit CheckBoxCollection(MX_check_group* group);
  // Null for an item still being made.
  CheckBoxItem* item(int i) const { return dynamic_cast<CheckBoxItem*>(GetItem(i)); }
  MX_check_group* group;
  // MX_check_group's ColumnCount getter reads columnCount here, which starts at one column; the
  // other figures start at zero.
  int columnCount = 1, rowCount = 0, visibleCount = 0, neededHeight = 0;

 protected:
  // TCollection calls this after one item changes, or with a null Item after the whole collection
  // changes.
  void Update(TCollectionItem* Item) override;
};

typedef std::function<void(TObject* sender, CheckBoxItem* checkBox)> CheckBoxClickEvent;

// Checked[index] goes through checkBoxes_->item(index) to the item's Checked property, so a write
// passes through CheckBoxItem::SetChecked.
class MX_check_group : public MX_GroupBox {
 public:
  explicit MX_check_group(TComponent* AOwner);
  ~MX_check_group() override;
  CheckBoxCollection* GetCheckBoxes() const { return checkBoxes_; }
  // Copies the given collection's items into checkBoxes_ with Assign instead of replacing the
  // pointer.
  void SetCheckBoxes(CheckBoxCollection* v) { checkBoxes_->Assign(v); }
  int GetColumnCount() const { return checkBoxes_->columnCount; }
  void SetColumnCount(int v);
  bool GetCheckedAt(int index) const { return checkBoxes_->item(index)->Checked; }
  void SetCheckedAt(int index, bool v) { checkBoxes_->item(index)->Checked = v; }
  Property<&MX_check_group::GetCheckBoxes, &MX_check_group::SetCheckBoxes> CheckBoxes{this};
  Property<&MX_check_group::GetColumnCount, &MX_check_group::SetColumnCount> ColumnCount{this};
  IndexedProperty<&MX_check_group::GetCheckedAt, &MX_check_group::SetCheckedAt> Checked{this};
  // Empty unless the owner sets it.
  CheckBoxClickEvent OnCheckBoxClick;
  void arrange();
  int rowHeight() const { return rowHeight_; }
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  void Dispatch(TMessage& Message) override;

 protected:
  // Lets CheckBoxItem call the protected boxClicked.
  friend class CheckBoxItem;
  void Resize() override;
  void boxClicked(CheckBoxItem* item);
  CheckBoxCollection* checkBoxes_;
  int rowHeight_ = 0;
  bool arranging_ = false;
};

class MX_label_group;
// Holds a title and a value text with one visibility flag; the two labels stay null until
// MX_label_group, a friend, sets them, and the accessors return them as they are.
class LabelItem : public TCollectionItem {
 public:
  explicit LabelItem(TCollection* Collection) : TCollectionItem(Collection) {}
  ~LabelItem() override;
  UnicodeString GetTitle() const { return title_; }
  void SetTitle(UnicodeString v);
  UnicodeString GetText() const { return text_; }
  void SetText(UnicodeString v);
  bool GetVisible() const { return visible_; }
  void SetVisible(bool v);
  Property<&LabelItem::GetTitle, &LabelItem::SetTitle> Title{this};
  Property<&LabelItem::GetText, &LabelItem::SetText> Text{this};
  Property<&LabelItem::GetVisible, &LabelItem::SetVisible> Visible{this};
  UnicodeString GetDisplayName() const override { return title_; }
  void Assign(TPersistent* Source) override;
  TLabel* titleLabel() const { return title_label_; }
  TLabel* valueLabel() const { return value_label_; }

 private:
  friend class MX_label_group;
  UnicodeString title_, text_;
  bool visible_ = true;
  TLabel* title_label_ = nullptr;
  TLabel* value_label_ = nullptr;
};

class LabelCollection : public TCollection {
 public:
  explicit LabelCollection(MX_label_group* group);
  // Null for an item still being made.
  LabelItem* item(int i) const { return dynamic_cast<LabelItem*>(GetItem(i)); }
  MX_label_group* group;
  // All three figures start at zero; the cap on the title column is kept by the group in
  // maxTitleWidth_.
  int visibleCount = 0, titleWidth = 0, neededHeight = 0;

 protected:
  void Update(TCollectionItem* Item) override;
};

// Has the same shape as MX_check_group: labels_ is refilled item by item through Assign, and
// MaxTitleWidth is stored in maxTitleWidth_, 120 by default.
class MX_label_group : public MX_GroupBox {
 public:
  explicit MX_label_group(TComponent* AOwner);
  ~MX_label_group() override;
  LabelCollection* GetLabels() const { return labels_; }
  // Copies the items rather than taking the given collection.
  void SetLabels(LabelCollection* v) { labels_->Assign(v); }
  int GetMaxTitleWidth() const { return maxTitleWidth_; }
  void SetMaxTitleWidth(int v);
  Property<&MX_label_group::GetLabels, &MX_label_group::SetLabels> Labels{this};
  Property<&MX_label_group::GetMaxTitleWidth, &MX_label_group::SetMaxTitleWidth> MaxTitleWidth{this};
  void arrange();
  int rowHeight() const { return rowHeight_; }
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  void Dispatch(TMessage& Message) override;

 protected:
  void Resize() override;
  LabelCollection* labels_;
  int maxTitleWidth_ = 120;
  int rowHeight_ = 0;
  bool arranging_ = false;
};
