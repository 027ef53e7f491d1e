// The function table bound against the simulated viewer: the viewer exports exactly the functions
// the plug-in calls and the nine that only the 64-bit additions call; every other name of the
// table stays unbound, so the plug-in's missing-function path is what the viewer really gives.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lumora_exports.h"
#include "shell/viewer_functions.h"

namespace {

const std::set<std::string> kCalledBy64BitAdditions = {
    "get_parent", "get_layers", "get_layer_objects", "get_systems", "get_system_objects",
    "get_groups", "get_group_objects", "get_zones", "get_zone_objects"};

std::set<std::string> calledByThePlugin() {
  std::set<std::string> names;
#define CALLED_NAME(R, name, params, args) names.insert(#name);
  CARBONET_VIEWER_CALLED(CALLED_NAME)
  CARBONET_VIEWER_EXTRA_CALLED(CALLED_NAME)
#undef CALLED_NAME
  return names;
}

TEST(ViewerBinding, TheViewerExportsWhatThePluginCallsAndNoOtherNameOfTheTable) {
  bind_host_functions();
  bind_extra_host_functions();
  const std::set<std::string> called = calledByThePlugin();
  ASSERT_EQ(called.size(), 92u);
  int bound = 0;
  for (int i = 0; i < viewer::slot::count; ++i) {
    const std::string name = viewer::functionName(i);
    const bool expected = called.count(name) || kCalledBy64BitAdditions.count(name);
    EXPECT_EQ(viewer::isBound(i), expected) << name;
    bound += viewer::isBound(i);
  }
  EXPECT_EQ(bound, 101);
  // The viewer's own list of its exports is the same set of names.
  const auto& exported = lumora::viewerFunctionNames();
  std::set<std::string> expectedNames = called;
  expectedNames.insert(kCalledBy64BitAdditions.begin(), kCalledBy64BitAdditions.end());
  EXPECT_EQ(std::set<std::string>(exported.begin(), exported.end()), expectedNames);
}

}  // namespace
