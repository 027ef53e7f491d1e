// What the control-library tests share: a log of what happened, and a clean platform per test
// with fixed-metric fonts.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gdisim.h>
#include <vclsim.h>

namespace vcltest {

inline std::vector<std::string> g_log;
inline void note(const std::string& s) { g_log.push_back(s); }

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    vclsim::reset();
    winsim::reset();
    gdisim::setFixedMetricFonts(true);
    g_log.clear();
  }
  void TearDown() override {
    vclsim::reset();
    winsim::reset();
  }
};

}  // namespace vcltest
