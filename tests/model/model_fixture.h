// The model cache against the simulated viewer: a plug-in id of the test's own, a fresh cache
// for each model, the call log to count viewer calls.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "model/info.h"
#include "support/simulated_viewer.h"

class ModelTest : public SimulatedViewerTest {
 protected:
  static constexpr int kPluginId = 7;

  void SetUp() override {
    SimulatedViewerTest::SetUp();
    objects::modelInfo.setPluginId(kPluginId);
  }
  void TearDown() override {
    objects::modelInfo.reset();
    SimulatedViewerTest::TearDown();
  }

  void openSample() { load(std::string(CARBONET_SOURCE_DIR) + "/samples/house.model.json"); }
  void load(const std::string& path) {
    lumora::viewer().openModel(path);
    objects::modelInfo.reset();
    lumora::viewer().clearCalls();
  }
  void loadObjects(const std::string& objects) {
    openObjects(objects);
    objects::modelInfo.reset();
    lumora::viewer().clearCalls();
  }

  static std::vector<lumora::Call> calls(const std::string& name) {
    std::vector<lumora::Call> out;
    for (const auto& c : lumora::viewer().calls())
      if (c.name == name) out.push_back(c);
    return out;
  }
  static std::size_t count(const std::string& name) { return calls(name).size(); }
  // The value of one argument of a logged call ("capacity" of "id=3, capacity=1000").
  static std::string arg(const lumora::Call& c, const std::string& name) {
    std::size_t p = c.args.find(name + "=");
    if (p == std::string::npos) return {};
    p += name.size() + 1;
    return c.args.substr(p, c.args.find(',', p) - p);
  }
};
