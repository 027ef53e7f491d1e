// What openpyxl reads of a workbook (tests/exporter/read_workbook.py): per sheet its cells with
// value, type, fill, font and borders, merges, outline levels, widths and the number of pictures.
#pragma once
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

// The rows of a workbook's first sheet as openpyxl reads them: their number and the first cell
// of the last one, or -1 when it does not open the file.
inline std::pair<int, std::string> openpyxlRows(const std::string& hostPath) {
  const std::string cmd =
      "/usr/bin/python3 -c 'import openpyxl, sys\n"
      "rows = list(openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0].iter_rows(values_only=True))\n"
      "print(len(rows), rows[-1][0] if rows else \"\")' '" + hostPath + "' 2>/dev/null";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return {-1, ""};
  char buf[256] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  if (::pclose(p) != 0 || n == 0) return {-1, ""};
  std::string out(buf, n);
  const std::size_t blank = out.find(' ');
  if (blank == std::string::npos) return {-1, ""};
  std::string last = out.substr(blank + 1);
  while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
  return {std::atoi(out.c_str()), last};
}

// LibreOffice, the outside check of a user's spreadsheet program, where it is installed (CI does
// not install it).
inline bool haveLibreOffice() { return ::access("/usr/bin/soffice", X_OK) == 0; }

// The first sheet's rows as LibreOffice converts the workbook to CSV (UTF-8, comma-separated),
// with a profile of its own under the work folder; empty when it converts nothing.
inline std::vector<std::string> libreOfficeRows(const std::string& hostPath, const std::string& workFolder) {
  namespace fs = std::filesystem;
  fs::create_directories(workFolder);
  const std::string cmd = "/usr/bin/soffice -env:UserInstallation=file://" + workFolder +
                          "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" +
                          workFolder + "' '" + hostPath + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(fs::path(workFolder) / (fs::path(hostPath).stem().string() + ".csv"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string row = text.substr(at, end - at);
    if (!row.empty() && row.back() == '\r') row.pop_back();
    rows.push_back(row);
    at = end + 1;
  }
  return rows;
}

}  // namespace testing_support
