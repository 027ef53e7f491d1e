// The viewer that lacks some functions: a plug-in finds nothing under those names.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include <windows.h>

#include "lumora_exports.h"

namespace {

// Splits the comma-separated LUMORA_OMITTED_FUNCTIONS list into names, then checks both
// directions: a viewer function is missing from the executable exactly when it is listed, and
// every listed name is itself a viewer function.
TEST(PartialViewer, LacksExactlyTheListedFunctions) {
  std::set<std::string> omitted;
  std::stringstream list(LUMORA_OMITTED_FUNCTIONS);
  for (std::string name; std::getline(list, name, ',');) omitted.insert(name);
  ASSERT_FALSE(omitted.empty());
  // A null module name gives the running executable, so GetProcAddress finds only what the viewer
  // itself exports.
  HMODULE exe = GetModuleHandleW(nullptr);
  for (const auto& name : lumora::viewerFunctionNames())
    EXPECT_EQ(GetProcAddress(exe, name.c_str()) == nullptr, omitted.count(name) == 1) << name;
  for (const auto& name : omitted)
    EXPECT_NE(std::find(lumora::viewerFunctionNames().begin(), lumora::viewerFunctionNames().end(), name),
              lumora::viewerFunctionNames().end())
        << name << " is no viewer function";
}

}  // namespace
