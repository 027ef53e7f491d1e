// The ribbon: tabs, contexts and the application button, painted with the colour scheme (a
// ribbon skin) it is given. The ribbon owns the scheme objects set on it: setting another one
// frees the one held.
#pragma once
#include <Controls.hpp>

#include "dxRibbonSkins.hpp"

class TdxRibbon;
class TdxBarManager;

class TdxRibbonTab : public TCollectionItem {
 public:
  explicit TdxRibbonTab(TCollection* Collection) : TCollectionItem(Collection) {}
  UnicodeString GetCaption() const { return caption_; }
  void SetCaption(UnicodeString v);
  Property<&TdxRibbonTab::GetCaption, &TdxRibbonTab::SetCaption> Caption{this};

 private:
  UnicodeString caption_;
};

class TdxRibbonContext : public TCollectionItem {
 public:
  explicit TdxRibbonContext(TCollection* Collection) : TCollectionItem(Collection) {}
  UnicodeString GetCaption() const { return caption_; }
  void SetCaption(UnicodeString v);
  Property<&TdxRibbonContext::GetCaption, &TdxRibbonContext::SetCaption> Caption{this};

 private:
  UnicodeString caption_;
};

template <class Item>
class TdxRibbonCollection : public TCollection {
 public:
  explicit TdxRibbonCollection(TdxRibbon* ribbon) : TCollection(ItemClass<Item>()), ribbon_(ribbon) {}
  Item* Add() { return static_cast<Item*>(TCollection::Add()); }
  Item* GetItem(int i) const { return static_cast<Item*>(TCollection::GetItem(i)); }
  IndexedProperty<&TdxRibbonCollection::GetItem> Items{this};
  TdxRibbon* Ribbon() const { return ribbon_; }

 private:
  TdxRibbon* ribbon_;
};

class TdxRibbonApplicationButton : public TPersistent {
 public:
  explicit TdxRibbonApplicationButton(TdxRibbon* ribbon) : ribbon_(ribbon) {}
  UnicodeString GetText() const { return text_; }
  void SetText(UnicodeString v);
  Property<&TdxRibbonApplicationButton::GetText, &TdxRibbonApplicationButton::SetText> Text{this};

 private:
  TdxRibbon* ribbon_;
  UnicodeString text_;
};

class TdxRibbon : public TCustomControl {
 public:
  explicit TdxRibbon(TComponent* AOwner);
  ~TdxRibbon() override;
  TdxRibbonCollection<TdxRibbonTab>* GetTabs() const { return tabs_; }
  TdxRibbonCollection<TdxRibbonContext>* GetContexts() const { return contexts_; }
  TdxRibbonApplicationButton* GetApplicationButton() const { return appButton_; }
  TdxCustomRibbonSkin* GetColorScheme() const { return scheme_; }
  // The bar manager whose bars the ribbon's groups show (not owned).
  TdxBarManager* GetBarManager() const { return barManager_; }
  void SetBarManager(TdxBarManager* v) { barManager_ = v; }
  // Takes the skin (frees the one held before, unless it is the same object).
  void SetColorScheme(TdxCustomRibbonSkin* v);
  Property<&TdxRibbon::GetTabs> Tabs{this};
  Property<&TdxRibbon::GetContexts> Contexts{this};
  Property<&TdxRibbon::GetApplicationButton> ApplicationButton{this};
  Property<&TdxRibbon::GetColorScheme, &TdxRibbon::SetColorScheme> ColorScheme{this};
  Property<&TdxRibbon::GetBarManager, &TdxRibbon::SetBarManager> BarManager{this};

 protected:
  void Paint() override;
  TdxRibbonCollection<TdxRibbonTab>* tabs_;
  TdxRibbonCollection<TdxRibbonContext>* contexts_;
  TdxRibbonApplicationButton* appButton_;
  TdxCustomRibbonSkin* scheme_ = nullptr;
  TdxBarManager* barManager_ = nullptr;
};
