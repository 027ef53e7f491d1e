// Actions, action lists and action links.
#include "ActnList.hpp"

#include <algorithm>

#include "Forms.hpp"
#include "Menus.hpp"

// Unregisters from the action so that its clients_ list is not left holding a pointer to a
// destroyed link.
TBasicActionLink::~TBasicActionLink() {
  if (action_) action_->UnRegisterChanges(this);
}

// Leaves the old action's client list before joining the new one. Changed() runs only when an
// action is attached, so the client takes on the new action's state at once; setting nullptr just
// detaches.
void TBasicActionLink::SetAction(TBasicAction* a) {
  if (action_ == a) return;
  if (action_) action_->UnRegisterChanges(this);
  action_ = a;
  if (action_) {
    action_->RegisterChanges(this);
    Changed();
  }
}

bool TBasicActionLink::Execute() { return action_ && action_->Execute(); }

TBasicAction::~TBasicAction() {
  // Loops over a copy because each SetAction(nullptr) calls UnRegisterChanges, which erases from
  // clients_ during the loop.
  for (TBasicActionLink* l : std::vector<TBasicActionLink*>(clients_)) l->SetAction(nullptr);
}

// Answers true only when an OnExecute handler is assigned; the handler itself cannot report
// failure.
bool TBasicAction::Execute() {
  if (OnExecute) {
    OnExecute(this);
    return true;
  }
  return false;
}

bool TBasicAction::Update() {
  if (OnUpdate) {
    OnUpdate(this);
    return true;
  }
  return false;
}

// Duplicates are ignored, so a link registered twice is still notified once per change.
void TBasicAction::RegisterChanges(TBasicActionLink* l) {
  if (std::find(clients_.begin(), clients_.end(), l) == clients_.end()) clients_.push_back(l);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* l) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), l), clients_.end());
}

void TBasicAction::Change() {
  // Loops over a copy so that a link's Changed() may register or unregister links without
  // disturbing the loop.
  for (TBasicActionLink* l : std::vector<TBasicActionLink*>(clients_)) l->Changed();
}

TContainedAction::~TContainedAction() {
  if (list_) list_->RemoveAction(this);
}

// list_ is never assigned here. RemoveAction clears it and AddAction sets it, so a null v leaves
// the action in no list.
void TContainedAction::SetActionList(TCustomActionList* v) {
  if (list_ == v) return;
  if (list_) list_->RemoveAction(this);
  if (v) v->AddAction(this);
}

// Linear search in list order; -1 both with no list and when the list does not hold this action.
int TContainedAction::GetIndex() const {
  if (!list_) return -1;
  for (int i = 0; i < list_->ActionCount; ++i)
    if (list_->GetAction(i) == this) return i;
  return -1;
}

// The list's OnExecute goes first; when it sets Handled, the action's own OnExecute does not run.
bool TContainedAction::Execute() {
  if (list_ && list_->ExecuteAction(this)) return true;
  return TBasicAction::Execute();
}

bool TContainedAction::Update() {
  if (list_ && list_->UpdateAction(this)) return true;
  return TBasicAction::Update();
}

// Checking an action with a group index above 0 unchecks every other checked action in the same
// list with that group. Example: A and B in group 1 with A checked; B.SetChecked(true) clears A,
// notifies A's links, then B's. The others' checked_ is written directly, not through SetChecked,
// so no nested exclusion runs.
void TCustomAction::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  if (v && groupIndex_ > 0 && GetActionList()) {
    TCustomActionList* l = GetActionList();
    for (int i = 0; i < l->ActionCount; ++i) {
      auto* a = dynamic_cast<TCustomAction*>(l->GetAction(i));
      if (a && a != this && a->groupIndex_ == groupIndex_ && a->checked_) {
        a->checked_ = false;
        a->Change();
      }
    }
  }
  Change();
}

// Changes no check state and notifies no links; group exclusion applies only at the next
// SetChecked(true).
void TCustomAction::SetGroupIndex(int v) { groupIndex_ = v; }

// Update runs first so OnUpdate can disable the action before the enabled test. AutoCheck toggles
// an unchecked action, or a checked one only with group 0: a checked action in group 2 stays
// checked when executed again.
bool TCustomAction::Execute() {
  Update();
  if (!enabled_) return false;
  if (autoCheck_ && (!checked_ || groupIndex_ == 0)) SetChecked(!checked_);
  return TContainedAction::Execute();
}

// A list whose owner is a form joins that form's action lists for shortcut dispatch.
TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {
  if (auto* f = dynamic_cast<TCustomForm*>(AOwner)) f->AddActionList(this);
}

TCustomActionList::~TCustomActionList() {
  // Removing from the back ends the loop, since RemoveAction erases the entry and clears the
  // action's list_. The actions are detached, not deleted.
  if (auto* f = dynamic_cast<TCustomForm*>(Owner.get())) f->RemoveActionList(this);
  while (!actions_.empty()) RemoveAction(actions_.back());
}

void TCustomActionList::AddAction(TContainedAction* a) {
  if (std::find(actions_.begin(), actions_.end(), a) != actions_.end()) return;
  actions_.push_back(a);
  a->list_ = this;
}

void TCustomActionList::RemoveAction(TContainedAction* a) {
  actions_.erase(std::remove(actions_.begin(), actions_.end(), a), actions_.end());
  if (a->list_ == this) a->list_ = nullptr;
}

// Handled starts false; only a handler that sets it makes the call count as handled.
bool TCustomActionList::ExecuteAction(TBasicAction* a) {
  bool handled = false;
  if (OnExecute) OnExecute(a, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* a) {
  bool handled = false;
  if (OnUpdate) OnUpdate(a, handled);
  return handled;
}

void TCustomActionList::UpdateAll() {
  // Loops over a copy because update handlers may add or remove actions.
  for (TContainedAction* a : std::vector<TContainedAction*>(actions_)) a->Update();
}

// A disabled list and a key that yields shortcut 0 match nothing. The first action in list order
// whose primary or secondary shortcut matches decides alone: a disabled match returns false
// without trying later actions.
bool TCustomActionList::IsShortCut(TWMKey& m) {
  if (!enabled_) return false;
  TShortCut sc = ShortCutFromMessage(m);
  if (sc == 0) return false;
  for (TContainedAction* ca : std::vector<TContainedAction*>(actions_)) {
    auto* a = dynamic_cast<TCustomAction*>(ca);
    if (!a) continue;
    bool match = a->ShortCut == sc;
    for (TShortCut s : a->GetSecondaryShortCuts()) match = match || s == sc;
    if (match) return a->HandleShortCut();
  }
  return false;
}

void TControlActionLink::Changed() {
  // Passes CheckDefaults as false to the control's ActionChange.
  if (client_ && action_) client_->ActionChange(action_, false);
}
