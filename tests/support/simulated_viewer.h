// System code against the simulated viewer: a fresh viewer, scripted answers and profile for each
// test, and the viewer's functions bound by name from the program, as the plug-in binds them.
// Programs that include this link lumora_host.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "lumora_sim.h"
#include "shell/viewer_functions.h"
#include "support/temp_dir.h"
#include "winsim.h"

class SimulatedViewerTest : public ::testing::Test {
 protected:
  SimulatedViewerTest() : dir("viewer") {}
  void SetUp() override {
    winsim::setProfileDir(dir.host("profile"));
    winsim::reset();
    lumora::viewer().reset();
    bind_host_functions();
  }
  void TearDown() override {
    lumora::viewer().reset();
    winsim::reset();
  }

  lumora::Viewer& sim() { return lumora::viewer(); }

  // The viewer's texts for the plug-in id: "key=text" lines.
  void texts(int pluginId, const std::string& lines) {
    dir.put("lang.test", lines);
    ASSERT_TRUE(sim().loadTexts(pluginId, dir.host("lang.test")));
  }
  // The plug-in's shipped English texts.
  void shippedTexts(int pluginId) {
    ASSERT_TRUE(sim().loadTexts(pluginId, std::string(CARBONET_SOURCE_DIR) + "/data/carbonet_data/lang.en"));
  }
  void openSample() { sim().openModel(std::string(CARBONET_SOURCE_DIR) + "/samples/house.model.json"); }
  // Opens a model of the given objects (the inside of the "objects" array).
  void openObjects(const std::string& objects, const std::string& extra = "") {
    dir.put("m.model.json", "{\"format\": \"lumora-model\", \"name\": \"M\", " + extra + "\"objects\": [" + objects + "]}");
    sim().openModel(dir.host("m.model.json"));
  }

  // What the dialogs of one kind showed, in order.
  static std::vector<winsim::Shown> shown(const std::string& kind) {
    std::vector<winsim::Shown> v;
    for (const auto& s : winsim::shownLog())
      if (s.kind == kind) v.push_back(s);
    return v;
  }
  // The names of the viewer functions called, in order.
  std::vector<std::string> calledNames() {
    std::vector<std::string> v;
    for (const auto& c : sim().calls())
      if (!c.toPlugin) v.push_back(c.name);
    return v;
  }

  TempDir dir;
};
