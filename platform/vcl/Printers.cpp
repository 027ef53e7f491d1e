/*
 * Keeps the process's printer object over the printer list that winsim::printers reports. The list
 * and its names are read once, on first need, and kept until Refresh. The current index stays -1
 * until something asks for it, and only then is the default printer looked up. GetPrinter reads
 * the current entry, so it can trigger that lookup and throw EPrinter. Printer and SetPrinter keep
 * the single object in a function-local static pointer.
 */
#include "Printers.hpp"

#include <algorithm>

#include <winspool.h>

TPrinter::TPrinter() : names_(std::make_unique<TStringList>()) {}
TPrinter::~TPrinter() = default;

void TPrinter::load() {
  if (loaded_) return;
  infos_ = winsim::printers();
  names_->Clear();
  for (const winsim::PrinterInfo& p : infos_) names_->Add(UnicodeString(p.name));
  loaded_ = true;
}

TStrings* TPrinter::GetPrinters() {
  load();
  return names_.get();
}

int TPrinter::GetPrinterIndex() {
  // -1 means nothing has been chosen yet. SetPrinterIndex(-1) turns it into the default printer's
  // index or throws, so this never answers -1.
  if (index_ == -1) SetPrinterIndex(-1);
  return index_;
}

void TPrinter::SetPrinterIndex(int Value) {
  load();
  if (Value == -1) {
    const std::u16string name = winsim::defaultPrinter();
    auto it = std::find_if(infos_.begin(), infos_.end(), [&](const winsim::PrinterInfo& p) { return p.name == name; });
    if (name.empty() || it == infos_.end()) throw EPrinter(u"There is no default printer currently selected");
    Value = static_cast<int>(it - infos_.begin());
  }
  if (Value < 0 || Value >= static_cast<int>(infos_.size()) || infos_[static_cast<std::size_t>(Value)].driverFails)
    throw EPrinter(u"Printer selected is not valid");
  index_ = Value;
}

void TPrinter::GetPrinter(WCHAR* ADevice, WCHAR* ADriver, WCHAR* APort, NativeUInt& ADeviceMode) {
  const winsim::PrinterInfo& p = infos_[static_cast<std::size_t>(GetPrinterIndex())];
  auto put = [](WCHAR* out, const std::u16string& text) {
    if (!out) return;
    // At most MAX_PATH-1 characters are copied so that the closing zero still fits. With MAX_PATH
    // at 260, a 300-character name is cut to 259 characters.
    const std::size_t n = std::min<std::size_t>(text.size(), MAX_PATH - 1);
    text.copy(out, n);
    out[n] = 0;
  };
  put(ADevice, p.name);
  put(ADriver, std::u16string());
  put(APort, p.port);
  ADeviceMode = 0;
}

void TPrinter::Refresh() {
  loaded_ = false;
  index_ = -1;
}

namespace {
std::unique_ptr<TPrinter>& thePrinter() {
  static std::unique_ptr<TPrinter> p;
  return p;
}
}  // namespace

TPrinter* Printer() {
  if (!thePrinter()) thePrinter() = std::make_unique<TPrinter>();
  return thePrinter().get();
}

TPrinter* SetPrinter(TPrinter* NewPrinter) {
  TPrinter* old = thePrinter().release();
  thePrinter().reset(NewPrinter);
  return old;
}
