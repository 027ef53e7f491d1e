// What openpyxl reads of a workbook (tests/exporter/read_workbook.py): per sheet its cells with
// value, type, fill, font and borders, merges, outline levels, widths and the number of pictures.
#pragma once
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace testing_support {

inline nlohmann::json readWorkbook(const std::string& hostPath) {
  const std::string cmd = "/usr/bin/python3 " + std::string(CARBONET_SOURCE_DIR) + "/tests/exporter/read_workbook.py '" +
                          hostPath + "'";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return nlohmann::json();
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = ::pclose(p);
  EXPECT_EQ(status, 0) << out;
  return nlohmann::json::parse(out, nullptr, false);
}

}  // namespace testing_support
