// The printer object over the spooler's printers.
#include <gtest/gtest.h>

#include <Printers.hpp>
#include <winsim.h>

namespace {

// Each test gets a fresh TPrinter over the three printers that SetUp installs, and TearDown
// empties the list again.
class VclPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    // Plotter is the default, so it is the one selected at first (index 1); the refusal test
    // expects choosing the third entry, Broken, to fail.
    winsim::setPrinters({{u"Laser", u"LPT1:"}, {u"Plotter", u"USB001"}, {u"Broken", u"FILE:", 0, 0, true}}, u"Plotter");
  }
  void TearDown() override { winsim::setPrinters({}, u""); }
  TPrinter printer;
};

TEST_F(VclPrinter, ListsAndChoosesPrinters) {
  ASSERT_EQ(printer.Printers->Count, 3);
  EXPECT_EQ(printer.Printers->Strings[0], u"Laser");
  EXPECT_EQ(printer.PrinterIndex, 1);  // the default one at first
  printer.PrinterIndex = 0;
  WCHAR device[MAX_PATH], driver[MAX_PATH], port[MAX_PATH];
  // Seeded with 7 so the check below shows that GetPrinter overwrites the mode with 0.
  NativeUInt mode = 7;
  printer.GetPrinter(device, driver, port, mode);
  EXPECT_EQ(std::u16string(device), u"Laser");
  EXPECT_EQ(std::u16string(port), u"LPT1:");
  EXPECT_EQ(std::u16string(driver), u"");
  EXPECT_EQ(mode, 0u);
  // Setting -1 goes back to the default printer, Plotter at index 1.
  printer.PrinterIndex = -1;
  EXPECT_EQ(printer.PrinterIndex, 1);
}

TEST_F(VclPrinter, RefusesWhatCannotBeCurrent) {
  for (int index : {3, -2, 2}) {  // outside the list, and a printer whose driver fails
    EXPECT_THROW(printer.PrinterIndex = index, EPrinter) << index;
  }
  EXPECT_EQ(printer.PrinterIndex, 1);  // unchanged
  // The list is kept until Refresh.
  winsim::setPrinters({{u"Other", u"COM1:"}}, u"");
  EXPECT_EQ(printer.Printers->Count, 3);
  // Refresh rereads the spooler: one printer and no default, so reading PrinterIndex then throws.
  printer.Refresh();
  EXPECT_EQ(printer.Printers->Count, 1);
  EXPECT_THROW(static_cast<void>(printer.PrinterIndex.get()), EPrinter);  // no default printer
}

TEST(VclPrinterObject, OneForTheProcessAndReplaceable) {
  TPrinter* first = Printer();
  EXPECT_EQ(Printer(), first);
  auto* mine = new TPrinter;
  // SetPrinter returns the object it replaces, here the one Printer() handed out before.
  TPrinter* old = SetPrinter(mine);
  EXPECT_EQ(old, first);
  EXPECT_EQ(Printer(), mine);
  // Puts the process object back and deletes the test's own object, which SetPrinter returns.
  delete SetPrinter(old);
}

}  // namespace
