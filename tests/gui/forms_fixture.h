// A plug-in base of the test's own for the forms, over the simulated viewer.
#pragma once
#include <Graphics.hpp>
#include <oleacc.h>
#include <vclsim.h>

#include <algorithm>

#include "model/data_sheet.h"
#include "model/info.h"
#include "model/moravel_map.h"
#include "shell/plugin_base.h"
#include "shell/theme.h"
#include "support/simulated_viewer.h"

// The height of the text painted in a cell of a picture: the rows holding pixels that stand out
// from the cell's ground at their row (the ground taken 2 pixels in from the left).
inline int paintedTextHeight(TBitmap& picture, const TRect& r) {
  int top = r.Bottom, bottom = r.Top - 1;
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
    const TColor ground = static_cast<TColor>(picture.Canvas->Pixels[r.Left + 2][y]);
    for (int x = r.Left + 2; x < r.Right - 2; ++x)
      if (vcl_mx::contrastRatio(static_cast<TColor>(picture.Canvas->Pixels[x][y]), ground) > 1.6) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  }
  return bottom - top + 1;
}

class FormsTest : public SimulatedViewerTest {
 protected:
  FormsTest() : plugin(nullptr, u"carbonet.dll") {}
  void SetUp() override {
    SimulatedViewerTest::SetUp();
    plugin.pluginId = 5;
    objects::modelInfo.setPluginId(5);
    map.referenceData = &sheet;
    openSample();
  }
  void TearDown() override {
    vclsim::clearModalHandlers();
    SimulatedViewerTest::TearDown();
  }
  static DataRow row(const char16_t* kvtl, UnitOfRef unit, std::vector<String> user = {}) {
    DataRow r;
    r.elementClass = u"IfcWall";
    r.moravelClass = u"MC";
    r.kvtl = kvtl;
    r.unitOfRef = unit;
    r.co2 = 0.02;
    r.h2o = 1;
    r.energy = 2;
    r.budget = 3;
    r.userTexts = std::move(user);
    return r;
  }

  // The cell's name as a screen reader asks for it (WM_GETOBJECT), or "<refused>".
  static std::u16string accessibleName(TWinControl* grid, int col, int row) {
    IAccessible* acc = nullptr;
    LRESULT r = SendMessageW(grid->Handle, WM_GETOBJECT, 0, OBJID_CLIENT);
    if (!r || ObjectFromLresult(r, IID_IAccessible, 0, reinterpret_cast<void**>(&acc)) != S_OK || !acc) return u"<none>";
    VARIANT child;
    child.vt = VT_I4;
    child.lVal = row * 1000 + col + 1;
    BSTR b = nullptr;
    HRESULT hr = acc->get_accName(child, &b);
    acc->Release();
    if (hr != S_OK) return u"<refused>";
    std::u16string name(b ? b : u"", SysStringLen(b));
    SysFreeString(b);
    return name;
  }

  cpp::PluginBase plugin;
  DataSheet sheet;
  MoravelMap map;
};
