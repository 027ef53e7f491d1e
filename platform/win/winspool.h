// Print spooler subset: the default printer and a printer's state. Printers are never printed
// to; they are the ones winsim::setPrinters lists.
#pragma once
#include "winerror.h"
#include "wintypes.h"

#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400

#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PAPER_JAM 0x00000008
#define PRINTER_STATUS_OFFLINE 0x00000080
#define PRINTER_STATUS_NOT_AVAILABLE 0x00001000
#define PRINTER_STATUS_OUT_OF_MEMORY 0x00200000

typedef struct _PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPVOID pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  LPVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2W, *LPPRINTER_INFO_2W;

extern "C" {
// The default printer's name; size counts characters with the zero. FALSE with
// ERROR_FILE_NOT_FOUND when there is none, ERROR_INSUFFICIENT_BUFFER (size set to the need)
// when it does not fit.
BOOL WINAPI GetDefaultPrinterW(LPWSTR buffer, LPDWORD size);
// Opens a listed printer by name (compared without case); ERROR_INVALID_PRINTER_NAME otherwise
// (a null name, the print server, included). Defaults are not supported and must be null.
BOOL WINAPI OpenPrinterW(LPWSTR name, HANDLE* printer, LPVOID defaults);
// Level 2 only (ERROR_INVALID_LEVEL otherwise): the record with its texts after it, as the
// printer was when it was opened. ERROR_INSUFFICIENT_BUFFER with the size needed.
// NOTE: differs from Windows: only name, port, attributes and status carry values.
BOOL WINAPI GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
BOOL WINAPI ClosePrinter(HANDLE printer);
}
