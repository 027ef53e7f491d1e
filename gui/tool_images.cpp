/*
 * Paints the tool-bar pictures into image lists and refits a FittedImageList to a button's ground.
 * Each picture is painted on a 16 x 16 bitmap filled first with the mask colour and added masked,
 * so whatever the painter leaves untouched turns transparent. A FittedImageList needs its pictures
 * added and keepDrawn called before fitToGround, which empties the list and rebuilds it from the
 * kept copies, so it can be called again for each new ground.
 */
#include "gui/tool_images.h"

#include <memory>

#include "shell/theme.h"

namespace gui::images {

namespace {
const TColor kMask = static_cast<TColor>(0xFF00FF);
}

void FittedImageList::keepDrawn() {
  drawn_.clear();
  for (int i = 0; i < Count; ++i) {
    // Each copy starts as the mask colour, so pixels GetBitmap leaves unpainted keep the colour
    // that fitToGround skips and AddMasked makes transparent.
    auto b = std::make_unique<TBitmap>();
    b->SetSize(Width, Height);
    b->Canvas->Brush->Color = kMask;
    b->Canvas->FillRect(TRect(0, 0, Width, Height));
    GetBitmap(i, b.get());
    drawn_.push_back(std::move(b));
  }
}

void FittedImageList::fitToGround(TColor ground) {
  // System colours are turned into RGB before the contrast is measured.
  ground = static_cast<TColor>(ColorToRGB(ground) & 0xFFFFFF);
  const bool dark = vcl_mx::contrastRatio(ground, clWhite) > vcl_mx::contrastRatio(ground, clBlack);
  auto lightened = [](TColor c, double t) {
    auto channel = [&](int shift) {
      const int v = (static_cast<int>(c) >> shift) & 0xFF;
      // Moves a channel the fraction t of the way to 255, rounded: with t = 0.3 a channel of 100
      // becomes 100 + 155 * 0.3 + 0.5, truncated to 147.
      return static_cast<int>(v + (255 - v) * t + 0.5) << shift;
    };
    return static_cast<TColor>(channel(0) | channel(8) | channel(16));
  };
  Clear();
  for (const auto& d : drawn_) {
    TBitmap b;
    b.SetSize(d->Width, d->Height);
    b.Canvas->Draw(0, 0, d.get());
    if (dark)
      for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x) {
          const TColor c = static_cast<TColor>(b.Canvas->Pixels[x][y] & 0xFFFFFF);
          if (c == kMask) continue;
          TColor fitted = c;
          // Tries 10 %, 20 % and so on of the way to white from the drawn colour, stopping at the
          // first that reaches 3:1; after step 10 the pixel is white.
          for (int step = 1; step <= 10 && vcl_mx::contrastRatio(fitted, ground) < 3.0; ++step)
            fitted = lightened(c, step / 10.0);
          if (fitted != c) b.Canvas->Pixels[x][y] = fitted;
        }
    AddMasked(&b, kMask);
  }
}

void prepare(TImageList* list) {
  list->Width = 16;
  list->Height = 16;
}

void add(TImageList* list, const std::function<void(TCanvas*)>& paint) {
  std::unique_ptr<TBitmap> b(new TBitmap());
  b->SetSize(16, 16);
  b->Canvas->Brush->Color = kMask;
  b->Canvas->FillRect(TRect(0, 0, 16, 16));
  paint(b->Canvas);
  list->AddMasked(b.get(), kMask);
}

void fill(TCanvas* canvas, TColor color, const TRect& rect) {
  canvas->Brush->Color = color;
  canvas->FillRect(rect);
}

void polygon(TCanvas* canvas, TColor color, std::initializer_list<TPoint> points) {
  canvas->Brush->Color = color;
  canvas->Pen->Color = color;
  canvas->Polygon(points);
}

void cross(TCanvas* canvas, TColor color, const TRect& rect) {
  canvas->Pen->Color = color;
  canvas->Pen->Width = 2;
  canvas->MoveTo(rect.Left, rect.Top);
  canvas->LineTo(rect.Right, rect.Bottom);
  canvas->MoveTo(rect.Right, rect.Top);
  canvas->LineTo(rect.Left, rect.Bottom);
  // The width goes back to 1 so that later strokes on the same canvas are thin.
  canvas->Pen->Width = 1;
}

void arrow(TCanvas* canvas, TColor color, bool up) {
  if (up) {
    polygon(canvas, color, {TPoint(8, 2), TPoint(14, 9), TPoint(2, 9)});
    fill(canvas, color, TRect(6, 9, 10, 14));
  } else {
    polygon(canvas, color, {TPoint(8, 14), TPoint(14, 7), TPoint(2, 7)});
    fill(canvas, color, TRect(6, 2, 10, 7));
  }
}

}  // namespace gui::images
