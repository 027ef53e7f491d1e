// The controls in component streaming: their published properties (what TWriter writes and
// TReader and the TypInfo functions find), the children a control or menu writes, and where a
// child read back goes.
#include <ActnList.hpp>
#include <Buttons.hpp>
#include <ExtCtrls.hpp>
#include <Forms.hpp>
#include <ImgList.hpp>
#include <Menus.hpp>
#include <StdCtrls.hpp>
#include <TypInfo.hpp>

// --- children --------------------------------------------------------------------------------

void TControl::SetParentComponent(TComponent* Value) {
  // A control is reparented only when the streamed parent is a windowed control. Any other parent
  // component leaves the control where it is.
  if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

// Only children owned by Root are passed on. A child owned by another component is left for that
// owner to write.
void TWinControl::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  // The loop runs over a copy of controls_, so Proc may add or move children without invalidating
  // it.
  for (TControl* c : std::vector<TControl*>(controls_))
    if (c->GetOwner() == Root) Proc(c);
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // Realign runs only when an alignment was flagged as pending, and only after the base Loaded has
  // finished.
  if (alignPending_) Realign();
}

// The form first passes its child controls. When it is itself the root, it then passes every other
// component it owns.
void TCustomForm::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  TWinControl::GetChildren(Proc, Root);
  // A form written inside another root contributes only its controls.
  if (Root != this) return;
  for (int i = 0; i < GetComponentCount(); ++i) {
    TComponent* c = GetComponent(i);
    // Controls and menu items are skipped because their parent control or their menu writes them.
    // Passing them here as well would put them in the stream twice.
    if (!dynamic_cast<TControl*>(c) && !dynamic_cast<TMenuItem*>(c)) Proc(c);
  }
}

void TMenu::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  // A menu writes the items of its hidden root item as its own children, so the root item itself
  // never appears in the stream.
  for (TMenuItem* i : std::vector<TMenuItem*>(items_->items_))
    if (i->GetOwner() == Root) Proc(i);
}

void TMenuItem::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  // Each item writes its own sub-items, which makes the stream nest as deep as the menu does.
  for (TMenuItem* i : std::vector<TMenuItem*>(items_))
    if (i->GetOwner() == Root) Proc(i);
}

// A menu named as the parent maps to that menu's root item. A parent item is used as it stands.
void TMenuItem::SetParentComponent(TComponent* Value) {
  TMenuItem* into = nullptr;
  if (auto* m = dynamic_cast<TMenu*>(Value))
    into = m->GetItems();
  else
    into = dynamic_cast<TMenuItem*>(Value);
  // The parent_ check stops an item that is already in place from being added a second time. A
  // Value that is neither a menu nor an item leaves the item unattached.
  if (into && parent_ != into) into->Add(this);
}

// --- published properties ---------------------------------------------------------------------

namespace {

// Runs once during static initialisation, before the tables below are built, because it is
// declared above them in the same translation unit. Each list gives the value names in enumerator
// order, so name i reads back as enumerator i. Reordering a list changes how the identifiers in a
// stream are read.
const bool kEnums = [] {
  RegisterEnumType<TAlign>(u"TAlign", {u"alNone", u"alTop", u"alBottom", u"alLeft", u"alRight", u"alClient", u"alCustom"});
  RegisterEnumType<TAnchorKind>(u"TAnchorKind", {u"akLeft", u"akTop", u"akRight", u"akBottom"});
  RegisterEnumType<TBevelCut>(u"TBevelCut", {u"bvNone", u"bvLowered", u"bvRaised", u"bvSpace"});
  RegisterEnumType<TBevelKind>(u"TBevelKind", {u"bkNone", u"bkTile", u"bkSoft", u"bkFlat"});
  RegisterEnumType<TAlignment>(u"TAlignment", {u"taLeftJustify", u"taRightJustify", u"taCenter"});
  RegisterEnumType<TTextLayout>(u"TTextLayout", {u"tlTop", u"tlCenter", u"tlBottom"});
  RegisterEnumType<TBorderStyle>(u"TBorderStyle",
                                 {u"bsNone", u"bsSingle", u"bsSizeable", u"bsDialog", u"bsToolWindow", u"bsSizeToolWin"});
  // Registers the element type of the font's Style set, which streams as a set of these names.
  RegisterEnumType<TFontStyle>(u"TFontStyle", {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"});
  RegisterEnumType<TFontPitch>(u"TFontPitch", {u"fpDefault", u"fpVariable", u"fpFixed"});
  RegisterEnumType<TButtonLayout>(u"TButtonLayout", {u"blGlyphLeft", u"blGlyphRight", u"blGlyphTop", u"blGlyphBottom"});
  RegisterEnumType<TResizeStyle>(u"TResizeStyle", {u"rsNone", u"rsLine", u"rsUpdate", u"rsPattern"});
  RegisterEnumType<TCheckBoxState>(u"TCheckBoxState", {u"cbUnchecked", u"cbChecked", u"cbGrayed"});
  RegisterEnumType<TEditCharCase>(u"TEditCharCase", {u"ecNormal", u"ecUpperCase", u"ecLowerCase"});
  // Registers the names for TPopupMenu's Alignment property, published further down.
  RegisterEnumType<TPopupAlignment>(u"TPopupAlignment", {u"paLeft", u"paRight", u"paCenter"});
  return true;
}();

// A colour, font or hint that follows the parent is not stored.
std::function<bool(TObject*)> unlessParentColor() {
  // The cast is unchecked. These predicates are attached only to properties of TControl
  // descendants, so the object is always a control.
  return [](TObject* o) { return !static_cast<TControl*>(o)->GetParentColor(); };
}
std::function<bool(TObject*)> unlessParentFont() {
  return [](TObject* o) { return !static_cast<TControl*>(o)->GetParentFont(); };
}
std::function<bool(TObject*)> unlessParentShowHint() {
  return [](TObject* o) { return !static_cast<TControl*>(o)->GetParentShowHint(); };
}

// Publishes nothing of its own and serves as TFont's base in the chain.
const TPublished<TGraphicsObject, TPersistent> kGraphicsObject(u"TGraphicsObject", {});
// The font's size travels as Height. Height has no default, so it is always written, while Size is
// never stored. That leaves one value to read back.
const TPublished<TFont, TGraphicsObject> kFont(u"TFont", {
    Published(u"Charset", &TFont::GetCharset, &TFont::SetCharset).Default(DEFAULT_CHARSET),
    Published(u"Color", &TFont::GetColor, &TFont::SetColor).Default(clWindowText),
    Published(u"Height", &TFont::GetHeight, &TFont::SetHeight).NoDefaultValue(),
    Published(u"Name", &TFont::GetName, &TFont::SetName),
    Published(u"Pitch", &TFont::GetPitch, &TFont::SetPitch).Default(fpDefault),
    Published(u"Size", &TFont::GetSize, &TFont::SetSize).Stored(false),
    Published(u"Style", &TFont::GetStyle, &TFont::SetStyle).Default(TFontStyles()),
});

// All four limits default to 0, so only a limit that has been set is written.
const TPublished<TSizeConstraints, TPersistent> kSizeConstraints(u"TSizeConstraints", {
    Published(u"MaxHeight", &TSizeConstraints::GetMaxHeight, &TSizeConstraints::SetMaxHeight).Default(0),
    Published(u"MaxWidth", &TSizeConstraints::GetMaxWidth, &TSizeConstraints::SetMaxWidth).Default(0),
    Published(u"MinHeight", &TSizeConstraints::GetMinHeight, &TSizeConstraints::SetMinHeight).Default(0),
    Published(u"MinWidth", &TSizeConstraints::GetMinWidth, &TSizeConstraints::SetMinWidth).Default(0),
});

// What every control streams. Caption and Text are published by the classes that show them.
const TPublished<TControl, TComponent> kControl(u"TControl", {
    Published(u"Left", &TControl::GetLeft, &TControl::SetLeft).NoDefaultValue(),
    Published(u"Top", &TControl::GetTop, &TControl::SetTop).NoDefaultValue(),
    Published(u"Width", &TControl::GetWidth, &TControl::SetWidth).NoDefaultValue(),
    Published(u"Height", &TControl::GetHeight, &TControl::SetHeight).NoDefaultValue(),
    Published(u"Align", &TControl::GetAlign, &TControl::SetAlign).Default(alNone),
    Published(u"Anchors", &TControl::GetAnchors, &TControl::SetAnchors).Default(TAnchors{akLeft, akTop}),
    Published(u"AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize).Default(false),
    Published(u"Constraints", &TControl::GetConstraints),
    Published(u"Color", &TControl::GetColor, &TControl::SetColor).Default(clWindow).Stored(unlessParentColor()),
    Published(u"Enabled", &TControl::GetEnabled, &TControl::SetEnabled).Default(true),
    Published(u"Font", &TControl::GetFont, &TControl::SetFont).Stored(unlessParentFont()),
    Published(u"Hint", &TControl::GetHint, &TControl::SetHint),
    Published(u"ParentColor", &TControl::GetParentColor, &TControl::SetParentColor).Default(false),
    Published(u"ParentFont", &TControl::GetParentFont, &TControl::SetParentFont).Default(true),
    Published(u"ParentShowHint", &TControl::GetParentShowHint, &TControl::SetParentShowHint).Default(true),
    Published(u"PopupMenu", &TControl::GetPopupMenu, &TControl::SetPopupMenu),
    Published(u"ShowHint", &TControl::GetShowHint, &TControl::SetShowHint).Default(false).Stored(unlessParentShowHint()),
    Published(u"Visible", &TControl::GetVisible, &TControl::SetVisible).Default(true),
});

// Windowed controls list Color again with clBtnFace as its default instead of clWindow. TabOrder
// defaults to -1.
const TPublished<TWinControl, TControl> kWinControl(u"TWinControl", {
    Published(u"Color", &TControl::GetColor, &TControl::SetColor).Default(clBtnFace).Stored(unlessParentColor()),
    Published(u"TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder).Default(-1),
    Published(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop).Default(false),
});
// Empty tables add the class to the chain with nothing beyond its base's properties.
const TPublished<TGraphicControl, TControl> kGraphicControl(u"TGraphicControl", {});
const TPublished<TCustomControl, TWinControl> kCustomControl(u"TCustomControl", {});

// A form's Caption is its text. Visible defaults to false here, so Visible is written only for a
// form that is visible.
const TPublished<TCustomForm, TWinControl> kCustomForm(u"TCustomForm", {
    Published(u"BorderStyle", &TCustomForm::GetBorderStyle, &TCustomForm::SetBorderStyle).Default(bsSizeable),
    Published(u"Caption", &TControl::GetText, &TControl::SetText),
    Published(u"KeyPreview", &TCustomForm::GetKeyPreview, &TCustomForm::SetKeyPreview).Default(false),
    Published(u"Visible", &TControl::GetVisible, &TControl::SetVisible).Default(false),
});
const TPublished<TForm, TCustomForm> kForm(u"TForm", {});

// Margin defaults to -1, Spacing to 4 and Transparent to true. A button left at these values
// writes none of them.
const TPublished<TSpeedButton, TGraphicControl> kSpeedButton(u"TSpeedButton", {
    Published(u"AllowAllUp", &TSpeedButton::GetAllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false),
    Published(u"GroupIndex", &TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex).Default(0),
    Published(u"Down", &TSpeedButton::GetDown, &TSpeedButton::SetDown).Default(false),
    Published(u"Caption", &TControl::GetText, &TControl::SetText),
    Published(u"Flat", &TSpeedButton::GetFlat, &TSpeedButton::SetFlat).Default(false),
    Published(u"Layout", &TSpeedButton::GetLayout, &TSpeedButton::SetLayout).Default(blGlyphLeft),
    Published(u"Margin", &TSpeedButton::GetMargin, &TSpeedButton::SetMargin).Default(-1),
    Published(u"NumGlyphs", &TSpeedButton::GetNumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1),
    Published(u"Spacing", &TSpeedButton::GetSpacing, &TSpeedButton::SetSpacing).Default(4),
    Published(u"Transparent", &TSpeedButton::GetTransparent, &TSpeedButton::SetTransparent).Default(true),
});

const TPublished<TCustomPanel, TCustomControl> kCustomPanel(u"TCustomPanel", {});
// The panel's defaults (centred caption, raised outer bevel, no border) are written only when
// changed. BorderWidth comes from the windowed control.
const TPublished<TPanel, TCustomPanel> kPanel(u"TPanel", {
    Published(u"Alignment", &TCustomPanel::GetAlignment, &TCustomPanel::SetAlignment).Default(taCenter),
    Published(u"BevelInner", &TCustomPanel::GetBevelInner, &TCustomPanel::SetBevelInner).Default(bvNone),
    Published(u"BevelOuter", &TCustomPanel::GetBevelOuter, &TCustomPanel::SetBevelOuter).Default(bvRaised),
    Published(u"BevelWidth", &TCustomPanel::GetBevelWidth, &TCustomPanel::SetBevelWidth).Default(1),
    Published(u"BevelKind", &TCustomPanel::GetBevelKind, &TCustomPanel::SetBevelKind).Default(bkNone),
    Published(u"BorderStyle", &TCustomPanel::GetBorderStyle, &TCustomPanel::SetBorderStyle).Default(bsNone),
    Published(u"BorderWidth", &TWinControl::GetBorderWidth, &TWinControl::SetBorderWidth).Default(0),
    Published(u"Caption", &TControl::GetText, &TControl::SetText),
    Published(u"FullRepaint", &TCustomPanel::GetFullRepaint, &TCustomPanel::SetFullRepaint).Default(true),
});

// The splitter lists Align and Color again, with alLeft and clBtnFace as defaults in place of the
// control's alNone and clWindow. MinSize defaults to 30.
const TPublished<TSplitter, TGraphicControl> kSplitter(u"TSplitter", {
    Published(u"Align", &TControl::GetAlign, &TControl::SetAlign).Default(alLeft),
    Published(u"Color", &TControl::GetColor, &TControl::SetColor).Default(clBtnFace).Stored(unlessParentColor()),
    Published(u"Beveled", &TSplitter::GetBeveled, &TSplitter::SetBeveled).Default(false),
    Published(u"MinSize", &TSplitter::GetMinSize, &TSplitter::SetMinSize).Default(30),
    Published(u"ResizeStyle", &TSplitter::GetResizeStyle, &TSplitter::SetResizeStyle).Default(rsPattern),
});

// All four image flags default to false.
const TPublished<TImage, TGraphicControl> kImage(u"TImage", {
    Published(u"Center", &TImage::GetCenter, &TImage::SetCenter).Default(false),
    Published(u"Proportional", &TImage::GetProportional, &TImage::SetProportional).Default(false),
    Published(u"Stretch", &TImage::GetStretch, &TImage::SetStretch).Default(false),
    Published(u"Transparent", &TImage::GetTransparent, &TImage::SetTransparent).Default(false),
});
const TPublished<TPaintBox, TGraphicControl> kPaintBox(u"TPaintBox", {});

const TPublished<TCustomLabel, TGraphicControl> kCustomLabel(u"TCustomLabel", {});
// AutoSize and ParentColor are listed again with true as their defaults. This matches
// TCustomLabel's constructor, so a fresh label writes neither of them.
const TPublished<TLabel, TCustomLabel> kLabel(u"TLabel", {
    Published(u"Alignment", &TCustomLabel::GetAlignment, &TCustomLabel::SetAlignment).Default(taLeftJustify),
    Published(u"AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize).Default(true),
    Published(u"Caption", &TControl::GetText, &TControl::SetText),
    Published(u"FocusControl", &TCustomLabel::GetFocusControl, &TCustomLabel::SetFocusControl),
    Published(u"Layout", &TCustomLabel::GetLayout, &TCustomLabel::SetLayout).Default(tlTop),
    Published(u"ParentColor", &TControl::GetParentColor, &TControl::SetParentColor).Default(true),
    Published(u"ShowAccelChar", &TCustomLabel::GetShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(true),
    Published(u"Transparent", &TCustomLabel::GetTransparent, &TCustomLabel::SetTransparent).Default(false),
    Published(u"WordWrap", &TCustomLabel::GetWordWrap, &TCustomLabel::SetWordWrap).Default(false),
});

// TabStop defaults to true, as TButtonControl's constructor sets it.
const TPublished<TButtonControl, TWinControl> kButtonControl(u"TButtonControl", {
    Published(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop).Default(true),
});
// A button writes ModalResult only when it differs from mrNone.
const TPublished<TButton, TButtonControl> kButton(u"TButton", {
    Published(u"Cancel", &TButton::GetCancel, &TButton::SetCancel).Default(false),
    Published(u"Caption", &TControl::GetText, &TControl::SetText),
    Published(u"Default", &TButton::GetDefault, &TButton::SetDefault).Default(false),
    Published(u"ModalResult", &TButton::GetModalResult, &TButton::SetModalResult).Default(mrNone),
});
const TPublished<TCustomCheckBox, TButtonControl> kCustomCheckBox(u"TCustomCheckBox", {});
// State carries the check mark in a form; Checked is the same state seen as a flag.
const TPublished<TCheckBox, TCustomCheckBox> kCheckBox(u"TCheckBox", {
    Published(u"Alignment", &TCustomCheckBox::GetAlignment, &TCustomCheckBox::SetAlignment).Default(taRightJustify),
    Published(u"AllowGrayed", &TCustomCheckBox::GetAllowGrayed, &TCustomCheckBox::SetAllowGrayed).Default(false),
    Published(u"Caption", &TControl::GetText, &TControl::SetText),
    Published(u"Checked", &TCustomCheckBox::GetChecked, &TCustomCheckBox::SetChecked).Default(false).Stored(false),
    Published(u"State", &TCustomCheckBox::GetState, &TCustomCheckBox::SetState).Default(cbUnchecked),
});
// Unlike the check box's Checked, a radio button's Checked is stored, because it is its only
// state.
const TPublished<TRadioButton, TButtonControl> kRadioButton(u"TRadioButton", {
    Published(u"Caption", &TControl::GetText, &TControl::SetText),
    Published(u"Checked", &TRadioButton::GetChecked, &TRadioButton::SetChecked).Default(false),
});

const TPublished<TCustomEdit, TWinControl> kCustomEdit(u"TCustomEdit", {});
// The Color and TabStop defaults match what TCustomEdit's constructor sets. A PasswordChar of 0
// means plain text and is not written.
const TPublished<TEdit, TCustomEdit> kEdit(u"TEdit", {
    Published(u"AutoSelect", &TCustomEdit::GetAutoSelect, &TCustomEdit::SetAutoSelect).Default(true),
    Published(u"BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle),
    Published(u"CharCase", &TCustomEdit::GetCharCase, &TCustomEdit::SetCharCase).Default(ecNormal),
    Published(u"Color", &TControl::GetColor, &TControl::SetColor).Default(clWindow).Stored(unlessParentColor()),
    Published(u"HideSelection", &TCustomEdit::GetHideSelection, &TCustomEdit::SetHideSelection).Default(true),
    Published(u"MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength).Default(0),
    Published(u"OEMConvert", &TCustomEdit::GetOEMConvert, &TCustomEdit::SetOEMConvert).Default(false),
    Published(u"PasswordChar", &TCustomEdit::GetPasswordChar, &TCustomEdit::SetPasswordChar).Default(0),
    Published(u"ReadOnly", &TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly).Default(false),
    Published(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop).Default(true),
    Published(u"Text", &TControl::GetText, &TControl::SetText),
});

const TPublished<TCustomGroupBox, TCustomControl> kCustomGroupBox(u"TCustomGroupBox", {});
// A group box publishes only its Caption beyond its base's properties.
const TPublished<TGroupBox, TCustomGroupBox> kGroupBox(u"TGroupBox", {
    Published(u"Caption", &TControl::GetText, &TControl::SetText),
});

// Components a form holds besides its controls.
const TPublished<TCustomImageList, TComponent> kCustomImageList(u"TCustomImageList", {
    Published(u"Height", &TCustomImageList::GetHeight, &TCustomImageList::SetHeight).Default(16),
    Published(u"Width", &TCustomImageList::GetWidth, &TCustomImageList::SetWidth).Default(16),
});
const TPublished<TImageList, TCustomImageList> kImageList(u"TImageList", {});

// The defaults match TMenuItem's member initialisers, so an untouched item writes none of these
// flags. Action and the events are not in this table.
const TPublished<TMenuItem, TComponent> kMenuItem(u"TMenuItem", {
    Published(u"AutoCheck", &TMenuItem::GetAutoCheck, &TMenuItem::SetAutoCheck).Default(false),
    Published(u"Caption", &TMenuItem::GetCaption, &TMenuItem::SetCaption),
    Published(u"Checked", &TMenuItem::GetChecked, &TMenuItem::SetChecked).Default(false),
    Published(u"Default", &TMenuItem::GetDefault, &TMenuItem::SetDefault).Default(false),
    Published(u"Enabled", &TMenuItem::GetEnabled, &TMenuItem::SetEnabled).Default(true),
    Published(u"GroupIndex", &TMenuItem::GetGroupIndex, &TMenuItem::SetGroupIndex).Default(0),
    Published(u"HelpContext", &TMenuItem::GetHelpContext, &TMenuItem::SetHelpContext).Default(0),
    Published(u"Hint", &TMenuItem::GetHint, &TMenuItem::SetHint),
    Published(u"ImageIndex", &TMenuItem::GetImageIndex, &TMenuItem::SetImageIndex).Default(-1),
    Published(u"RadioItem", &TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem).Default(false),
    Published(u"ShortCut", &TMenuItem::GetShortCut, &TMenuItem::SetShortCut).Default(0),
    Published(u"Visible", &TMenuItem::GetVisible, &TMenuItem::SetVisible).Default(true),
});
// Images is written as a reference to an image list. AutoHotkeys is not published.
const TPublished<TMenu, TComponent> kMenu(u"TMenu", {
    Published(u"Images", &TMenu::GetImages, &TMenu::SetImages),
    Published(u"OwnerDraw", &TMenu::GetOwnerDraw, &TMenu::SetOwnerDraw).Default(false),
});
// Both defaults match TPopupMenu's initialisers, paLeft and true.
const TPublished<TPopupMenu, TMenu> kPopupMenu(u"TPopupMenu", {
    Published(u"Alignment", &TPopupMenu::GetAlignment, &TPopupMenu::SetAlignment).Default(paLeft),
    Published(u"AutoPopup", &TPopupMenu::GetAutoPopup, &TPopupMenu::SetAutoPopup).Default(true),
});

}  // namespace
