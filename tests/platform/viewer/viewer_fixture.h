// A fresh viewer with a profile of its own for each test, and the viewer's functions as a plug-in
// finds them: by name in the executable.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <windows.h>

#include "lumora_sim.h"
#include "winsim.h"

class ViewerTest : public ::testing::Test {
 public:
  template <typename F>
  static F fn(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), name)));
  }

 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lumora-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    winsim::setProfileDir((dir_ / "profile").string());
    winsim::reset();
    lumora::viewer().reset();
  }
  void TearDown() override {
    lumora::viewer().reset();
    winsim::reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string file(const std::string& name, const std::string& text) const {
    std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Opens a model of the given objects (the inside of the "objects" array).
  void openObjects(const std::string& objects, const std::string& extra = "") {
    lumora::viewer().openModel(
        file("m.model.json", "{\"format\": \"lumora-model\", \"name\": \"M\", " + extra + "\"objects\": [" + objects + "]}"));
  }


  std::filesystem::path dir_;
};
