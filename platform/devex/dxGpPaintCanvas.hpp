// The pack's shared GDI+ paint canvas and its two-colour hatch fill, for painting with alpha on
// a device context.
#pragma once
#include <Classes.hpp>
#include <Graphics.hpp>
#include <windows.h>

class TdxGPCanvas {
 public:
  // Painting goes to the device context between BeginPaint and EndPaint; EInvalidOperation for a
  // rectangle or an end outside a begin.
  void BeginPaint(HDC DC, const TRect& R);
  void EndPaint();
  bool IsPainting() const { return dc_ != nullptr; }
  // The rectangle framed inside its edge by a pen of the width (psSolid; psClear draws no frame)
  // and filled with the brush colour inside the frame; alphas from 0 (nothing) to 255.
  void Rectangle(const TRect& R, TColor PenColor, TColor BrushColor, float PenWidth, TPenStyle PenStyle, Byte PenAlpha,
                 Byte BrushAlpha);

 private:
  HDC dc_ = nullptr;
};

// The canvas the whole library shares.
TdxGPCanvas* dxGPPaintCanvas();

// A checkerboard of squares of Step pixels from the rectangle's top left corner, Color1 first,
// blended onto the device context with the alphas.
void dxGpFillHatch(HDC DC, const TRect& R, TColor Color1, TColor Color2, int Step, Byte Alpha1, Byte Alpha2);
