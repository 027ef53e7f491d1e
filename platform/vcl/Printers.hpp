// Unit Printers: the printer object over the spooler's printers (winsim::setPrinters). Nothing
// is ever printed.
#pragma once
#include <memory>
#include <vector>

#include <winsim.h>

#include "Classes.hpp"
#include "SysUtils.hpp"

RTL_EXCEPTION(EPrinter, Exception);

class TPrinter : public TObject {
 public:
  TPrinter();
  ~TPrinter() override;
  // The printers' names, read from the spooler at first use and kept until Refresh.
  TStrings* GetPrinters();
  // The current printer: the default one until another is chosen; EPrinter "There is no
  // default printer currently selected" when there is none.
  int GetPrinterIndex();
  // -1 chooses the default printer. EPrinter "Printer selected is not valid" for an index
  // outside the list, or a printer whose driver cannot be loaded (winsim::PrinterInfo).
  void SetPrinterIndex(int Value);
  // The current printer's device (its name), driver and port, each into a buffer of MAX_PATH
  // characters that may be null; the device mode is 0.
  // NOTE: differs from Windows: the driver name is empty.
  void GetPrinter(WCHAR* ADevice, WCHAR* ADriver, WCHAR* APort, NativeUInt& ADeviceMode);
  // Forgets the list; the default printer becomes current.
  void Refresh();

  Property<&TPrinter::GetPrinters> Printers{this};
  Property<&TPrinter::GetPrinterIndex, &TPrinter::SetPrinterIndex> PrinterIndex{this};

 private:
  void load();
  std::unique_ptr<TStringList> names_;
  std::vector<winsim::PrinterInfo> infos_;
  bool loaded_ = false;
  int index_ = -1;
};

// The process's printer object, made at the first call.
TPrinter* Printer();
// Puts another printer object in place and answers the previous one (the caller owns it).
TPrinter* SetPrinter(TPrinter* NewPrinter);
