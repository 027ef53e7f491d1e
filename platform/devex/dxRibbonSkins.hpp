// Ribbon skins: the painters of ribbon and bar-button faces in the pack's three ribbon looks.
// Each Draw* paints into the device context in the skin's colours for the state (the skin's
// own state codes: 2 hot, 3 hot on the other part, 4 pressed, 6 hot and checked, 7 checked) and
// records the call, so a caller's sequence of painter calls can be checked.
#pragma once
#include <string>
#include <vector>

#include <Classes.hpp>
#include <Types.hpp>
#include <windows.h>

struct TdxSkinPaintCall {
  std::string method;
  TRect rect;
  int state = 0;  // -1 for DrawItemSeparator
  bool vertical = false;
  bool operator==(const TdxSkinPaintCall&) const = default;
};

class TdxCustomRibbonSkin : public TObject {
 public:
  ~TdxCustomRibbonSkin() override;
  virtual UnicodeString GetName() const = 0;

  // References of the holders; the skin is freed by its creator, not by the count.
  void AddReference() { ++refCount_; }
  void RemoveReference();
  int GetRefCount() const { return refCount_; }

  void DrawItemSeparator(HDC DC, const TRect& R, bool Vertical);
  void DrawLargeButton(HDC DC, const TRect& R, int AState);
  void DrawSmallButton(HDC DC, const TRect& R, int AState);
  void DrawLargeButtonDropButtonMainPart(HDC DC, const TRect& R, int AState);
  void DrawSmallButtonDropButtonMainPart(HDC DC, const TRect& R, int AState);
  void DrawLargeButtonDropButtonArrowPart(HDC DC, const TRect& R, int AState);
  void DrawSmallButtonDropButtonArrowPart(HDC DC, const TRect& R, int AState);
  void DrawArrowDown(HDC DC, const TRect& R, int AState);

  const std::vector<TdxSkinPaintCall>& PaintCalls() const { return calls_; }
  void ClearPaintCalls() { calls_.clear(); }

  // Live skin objects of the process (for leak checks).
  static int InstanceCount();

 protected:
  TdxCustomRibbonSkin();
  struct Palette {
    COLORREF face, hot, pressed, checked, border, arrow, separatorDark, separatorLight;
  };
  virtual Palette palette() const = 0;

 private:
  void face(const char* method, HDC DC, const TRect& R, int state);
  int refCount_ = 0;
  std::vector<TdxSkinPaintCall> calls_;
};

class TdxBlueRibbonSkin : public TdxCustomRibbonSkin {
 public:
  TdxBlueRibbonSkin() = default;
  UnicodeString GetName() const override { return u"Blue"; }

 protected:
  Palette palette() const override;
};

class TdxBlackRibbon2010Skin : public TdxCustomRibbonSkin {
 public:
  TdxBlackRibbon2010Skin() = default;
  UnicodeString GetName() const override { return u"Black2010"; }

 protected:
  Palette palette() const override;
};

class TdxWhiteRibbon2013Skin : public TdxCustomRibbonSkin {
 public:
  TdxWhiteRibbon2013Skin() = default;
  UnicodeString GetName() const override { return u"White2013"; }

 protected:
  Palette palette() const override;
};
