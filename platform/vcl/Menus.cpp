// Menu items, menus, popup menus with scripted answers, and shortcut values.
#include "Menus.hpp"

#include <algorithm>

#include "Forms.hpp"
#include "ImgList.hpp"
#include "winsim.h"

// Puts the key in the low byte and ORs in the modifier flags. A key with a high byte gives 0,
// meaning no shortcut.
TShortCut ShortCut(WORD Key, TShiftState Shift) {
  if (Key & 0xFF00) return 0;
  TShortCut s = Key;
  if (Shift.Contains(ssShift)) s |= scShift;
  if (Shift.Contains(ssCtrl)) s |= scCtrl;
  if (Shift.Contains(ssAlt)) s |= scAlt;
  return s;
}

// Reverses ShortCut. Bits other than the key byte and the three modifier flags are ignored.
void ShortCutToKey(TShortCut sc, WORD& Key, TShiftState& Shift) {
  Key = sc & 0xFF;
  Shift = TShiftState();
  if (sc & scShift) Shift << ssShift;
  if (sc & scCtrl) Shift << ssCtrl;
  if (sc & scAlt) Shift << ssAlt;
}

TShortCut ShortCutFromMessage(const TWMKey& m) { return ShortCut(m.CharCode, KeyDataToShiftState(m.KeyData)); }

namespace {
struct KeyName {
  WORD vk;
  const char16_t* name;
};
// Named keys. Letters, digits and F1..F12 are worked out in keyName instead.
const KeyName kKeyNames[] = {
    {VK_BACK, u"BkSp"}, {VK_TAB, u"Tab"}, {VK_RETURN, u"Enter"}, {VK_ESCAPE, u"Esc"}, {VK_SPACE, u"Space"},
    {VK_PRIOR, u"PgUp"}, {VK_NEXT, u"PgDn"}, {VK_END, u"End"}, {VK_HOME, u"Home"}, {VK_LEFT, u"Left"},
    {VK_UP, u"Up"}, {VK_RIGHT, u"Right"}, {VK_DOWN, u"Down"}, {VK_INSERT, u"Ins"}, {VK_DELETE, u"Del"},
};

// Returns an empty string for a key with no name, which ShortCutToText and TextToShortCut treat as
// unusable.
UnicodeString keyName(WORD k) {
  for (const KeyName& n : kKeyNames)
    if (n.vk == k) return n.name;
  if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return UnicodeString(std::u16string(1, static_cast<char16_t>(k)));
  if (k >= VK_F1 && k <= VK_F12) return u"F" + IntToStr(k - VK_F1 + 1);
  return UnicodeString();
}
}  // namespace

// Modifiers are always written in the order Shift, Ctrl, Alt. Example: 'S' with Ctrl and Shift
// gives "Shift+Ctrl+S". A key with no name gives empty text even when modifiers are set.
UnicodeString ShortCutToText(TShortCut sc) {
  UnicodeString name = keyName(sc & 0xFF);
  if (name.IsEmpty()) return UnicodeString();
  UnicodeString r;
  if (sc & scShift) r += u"Shift+";
  if (sc & scCtrl) r += u"Ctrl+";
  if (sc & scAlt) r += u"Alt+";
  return r + name;
}

// Strips the modifier prefixes in any order and any number of times. The prefixes are matched
// case-sensitively, and SubString is 1-based, so after the 6-letter "Shift+" the rest starts at 7.
// The key name is compared without case against every code 1..255. Example: "Ctrl+Alt+del" matches
// "Del". Unknown text gives 0.
TShortCut TextToShortCut(const UnicodeString& text) {
  UnicodeString t = text;
  TShortCut mods = 0;
  for (;;) {
    if (t.Pos(u"Shift+") == 1) { mods |= scShift; t = t.SubString(7, t.Length()); continue; }
    if (t.Pos(u"Ctrl+") == 1) { mods |= scCtrl; t = t.SubString(6, t.Length()); continue; }
    if (t.Pos(u"Alt+") == 1) { mods |= scAlt; t = t.SubString(5, t.Length()); continue; }
    break;
  }
  for (WORD k = 1; k < 256; ++k)
    if (!keyName(k).IsEmpty() && SameText(keyName(k), t)) return static_cast<TShortCut>(k | mods);
  return 0;
}

// A single '&' is dropped and "&&" becomes one '&'. A trailing '&' is dropped too. Example: "Save
// &As && Close" gives "Save As & Close".
UnicodeString StripHotkey(const UnicodeString& text) {
  std::u16string r;
  const std::u16string& s = text.str();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&') {
      if (i + 1 < s.size() && s[i + 1] == u'&') {
        r += u'&';
        ++i;
      }
      continue;
    }
    r += s[i];
  }
  return UnicodeString(r);
}

// --- TMenuItem -------------------------------------------------------------------------------
namespace {
// Passes every change of the linked action on to its menu item.
class TMenuActionLink : public TBasicActionLink {
 public:
  explicit TMenuActionLink(TMenuItem* item) : item_(item) {}
  void Changed() override { item_->actionChanged(); }

 private:
  TMenuItem* item_;
};
}  // namespace

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// The link is freed first, then the children, and the item detaches from its parent last.
TMenuItem::~TMenuItem() {
  delete actionLink_;
  actionLink_ = nullptr;
  Clear();
  if (parent_) parent_->Remove(this);
}

// Checking a radio item unchecks the radio siblings with the same groupIndex_. Siblings are
// changed through the field directly, so their own setters do not run. Unchecking leaves the
// siblings alone.
void TMenuItem::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  if (v && radio_ && parent_)
    for (TMenuItem* s : parent_->items_)
      if (s != this && s->radio_ && s->groupIndex_ == groupIndex_) s->checked_ = false;
}

TBasicAction* TMenuItem::GetAction() const { return actionLink_ ? actionLink_->Action() : nullptr; }

// A null action drops the link. Otherwise the link is created on first use, and the free
// notification lets Notification drop it if the action is destroyed.
void TMenuItem::SetAction(TBasicAction* v) {
  if (!v) {
    delete actionLink_;
    actionLink_ = nullptr;
    return;
  }
  if (!actionLink_) actionLink_ = new TMenuActionLink(this);
  actionLink_->SetAction(v);
  v->FreeNotification(this);
}

// Copies the properties only from a TCustomAction. The fields are written directly, so radio
// grouping is not applied.
void TMenuItem::actionChanged() {
  auto* a = dynamic_cast<TCustomAction*>(GetAction());
  if (!a) return;
  caption_ = a->Caption;
  enabled_ = a->Enabled;
  visible_ = a->Visible;
  checked_ = a->Checked;
  hint_ = a->Hint;
  imageIndex_ = a->ImageIndex;
  shortCut_ = a->ShortCut;
  groupIndex_ = a->GroupIndex;
}

void TMenuItem::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  if (op == opRemove && actionLink_ && c == actionLink_->Action()) {
    delete actionLink_;
    actionLink_ = nullptr;
  }
}

TMenuItem* TMenuItem::GetItem(int i) const {
  if (i < 0 || i >= GetCount()) throw EMenuError(u"Menu index out of range");
  return items_[static_cast<std::size_t>(i)];
}

int TMenuItem::GetMenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

void TMenuItem::Add(TMenuItem* item) { Insert(GetCount(), item); }

// A null item is ignored. An item that already has a parent throws. An out-of-range index appends
// instead of throwing.
void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item) return;
  if (item->parent_) throw EMenuError(u"Menu inserted twice");
  if (index < 0 || index > GetCount()) index = GetCount();
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
}

// GetItem throws on a bad index. The item is detached before it is freed.
void TMenuItem::Delete(int index) {
  TMenuItem* item = GetItem(index);
  Remove(item);
  item->Free();
}

// Removes every occurrence. The parent link is cleared only when it points at this item.
void TMenuItem::Remove(TMenuItem* item) {
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  if (item->parent_ == this) item->parent_ = nullptr;
}

// Deletes from the end so the remaining indexes stay valid.
void TMenuItem::Clear() {
  while (!items_.empty()) Delete(GetCount() - 1);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Searches direct children only. The match ignores case and hotkey marks, and the first match
// wins.
TMenuItem* TMenuItem::Find(const UnicodeString& caption) const {
  for (TMenuItem* i : items_)
    if (SameText(StripHotkey(i->caption_), StripHotkey(caption))) return i;
  return nullptr;
}

// A disabled item does nothing. Auto-check toggles only when there is no action. OnClick takes
// precedence over the action, so the action runs only when OnClick is unset.
void TMenuItem::Click() {
  if (!enabled_) return;
  if (autoCheck_ && !actionLink_) SetChecked(!checked_);
  if (OnClick)
    OnClick(this);
  else if (actionLink_)
    actionLink_->Execute();
}

// Walks up to the root item. Only the root item gets menu_, which TMenu sets.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->parent_) i = i->parent_;
  return i->menu_;
}

// --- TMenu, TPopupMenu -----------------------------------------------------------------------
TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) { items_->menu_ = this; }

TMenu::~TMenu() { items_->Free(); }

void TMenu::SetImages(TCustomImageList* v) {
  images_ = v;
  if (v) v->FreeNotification(this);
}

void TMenu::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  if (op == opRemove && c == images_) images_ = nullptr;
}

namespace {
// Depth-first search returning the first enabled, visible match. A disabled or hidden item's
// children are still searched.
TMenuItem* findShortCut(TMenuItem* parent, TShortCut sc) {
  for (int i = 0; i < parent->Count; ++i) {
    TMenuItem* it = parent->GetItem(i);
    if (it->ShortCut == sc && it->Enabled && it->Visible) return it;
    if (TMenuItem* sub = findShortCut(it, sc)) return sub;
  }
  return nullptr;
}
}  // namespace

// The action is updated first so its Enabled state is current. A disabled action leaves the key
// unhandled.
bool TMenu::IsShortCut(TMessage& m) {
  TShortCut sc = ShortCutFromMessage(TWMKey::From(m));
  if (!sc) return false;
  TMenuItem* it = findShortCut(items_, sc);
  if (!it) return false;
  if (auto* a = dynamic_cast<TCustomAction*>(it->Action.get())) {
    a->Update();
    if (!a->Enabled) return false;
  }
  it->Click();
  return true;
}

// OnPopup runs before the visible top-level items are collected, so it can change them. Owner-draw
// handlers draw on an off-screen bitmap with 24 pixels per item. The default size is 120x20, or 8
// pixels high for a separator.
void TPopupMenu::Popup(int X, int Y) {
  popupPoint_ = TPoint(X, Y);
  if (OnPopup) OnPopup(this);
  TMenuItem* root = GetItems();
  std::vector<TMenuItem*> shown;
  for (int i = 0; i < root->Count; ++i)
    if (root->GetItem(i)->Visible) shown.push_back(root->GetItem(i));
  // Owner-drawn items are measured and drawn as the platform would when the menu opens.
  TBitmap picture;
  picture.SetSize(240, std::max<int>(1, static_cast<int>(shown.size()) * 24));
  TCanvas* canvas = picture.Canvas;
  int y = 0;
  std::u16string listing;
  for (TMenuItem* it : shown) {
    int w = 120, h = it->IsLine() ? 8 : 20;
    if (it->OnMeasureItem) it->OnMeasureItem(it, canvas, w, h);
    TRect r(0, y, w, y + h);
    if (it->OnAdvancedDrawItem) {
      TOwnerDrawState st;
      if (!it->Enabled) st << odDisabled << odGrayed;
      if (it->Checked) st << odChecked;
      it->OnAdvancedDrawItem(it, canvas, r, st);
    } else if (it->OnDrawItem) {
      it->OnDrawItem(it, canvas, r, false);
    }
    y += h;
    if (!listing.empty()) listing += u'\n';
    listing += StripHotkey(it->Caption).str();
    if (!it->Enabled) listing += u" (disabled)";
  }
  auto answer = winsim::takeAnswer("TPopupMenu");
  TMenuItem* chosen = nullptr;
  // A negative code means the menu was dismissed. Text is a path of captions separated by '|',
  // resolved one level at a time with Find; example: "File|&Open". A step that fails leaves chosen
  // null. Without text, the code indexes the visible items.
  if (answer && answer->code >= 0) {
    if (!answer->text.empty()) {
      TMenuItem* level = root;
      std::u16string path = answer->text;
      std::size_t start = 0;
      for (;;) {
        std::size_t bar = path.find(u'|', start);
        UnicodeString part(path.substr(start, bar == std::u16string::npos ? std::u16string::npos : bar - start));
        level = level->Find(part);
        if (!level || bar == std::u16string::npos) break;
        start = bar + 1;
      }
      chosen = level;
    } else if (answer->code < static_cast<int>(shown.size())) {
      chosen = shown[static_cast<std::size_t>(answer->code)];
    }
  }
  winsim::Shown s;
  s.kind = "TPopupMenu";
  s.caption = GetName().str();
  s.text = listing;
  s.flags = MAKELONG(X, Y);
  // The logged answer is the chosen item's index within its own parent.
  s.answer = chosen ? chosen->MenuIndex : -1;
  s.scripted = answer.has_value();
  winsim::logShown(s);
  // The click happens only for an enabled, visible, non-separator item. OnClose runs in every
  // case.
  if (chosen && chosen->Enabled && chosen->Visible && !chosen->IsLine()) chosen->Click();
  if (OnClose) OnClose(this);
}
