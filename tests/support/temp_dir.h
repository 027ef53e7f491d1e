// A fresh folder per test, removed afterwards, with its files' host and Windows (Z:) names.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "winsim.h"

class TempDir {
 public:
  // The folder is named prefix_pid_testname under the system temporary folder ("x" outside a
  // test), and anything left there under that name is removed first.
  explicit TempDir(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            (prefix + "_" + std::to_string(::getpid()) + "_" + (info ? info->name() : "x"));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  // The error_code overload keeps removal from throwing in the destructor.
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string host(const std::string& name) const { return (path_ / name).string(); }
  // The Windows form of the host path, as winsim maps it.
  std::u16string win(const std::string& name) const { return winsim::toWindowsPath(host(name)); }
  void put(const std::string& name, const std::string& bytes) const {
    // Writes the bytes unchanged, replacing any file of that name.
    std::ofstream(host(name), std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(host(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};
