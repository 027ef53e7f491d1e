/*
 * Tests the printer and shell helpers against simulated spooler, shell and VCL layers. The
 * Printing fixture installs a printer list and a fresh global TPrinter before each test and clears
 * both afterwards, so printer indices and the chosen default do not carry over. The ShellHelpers
 * fixture resets the simulator and gives each test its own temporary folder. Results are checked
 * either directly or through the simulator's log of what was shown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <Forms.hpp>
#include <Printers.hpp>
#include <vclsim.h>
#include <wcrt.h>
#include <winspool.h>

#include "extras64/shell_helpers.h"
#include "support/temp_dir.h"

namespace {

// Three printers, "Plotter" the default; a fresh printer object per test.
class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    vclsim::reset();
    winsim::reset();
    winsim::setPrinters({{u"Laser", u"LPT1:"}, {u"Plotter", u"USB001"}, {u"Broken", u"FILE:", 0, 0, true}}, u"Plotter");
    // SetPrinter returns the previous global printer, which is deleted here.
    delete SetPrinter(new TPrinter);
  }
  void TearDown() override {
    winsim::setPrinters({}, u"");
    delete SetPrinter(nullptr);
    vclsim::reset();
    winsim::reset();
  }
};

TEST_F(Printing, DeviceAndPort) {
  WCHAR device[MAX_PATH] = u"-", port[MAX_PATH] = u"-";
  // Besides filling both names, the call makes the printer at that index current, so PrinterIndex
  // becomes 0.
  printerDeviceAndPort(Printer(), 0, device, port);
  EXPECT_EQ(std::u16string(device), u"Laser");
  EXPECT_EQ(std::u16string(port), u"LPT1:");
  EXPECT_EQ(Printer()->PrinterIndex, 0);
  printerDeviceAndPort(Printer(), 2, device, port);  // refused by the printer object: kept
  EXPECT_EQ(std::u16string(device), u"Laser");
  // A null device buffer is allowed; only the port is filled.
  printerDeviceAndPort(Printer(), 1, nullptr, port);
  EXPECT_EQ(std::u16string(port), u"USB001");
  // A null printer object is accepted, and the test goes on.
  printerDeviceAndPort(nullptr, 1, device, port);
  EXPECT_EQ(printerCount(), 3);
}

TEST_F(Printing, DefaultPrinter) {
  WCHAR name[MAX_PATH];
  DWORD size = MAX_PATH;
  ASSERT_TRUE(getDefaultPrinterName(name, size));
  EXPECT_EQ(std::u16string(name), u"Plotter");
  UnicodeString chosen;
  // defaultPrinterName returns the global printer and puts the default's name in its argument.
  EXPECT_EQ(defaultPrinterName(chosen), Printer());
  EXPECT_EQ(chosen, u"Plotter");
  Printer()->PrinterIndex = 0;
  // defaultPrinter also makes the default current, moving PrinterIndex from 0 to 1, which is
  // Plotter.
  EXPECT_EQ(defaultPrinter(), Printer());
  EXPECT_EQ(Printer()->PrinterIndex, 1);

  winsim::setPrinters({}, u"");
  // With no printers, both functions return null.
  EXPECT_EQ(defaultPrinterName(chosen), nullptr);
  EXPECT_EQ(defaultPrinter(), nullptr);
}

TEST_F(Printing, DefaultPrinterThatCannotBeCurrentIsShown) {
  winsim::setPrinters({{u"Laser", u"LPT1:"}, {u"Broken", u"FILE:", 0, 0, true}}, u"Broken");
  String caption;
  // The error dialog is modal; the handler records its caption instead of waiting for input.
  vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) { caption = f->Caption; });
  // A default that the printer object refuses to select gives null and an error dialog.
  EXPECT_EQ(defaultPrinter(), nullptr);
  EXPECT_EQ(caption, u"B\u0142\u0105d");
  vclsim::setModalHandler("Tdlg_message", nullptr);
}

TEST_F(Printing, ReadyAndItsStatusCodes) {
  struct Case {
    DWORD attributes, status;
    bool ready;
    int code;
  };
  // A paper jam alone still counts as ready. Offline, whether set by attribute or by status, gives
  // code 3 and wins over paused. Paused together with error gives 2. Error, not available or out
  // of memory give 4.
  for (const Case& c : {Case{0, 0, true, 0}, Case{0, PRINTER_STATUS_PAPER_JAM, true, 0},
                        Case{PRINTER_ATTRIBUTE_WORK_OFFLINE, 0, false, 3}, Case{0, PRINTER_STATUS_OFFLINE, false, 3},
                        Case{0, PRINTER_STATUS_PAUSED | PRINTER_STATUS_OFFLINE, false, 3},
                        Case{0, PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR, false, 2},
                        Case{0, PRINTER_STATUS_ERROR, false, 4}, Case{0, PRINTER_STATUS_NOT_AVAILABLE, false, 4},
                        Case{0, PRINTER_STATUS_OUT_OF_MEMORY, false, 4}}) {
    winsim::setPrinters({{u"Laser", u"LPT1:", c.attributes, c.status}}, u"Laser");
    // A new TPrinter in each case reads the list that was just set.
    TPrinter printer;
    int code = -1;
    EXPECT_EQ(printerReady(&printer, &code), c.ready) << c.attributes << " " << c.status;
    EXPECT_EQ(code, c.code) << c.attributes << " " << c.status;
  }
  int code = -1;
  EXPECT_FALSE(printerReady(nullptr, &code));
  // A null printer object gives code 1.
  EXPECT_EQ(code, 1);
  // Gone from the spooler since the list was read: cannot be opened, the status is left alone.
  TPrinter stale;
  ASSERT_EQ(stale.Printers->Count, 1);
  winsim::setPrinters({}, u"Laser");
  code = -1;
  EXPECT_FALSE(printerReady(&stale, &code));
  EXPECT_EQ(code, -1);
}

class ShellHelpers : public ::testing::Test {
 protected:
  void SetUp() override { winsim::reset(); }
  void TearDown() override { winsim::reset(); }
  TempDir dir{"shellhelpers"};
};

TEST_F(ShellHelpers, AssociatedProgramLooksAtAFreshTemporaryFile) {
  WCHAR saved[MAX_PATH];
  ASSERT_NE(_wgetcwd(saved, MAX_PATH), nullptr);
  // The current folder is set to the temporary folder so the test can check that the tmp.csv
  // already there is left alone.
  ASSERT_EQ(_wchdir(dir.win("").c_str()), 0);
  dir.put("tmp.csv", "the user's own");
  // The queued answer supplies a return value and a program path.
  winsim::pushAnswer("FindExecutableW", {42, u"C:\\Programs\\sheet.exe"});
  WCHAR program[MAX_PATH];
  EXPECT_TRUE(findAssociatedProgram(program, u"csv"));
  EXPECT_EQ(std::u16string(program), u"C:\\Programs\\sheet.exe");
  EXPECT_EQ(dir.get("tmp.csv"), "the user's own");
  ASSERT_EQ(winsim::shownLog().size(), 1u);
  // The simulator logs the file that was asked about, which must be a new file in the temporary
  // folder with the given extension.
  const std::u16string probe = winsim::shownLog()[0].text;
  WCHAR temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  EXPECT_EQ(probe.substr(0, std::u16string(temp).size()), std::u16string(temp));
  EXPECT_EQ(probe.substr(probe.size() - 4), u".csv");
  EXPECT_FALSE(std::filesystem::exists(winsim::toHostPath(probe)));                      // deleted when closed
  EXPECT_FALSE(std::filesystem::exists(winsim::toHostPath(probe.substr(0, probe.size() - 4))));  // and the reserved name
  EXPECT_FALSE(findAssociatedProgram(program, u"csv"));  // no association
  EXPECT_EQ(std::u16string(program), u"");
  winsim::pushAnswer("FindExecutableW", {42, u""});
  EXPECT_FALSE(findAssociatedProgram(program, u"csv"));  // success without a path
  _wchdir(saved);
}

TEST_F(ShellHelpers, ExplorerAndOpenDialog) {
  dir.put("f.txt", "x");
  // Only an existing file is shown. A missing one is refused before anything is logged.
  EXPECT_TRUE(showInExplorer(dir.win("f.txt").c_str()));
  EXPECT_FALSE(showInExplorer(dir.win("none.txt").c_str()));
  ASSERT_EQ(winsim::shownLog().size(), 1u);
  EXPECT_EQ(winsim::shownLog()[0].kind, "SHOpenFolderAndSelectItems");
  EXPECT_EQ(winsim::shownLog()[0].text, dir.win("f.txt"));

  // The queued answer accepts the dialog with a path. The logged text is the filter built from the
  // extension.
  winsim::pushAnswer("TOpenDialog", {1, u"C:\\data\\list.csv"});
  UnicodeString path(u"old");
  openFileDialogFor(path, u"csv");
  EXPECT_EQ(path, u"C:\\data\\list.csv");
  EXPECT_EQ(winsim::shownLog().back().text, u"Plik CSV|*.csv");
  openFileDialogFor(path, u"csv");  // cancelled
  // A cancelled dialog clears the path instead of keeping the old one.
  EXPECT_EQ(path, u"");
}

TEST_F(ShellHelpers, ErrorTextsAndTheBox) {
  UnicodeString text;
  // When the third argument is true, the code and a colon come before the system message, which
  // keeps its trailing CR LF.
  systemErrorText(text, ERROR_FILE_NOT_FOUND, true);
  EXPECT_EQ(text, u"2: The system cannot find the file specified.\r\n");
  systemErrorText(text, ERROR_FILE_NOT_FOUND, false);
  EXPECT_EQ(text, u"The system cannot find the file specified.\r\n");
  // An unknown code gives an empty text.
  systemErrorText(text, 54321, true);
  EXPECT_EQ(text, u"");
  SetLastError(ERROR_ACCESS_DENIED);
  lastErrorText(text, true);
  EXPECT_EQ(text, u"5: Access is denied.\r\n");
  SetLastError(ERROR_ACCESS_DENIED);
  // The box shows the last error's text without its code and has no owner.
  showLastErrorBox();
  ASSERT_EQ(winsim::shownLog().size(), 1u);
  EXPECT_EQ(winsim::shownLog()[0].caption, u"WinError");
  EXPECT_EQ(winsim::shownLog()[0].text, u"Access is denied.\r\n");
  EXPECT_EQ(winsim::shownLog()[0].flags, MB_OK);
  EXPECT_EQ(winsim::shownLog()[0].owner, nullptr);
}

TEST_F(ShellHelpers, TemporaryNamesAndTheProcess) {
  UnicodeString a, b;
  // Each call creates a real file whose name starts with tmp in the temporary folder, so the test
  // removes both afterwards.
  newTempFileName(a);
  newTempFileName(b);
  EXPECT_NE(a, b);
  WCHAR temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  EXPECT_EQ(a.str().substr(0, std::u16string(temp).size() + 3), std::u16string(temp) + u"tmp");
  EXPECT_TRUE(std::filesystem::exists(winsim::toHostPath(a.str())));
  std::filesystem::remove(winsim::toHostPath(a.str()));
  std::filesystem::remove(winsim::toHostPath(b.str()));

  winsim::setAdministrator(true);
  EXPECT_TRUE(isAdministrator());
  winsim::setAdministrator(false);
  EXPECT_FALSE(isAdministrator());
  winsim::setAdministrator(std::nullopt);
  EXPECT_FALSE(isWow64());
  EXPECT_FALSE(isWow64());  // the kept answer
}

}  // namespace
