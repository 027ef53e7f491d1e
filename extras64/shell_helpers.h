// Small helpers around windows, separated-text fields and conversions.
#pragma once
#include <Classes.hpp>
#include <Controls.hpp>
#include <Graphics.hpp>
#include <StdCtrls.hpp>
#include <SysUtils.hpp>
#include <System.hpp>
#include <Types.hpp>
#include <windows.h>

// Labels A, B, ... Z, AA, BB, ... ZZ, AAA, ...
struct LetterCounter {
  char16_t letter = u'A';
  std::int32_t count = 1;
  UnicodeString next();
};

int centredLeft(int width, int areaWidth);
int centredTop(int height, int areaHeight);
int inflateRectBy(TRect& destination, const TRect& source, int dx, int dy);
// kind 0 "Błąd" (error icon), 1 "Uwaga" (OK/Cancel, question), else no caption; owned by the
// control's window or none. The text is cut at 500 characters.
int messageBoxf(int kind, TWinControl* owner, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool isShiftDown();
bool isAltDown();
// Horizontally centred, a third of the free height from the top; size, activation and z-order kept.
void centreWindowOnScreen(HWND window);
// A line from the top left to the bottom right corner; the pen colour is put back.
void drawLineInColor(TCanvas* canvas, TColor color, const TRect& rect);
// A button-face box with sunken or raised edges; the brush colour is put back.
void drawBevelBox(TCanvas* canvas, bool sunken, const TRect& rect);
// The next (or previous) control with TabStop in the parent's tab order, wrapping around; null
// when the control is not in it.
TWinControl* nextTabStopControl(TWinControl* parent, TWinControl* control, bool forward);
// The Tag of the first checked radio button among the direct children; -1 when none.
NativeInt checkedRadioTag(TWinControl* parent);
void checkRadioByTag(TWinControl* parent, NativeInt tag);
// Direct button children reach to 4 pixels before the parent's right edge.
void stretchButtonsToParent(TWinControl* parent);
// Empties the edit without firing its OnChange.
void clearTextSilently(TCustomEdit* edit);
// Sends the message to the control under the mouse cursor (disabled ones included) and sets
// handled; 0 and handled left alone when there is none.
LRESULT sendToDragTarget(const TMessage& message, bool& handled);
// The rectangle of the canvas as a PNG image in a new stream (the caller owns it); null when
// the copy fails.
TMemoryStream* canvasRectToPng(TCanvas* canvas, const TRect& rect);

// Printers, through the control library's printer object. Device and port buffers hold
// MAX_PATH characters; a null one is skipped.
class TPrinter;
// Makes the index current and answers its device and port; an error leaves them as they were.
void printerDeviceAndPort(TPrinter* printer, int index, WCHAR* device, WCHAR* port);
// The system's default printer's name; size in characters with the zero.
bool getDefaultPrinterName(WCHAR* buffer, DWORD& size);
// The printer object, with the default printer's name; null when the system names none.
TPrinter* defaultPrinterName(UnicodeString& name);
// The printer object with the default printer made current; on an error its message is shown
// in a "Błąd" box and the answer is null.
TPrinter* defaultPrinter();
int printerCount();
// Status: 0 ready, 1 no printer object, 2 paused, 3 offline, 4 in error, not available or out
// of memory; left alone when the printer cannot be asked.
bool printerReady(TPrinter* printer, int* status);

// The shell and the system.
// The program that opens files of the extension (program holds MAX_PATH characters).
bool findAssociatedProgram(WCHAR* program, const WCHAR* extension);
// Opens the path's folder in the shell with the item selected.
bool showInExplorer(const WCHAR* path);
// The file chosen in an open dialog for the extension, or the empty text.
void openFileDialogFor(UnicodeString& path, const UnicodeString& extension);
void showLastErrorBox();
// The system's text for the code; with the code: "<code>: <text>"; empty when there is none.
void systemErrorText(UnicodeString& text, DWORD code, bool withCode);
void lastErrorText(UnicodeString& text, bool withCode);
// A new empty file "tmp..." in the temporary folder, or the empty text.
void newTempFileName(UnicodeString& name);
bool isAdministrator();
// Asked of the system once, then answered from the kept result.
bool isWow64();
// The bytes the memory manager has handed out, in 32-bit arithmetic.
std::uint32_t allocatedBytes();

// Separated-text fields (default separator ",").
AnsiString& splitFirstField(AnsiString& first, AnsiString& text, const char* separator);
UnicodeString& wsplitFirstField(UnicodeString& first, UnicodeString& text, const WCHAR* separator);
int takeIntField(AnsiString& text, int defaultValue);
TFontStyles takeFontStylesField(AnsiString& text);
TFontStyles fontStylesOfInt(int value);
int intOfFontStyles(TFontStyles styles);
void appendField(AnsiString& text, const char* value, const char* separator);
void appendTextField(AnsiString& text, const char* value);
void appendIntField(AnsiString& text, int value);
void appendFontStylesField(AnsiString& text, TFontStyles styles);
AnsiString& fieldAt(AnsiString& field, const char* text, int index, char separator);
int intFieldAt(const char* text, int index, char separator);

// The ANSI code page form in one shared buffer, valid until the next call of either.
const char* ansiOf(const UnicodeString& text);
const char* ansiOfWide(const WCHAR* text);
bool textToDouble(const char* text, double& value);
bool wtextToDouble(const WCHAR* text, double& value);
double textToDoubleOr(const AnsiString& text, double defaultValue);
bool pointTextToDouble(const char* text, double& value);
bool wpointTextToDouble(const WCHAR* text, double& value);
// YYMMDD (years below 60 are 20xx); the current date and time with failed set otherwise.
// An impossible day of a month raises EConvertError.
TDateTime dateOfYymmdd(const char* text, bool& failed);
UnicodeString& columnLetters(UnicodeString& out, int number);
void removeTwoWideChars(UnicodeString& text, char16_t a, char16_t b);
void formatText(UnicodeString& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
