// The model cache against the simulated viewer: the viewer's functions bound by name as the
// plug-in binds them, a plug-in id of the test's own, the call log to count viewer calls.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "model/info.h"
#include "platform/viewer/viewer_fixture.h"
#include "shell/viewer_functions.h"

class ModelTest : public ViewerTest {
 protected:
  static constexpr int kPluginId = 7;

  void SetUp() override {
    ViewerTest::SetUp();
    bind_host_functions();
    objects::modelInfo.setPluginId(kPluginId);
  }
  void TearDown() override {
    objects::modelInfo.reset();
    ViewerTest::TearDown();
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
