// Actions and action lists. A list owned by a form takes part in that form's shortcut dispatch
// (TCustomForm::IsShortCut): the action's OnUpdate runs first, an enabled action executes and
// takes the key, a disabled one lets it through.
#pragma once
#include <vector>

#include <Controls.hpp>

// IsShortCut treats 0 as no shortcut.
typedef WORD TShortCut;
class TCustomActionList;

// A handler sets Handled to true to keep the action's own handler from running.
typedef std::function<void(TBasicAction* Action, bool& Handled)> TActionEvent;

// Keeps the links that mirror it; Change() notifies each, and destruction detaches them all.
class TBasicAction : public TComponent {
 public:
  explicit TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}
  ~TBasicAction() override;
  // OnExecute; true when something handled it.
  virtual bool Execute();
  // OnUpdate; true when a handler ran.
  virtual bool Update();
  void RegisterChanges(TBasicActionLink* Link);
  void UnRegisterChanges(TBasicActionLink* Link);
  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

 protected:
  void Change();
  // Not owned; links enter through SetAction and leave in their destructor or on reassignment.
  std::vector<TBasicActionLink*> clients_;
};

// Belongs to at most one list, reachable through list_.
class TContainedAction : public TBasicAction {
 public:
  explicit TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}
  ~TContainedAction() override;
  TCustomActionList* GetActionList() const { return list_; }
  void SetActionList(TCustomActionList* v);
  UnicodeString GetCategory() const { return category_; }
  void SetCategory(UnicodeString v) { category_ = v; }
  int GetIndex() const;
  bool Execute() override;
  bool Update() override;
  Property<&TContainedAction::GetActionList, &TContainedAction::SetActionList> ActionList{this};
  Property<&TContainedAction::GetCategory, &TContainedAction::SetCategory> Category{this};
  // Read-only: the position in the list's actions, or -1.
  Property<&TContainedAction::GetIndex> Index{this};

 private:
  friend class TCustomActionList;
  // Written only by TCustomActionList::AddAction and RemoveAction.
  TCustomActionList* list_ = nullptr;
  UnicodeString category_;
};

// The setters for caption, enabled, visible, hint, image index and shortcut call Change() only
// when the value differs; those for AutoCheck, GroupIndex and HelpContext notify no one.
class TCustomAction : public TContainedAction {
 public:
  explicit TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}
  UnicodeString GetCaption() const { return caption_; }
  void SetCaption(UnicodeString v) { if (caption_ != v) { caption_ = v; Change(); } }
  bool GetChecked() const { return checked_; }
  void SetChecked(bool v);
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool v) { if (enabled_ != v) { enabled_ = v; Change(); } }
  bool GetVisible() const { return visible_; }
  void SetVisible(bool v) { if (visible_ != v) { visible_ = v; Change(); } }
  UnicodeString GetHint() const { return hint_; }
  void SetHint(UnicodeString v) { if (hint_ != v) { hint_ = v; Change(); } }
  int GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v) { if (imageIndex_ != v) { imageIndex_ = v; Change(); } }
  TShortCut GetShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut v) { if (shortCut_ != v) { shortCut_ = v; Change(); } }
  bool GetAutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool v) { autoCheck_ = v; }
  int GetGroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v);
  int GetHelpContext() const { return helpContext_; }
  void SetHelpContext(int v) { helpContext_ = v; }
  // Returned by reference, so callers add keys in place; IsShortCut tests each one.
  std::vector<TShortCut>& GetSecondaryShortCuts() { return secondary_; }
  Property<&TCustomAction::GetCaption, &TCustomAction::SetCaption> Caption{this};
  Property<&TCustomAction::GetChecked, &TCustomAction::SetChecked> Checked{this};
  Property<&TCustomAction::GetEnabled, &TCustomAction::SetEnabled> Enabled{this};
  Property<&TCustomAction::GetVisible, &TCustomAction::SetVisible> Visible{this};
  Property<&TCustomAction::GetHint, &TCustomAction::SetHint> Hint{this};
  Property<&TCustomAction::GetImageIndex, &TCustomAction::SetImageIndex> ImageIndex{this};
  Property<&TCustomAction::GetShortCut, &TCustomAction::SetShortCut> ShortCut{this};
  Property<&TCustomAction::GetAutoCheck, &TCustomAction::SetAutoCheck> AutoCheck{this};
  Property<&TCustomAction::GetGroupIndex, &TCustomAction::SetGroupIndex> GroupIndex{this};
  Property<&TCustomAction::GetHelpContext, &TCustomAction::SetHelpContext> HelpContext{this};
  // OnUpdate first; a disabled action does nothing and answers false; AutoCheck toggles.
  bool Execute() override;
  // Execute for a shortcut key: true when the action took it.
  bool HandleShortCut() { return Execute(); }

 private:
  UnicodeString caption_, hint_;
  // With groupIndex_ 0 the action is in no exclusive group and AutoCheck may uncheck it.
  bool checked_ = false, enabled_ = true, visible_ = true, autoCheck_ = false;
  int imageIndex_ = -1, groupIndex_ = 0, helpContext_ = 0;
  TShortCut shortCut_ = 0;
  std::vector<TShortCut> secondary_;
};

class TAction : public TCustomAction {
 public:
  explicit TAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

// Holds its actions without owning them; its destructor only detaches them.
class TCustomActionList : public TComponent {
 public:
  explicit TCustomActionList(TComponent* AOwner);
  ~TCustomActionList() override;
  int GetActionCount() const { return static_cast<int>(actions_.size()); }
  // at() throws std::out_of_range for an index outside 0..ActionCount-1.
  TContainedAction* GetAction(int i) const { return actions_.at(static_cast<std::size_t>(i)); }
  TCustomImageList* GetImages() const { return images_; }
  void SetImages(TCustomImageList* v) { images_ = v; }
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  Property<&TCustomActionList::GetActionCount> ActionCount{this};
  // Read-only: no setter is given.
  IndexedProperty<&TCustomActionList::GetAction> Actions{this};
  Property<&TCustomActionList::GetImages, &TCustomActionList::SetImages> Images{this};
  // Exposes enabled_ under the name State; while false, IsShortCut takes no keys.
  Property<&TCustomActionList::GetEnabled, &TCustomActionList::SetEnabled> State{this};
  TActionEvent OnExecute;
  TActionEvent OnUpdate;
  // The first action whose shortcut (or a secondary one) is the key's takes it when it executes.
  virtual bool IsShortCut(TWMKey& Message);
  bool ExecuteAction(TBasicAction* Action);
  bool UpdateAction(TBasicAction* Action);
  void UpdateAll();
  void AddAction(TContainedAction* Action);
  void RemoveAction(TContainedAction* Action);

 private:
  // In index order, with no duplicates (AddAction ignores repeats).
  std::vector<TContainedAction*> actions_;
  TCustomImageList* images_ = nullptr;
  bool enabled_ = true;
};

class TActionList : public TCustomActionList {
 public:
  explicit TActionList(TComponent* AOwner) : TCustomActionList(AOwner) {}
};

// Copies an action's caption, enabled and visible state and hint into a control.
class TControlActionLink : public TBasicActionLink {
 public:
  // The control is not owned and must outlive the link.
  explicit TControlActionLink(TControl* Client) : client_(Client) {}
  void Changed() override;

 private:
  TControl* client_;
};
