// GDI+ flat functions: graphics over a device context, solid and horizontal linear-gradient
// brushes with a preset blend, and rectangle fills.
//
// Supported here: fills are not anti-aliased; a pixel is covered when its centre lies inside the
// rectangle. Colours are 0xAARRGGBB and blend over what the device context holds (source over).
// A gradient with gamma correction blends its colours in linear light (gamma 2.2). Only the
// horizontal mode is drawn; the wrap mode tiles. Status codes are GDI+'s.
#pragma once
#include "windef.h"

typedef float REAL;
typedef DWORD ARGB;

enum GpStatus { Ok = 0, GenericError = 1, InvalidParameter = 2, NotImplemented = 6 };
enum LinearGradientMode { LinearGradientModeHorizontal = 0, LinearGradientModeVertical = 1 };
enum GpWrapMode { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeClamp = 4 };

struct GpRectF {
  REAL X, Y, Width, Height;
};

struct GpGraphics;
struct GpBrush;
struct GpSolidFill;
struct GpLineGradient;

extern "C" {
GpStatus WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
GpStatus WINAPI GdipDeleteGraphics(GpGraphics* graphics);
GpStatus WINAPI GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
GpStatus WINAPI GdipCreateLineBrushFromRect(const GpRectF* rect, ARGB color1, ARGB color2, LinearGradientMode mode,
                                            GpWrapMode wrap, GpLineGradient** brush);
// n colours at positions from 0 to 1; fewer than two are refused (InvalidParameter).
GpStatus WINAPI GdipSetLinePresetBlend(GpLineGradient* brush, const ARGB* colors, const REAL* positions, INT count);
GpStatus WINAPI GdipSetLineGammaCorrection(GpLineGradient* brush, BOOL useGammaCorrection);
GpStatus WINAPI GdipDeleteBrush(GpBrush* brush);
GpStatus WINAPI GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
GpStatus WINAPI GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
}

// The brush kinds are brushes to the functions that take any brush.
GpBrush* asBrush(GpSolidFill* b);
GpBrush* asBrush(GpLineGradient* b);
