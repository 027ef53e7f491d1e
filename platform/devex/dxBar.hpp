// Bar manager, bars and bar items. The items' captions and hints are kept and logged when they
// change (the bars repaint with them); the manager's look-and-feel carries the skin name.
#pragma once
#include <Classes.hpp>

#include "cxLookAndFeels.hpp"

class TdxBarManager;

// The caption and hint setters log and count each change; Enabled is set silently and only gates
// Click.
class TdxBarItem : public TComponent {
 public:
  explicit TdxBarItem(TComponent* AOwner) : TComponent(AOwner) {}
  UnicodeString GetCaption() const { return caption_; }
  void SetCaption(UnicodeString v);
  UnicodeString GetHint() const { return hint_; }
  void SetHint(UnicodeString v);
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  Property<&TdxBarItem::GetCaption, &TdxBarItem::SetCaption> Caption{this};
  Property<&TdxBarItem::GetHint, &TdxBarItem::SetHint> Hint{this};
  Property<&TdxBarItem::GetEnabled, &TdxBarItem::SetEnabled> Enabled{this};
  TNotifyEvent OnClick;
  virtual void Click();
  // Times the item was told to repaint (a caption or hint set).
  int Updates() const { return updates_; }

 private:
  UnicodeString caption_, hint_;
  bool enabled_ = true;
  // Only a changed caption or hint raises this count.
  int updates_ = 0;
};

// This class and the four item classes below add only a constructor, so they differ from
// TdxBarItem in type alone.
class TdxBarButton : public TdxBarItem {
 public:
  explicit TdxBarButton(TComponent* AOwner) : TdxBarItem(AOwner) {}
};
class TdxBarLargeButton : public TdxBarButton {
 public:
  explicit TdxBarLargeButton(TComponent* AOwner) : TdxBarButton(AOwner) {}
};
class TdxBarSubItem : public TdxBarItem {
 public:
  explicit TdxBarSubItem(TComponent* AOwner) : TdxBarItem(AOwner) {}
};
class TdxBarStatic : public TdxBarItem {
 public:
  explicit TdxBarStatic(TComponent* AOwner) : TdxBarItem(AOwner) {}
};
class TdxBarSeparator : public TdxBarItem {
 public:
  explicit TdxBarSeparator(TComponent* AOwner) : TdxBarItem(AOwner) {}
};

// A bar lives in a TdxBars collection, and its caption setter logs under that collection's
// manager.
class TdxBar : public TCollectionItem {
 public:
  explicit TdxBar(TCollection* Collection) : TCollectionItem(Collection) {}
  UnicodeString GetCaption() const { return caption_; }
  void SetCaption(UnicodeString v);
  Property<&TdxBar::GetCaption, &TdxBar::SetCaption> Caption{this};
  // An empty caption falls back to the collection item's default display name.
  UnicodeString GetDisplayName() const override { return caption_.IsEmpty() ? TCollectionItem::GetDisplayName() : caption_; }

 private:
  UnicodeString caption_;
};

// The collection is created with ItemClass<TdxBar>(), which is what makes the static_casts in Add
// and GetItem hold.
class TdxBars : public TCollection {
 public:
  explicit TdxBars(TdxBarManager* manager);
  TdxBar* Add() { return static_cast<TdxBar*>(TCollection::Add()); }
  TdxBar* GetItem(int i) const { return static_cast<TdxBar*>(TCollection::GetItem(i)); }
  IndexedProperty<&TdxBars::GetItem> Items{this};
  // Returns the manager passed at construction; bar captions use it to name their log lines.
  TdxBarManager* Manager() const { return manager_; }

 private:
  TdxBarManager* manager_;
};

// Owns its look-and-feel and its bars collection: both are created in the constructor and deleted
// in the destructor, bars first.
class TdxBarManager : public TComponent {
 public:
  explicit TdxBarManager(TComponent* AOwner);
  ~TdxBarManager() override;
  TcxLookAndFeel* GetLookAndFeel() const { return lookAndFeel_; }
  TdxBars* GetBars() const { return bars_; }
  Property<&TdxBarManager::GetLookAndFeel> LookAndFeel{this};
  Property<&TdxBarManager::GetBars> Bars{this};

 private:
  TcxLookAndFeel* lookAndFeel_;
  TdxBars* bars_;
};
