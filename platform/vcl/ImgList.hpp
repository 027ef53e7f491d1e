// Image lists: images of one size, drawn enabled or greyed.
#pragma once
#include <memory>
#include <vector>

#include <Controls.hpp>

// Draws the bitmap greyed (each pixel's brightness as grey, lightened), leaving MaskColor pixels.
void vclDrawGreyed(TCanvas* Canvas, int X, int Y, TBitmap* Image, TColor MaskColor);

class TCustomImageList : public TComponent {
 public:
  explicit TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}
  ~TCustomImageList() override;
  int GetWidth() const { return width_; }
  void SetWidth(int v);
  int GetHeight() const { return height_; }
  void SetHeight(int v);
  int GetCount() const { return static_cast<int>(images_.size()); }
  Property<&TCustomImageList::GetWidth, &TCustomImageList::SetWidth> Width{this};
  Property<&TCustomImageList::GetHeight, &TCustomImageList::SetHeight> Height{this};
  Property<&TCustomImageList::GetCount> Count{this};
  TNotifyEvent OnChange;

  // Adds a copy of the image (cut or padded to the list's size); the mask is ignored. Answers
  // the new index.
  int Add(TBitmap* Image, TBitmap* Mask);
  // Adds a copy whose pixels of MaskColor are transparent.
  int AddMasked(TBitmap* Image, TColor MaskColor);
  void Delete(int Index);
  void Clear();
  // Draws image Index at (X, Y); disabled images are drawn greyed. An index outside the list
  // draws nothing.
  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
  // Copies image Index into the bitmap; false for an index outside the list.
  bool GetBitmap(int Index, TBitmap* Image);

 private:
  struct Entry {
    std::unique_ptr<TBitmap> image;
    TColor mask;
  };
  void changed();
  int width_ = 16;
  int height_ = 16;
  std::vector<Entry> images_;
};

class TImageList : public TCustomImageList {
 public:
  explicit TImageList(TComponent* AOwner) : TCustomImageList(AOwner) {}
};
