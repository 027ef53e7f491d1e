// Image lists.
#include "ImgList.hpp"

TCustomImageList::~TCustomImageList() = default;

// Any change of size drops every stored image, because each copy was made at the old size; setting
// the same size keeps them and fires nothing.
void TCustomImageList::SetWidth(int v) {
  if (v == width_) return;
  width_ = v;
  Clear();
}

void TCustomImageList::SetHeight(int v) {
  if (v == height_) return;
  height_ = v;
  Clear();
}

void TCustomImageList::changed() {
  if (OnChange) OnChange(this);
}

// Delegates with clNone, so the copy is opaque over a white background.
int TCustomImageList::Add(TBitmap* Image, TBitmap*) { return AddMasked(Image, clNone); }

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  if (!Image) throw EInvalidOperation(u"Invalid image");
  auto copy = std::make_unique<TBitmap>();
  copy->SetSize(width_, height_);
  // The copy is filled first, so any part a smaller image leaves uncovered takes the mask colour
  // (and so turns transparent) or white.
  copy->Canvas->Brush->Color = MaskColor == clNone ? clWhite : MaskColor;
  copy->Canvas->FillRect(TRect(0, 0, width_, height_));
  copy->Canvas->Draw(0, 0, Image);
  if (MaskColor != clNone) {
    copy->Transparent = true;
    copy->TransparentColor = MaskColor;
  }
  images_.push_back(Entry{std::move(copy), MaskColor});
  changed();
  return GetCount() - 1;
}

// Unlike Draw and GetBitmap, which quietly do nothing for a bad index, this throws.
void TCustomImageList::Delete(int Index) {
  if (Index < 0 || Index >= GetCount()) throw EInvalidOperation(u"Image index out of range");
  images_.erase(images_.begin() + Index);
  changed();
}

void TCustomImageList::Clear() {
  // Clearing an already empty list fires no OnChange.
  if (images_.empty()) return;
  images_.clear();
  changed();
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
  if (!Canvas || Index < 0 || Index >= GetCount()) return;
  TBitmap* img = images_[static_cast<std::size_t>(Index)].image.get();
  if (Enabled) {
    Canvas->Draw(X, Y, img);
    return;
  }
  // From the image itself: a transparent copy would lose the mask colour it is matched by.
  vclDrawGreyed(Canvas, X, Y, img, images_[static_cast<std::size_t>(Index)].mask);
}

bool TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
  if (!Image || Index < 0 || Index >= GetCount()) return false;
  Image->SetSize(width_, height_);
  Image->Canvas->Draw(0, 0, images_[static_cast<std::size_t>(Index)].image.get());
  return true;
}

void vclDrawGreyed(TCanvas* Canvas, int X, int Y, TBitmap* Image, TColor MaskColor) {
  TCanvas* src = Image->Canvas;
  // ColorToRGB turns the mask into the plain RGB form the pixels are compared in.
  TColor mask = MaskColor == clNone ? clNone : ColorToRGB(MaskColor);
  for (int y = 0; y < Image->Height; ++y)
    for (int x = 0; x < Image->Width; ++x) {
      TColor c = src->Pixels[x][y];
      if (mask != clNone && c == mask) continue;
      // For r=200, g=100, b=0, grey is (6000+5900)/100 = 119, and lightening gives 119+136/2 =
      // 187; black becomes 127 and white stays 255.
      int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      int grey = (r * 30 + g * 59 + b * 11) / 100;
      grey = grey + (255 - grey) / 2;
      Canvas->Pixels[X + x][Y + y] = static_cast<TColor>(grey | (grey << 8) | (grey << 16));
    }
}
