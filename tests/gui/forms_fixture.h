// A plug-in base of the test's own for the forms, over the simulated viewer.
#pragma once
#include <vclsim.h>

#include "model/data_sheet.h"
#include "model/info.h"
#include "model/moravel_map.h"
#include "shell/plugin_base.h"
#include "support/simulated_viewer.h"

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

  cpp::PluginBase plugin;
  DataSheet sheet;
  MoravelMap map;
};
