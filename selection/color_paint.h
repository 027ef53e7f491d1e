// Painting a selection colour or a colour gradient on a canvas: a colour swatch over a hatch
// when the colour is not opaque, a gradient bar (one colour, bands or a blend) and a framed
// gradient swatch over a checker pattern when the gradient is not opaque.
#pragma once
#include <cstdint>

#include <Classes.hpp>
#include <Graphics.hpp>

#include "selection/color.h"

// The colour's bytes R, G, B as a Windows colour value; the alpha is dropped.
TColor rgbaToColorRef(std::uint32_t rgba);
// The rectangle framed with a solid pen of the width and filled, each with its alpha, through
// the pack's shared paint canvas.
void fillRectAlpha(TCanvas* canvas, const TRect& rect, TColor pen, TColor brush, int penWidth, Byte penAlpha,
                   Byte brushAlpha);
// The colour (bytes R, G, B, A) in a one-pixel darker frame; a colour that is not opaque over a
// grey and white hatch; a disabled swatch at half its alpha.
void drawColorSwatch(TCanvas* canvas, const TRect& rect, std::uint32_t rgba, bool enabled);
// One point: its colour; Continuous: a blend of the points' colours evenly from the left edge to
// the right; any other type: one band per point.
void drawGradientBar(TCanvas* canvas, const TRect& rect, const predicate::Gradient& gradient);
// True without points or when a point's alpha is not 255.
bool hasTransparency(const predicate::Gradient& gradient);
// The rectangle filled with 3 x 3 squares of the two colours, from the device context's brush
// origin (one pattern brush for the library's life).
void checkerBrush(TCanvas* canvas, const TRect& rect, TColor background, TColor pattern);
// The gradient bar, over the checker pattern when it is not opaque, in a grey one-pixel frame.
void drawGradientSwatch(TCanvas* canvas, const TRect& rect, const predicate::Gradient& gradient);
