// Controls of the GDI stand-in that Windows has no API for: the fixed-metric font mode for
// exact-pixel tests, device contexts over a part of a bitmap (for window surfaces), PNG in and
// out, and direct pixel access for tests. System code does not use it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "windef.h"

namespace gdisim {

// --- fonts ---
// In the fixed-metric mode every font, whatever its face, has a cell height of |lfHeight|
// (13 for 0), an ascent of 3/4 of it (rounded down), a descent of the rest, and every character
// an advance of (cell + 1) / 2, one pixel more when bold. A character other than a blank is drawn
// as a solid box over its advance less the last column, from row 2 of the cell to the row above
// the last; underline fills the last row. Nothing is anti-aliased. Off by default: fonts come
// from fontconfig (Tahoma, Arial, MS Sans Serif, Segoe UI ... fall back to DejaVu Sans, Courier
// New to DejaVu Sans Mono).
void setFixedMetricFonts(bool on);
bool fixedMetricFonts();
// The fontconfig family that draws a face name.
std::string hostFontFamily(const std::u16string& faceName);

// --- screen ---
// The screen's size in pixels (GetDeviceCaps HORZRES/VERTRES); 1920 x 1080 by default.
void setScreenSize(int width, int height);
int screenWidth();
int screenHeight();
constexpr int kPixelsPerInch = 96;

// --- surfaces ---
// A DC over the area of a bitmap (device coordinates start at the area's top-left corner); it
// never draws outside the area, whatever clip region the DC's user selects. The bitmap is not
// selected and must outlive the DC; free it with DeleteDC.
HDC createAreaDC(HBITMAP surface, const RECT& area);
// Writes a 24- or 32-bit bitmap (alpha ignored unless keepAlpha) or a monochrome one as PNG.
bool writePng(HBITMAP bitmap, const std::string& hostPath, bool keepAlpha = false);
// The same into bytes in memory (emptied first).
bool writePngBytes(HBITMAP bitmap, std::vector<unsigned char>& out, bool keepAlpha = false);
// Into the bytes when not null, else into the file.
bool writePng(HBITMAP bitmap, const std::string& hostPath, bool keepAlpha, std::vector<unsigned char>* bytes);
// Reads a PNG into a new top-down 32-bit bitmap with premultiplied alpha; NULL on failure.
HBITMAP readPng(const std::string& hostPath);

// --- inspection ---
// The pixel's colour as 0x00BBGGRR (CLR_INVALID outside), and its alpha byte for 32 bits.
COLORREF pixel(HBITMAP bitmap, int x, int y);
int alpha(HBITMAP bitmap, int x, int y);
// The bitmap selected into a memory DC (never NULL for a live memory DC).
HBITMAP selectedBitmap(HDC hdc);
// Live GDI objects other than stock objects, and live device contexts (for leak checks in tests).
std::size_t liveObjects();
std::size_t liveDCs();

}  // namespace gdisim
