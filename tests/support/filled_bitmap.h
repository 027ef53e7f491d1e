// A bitmap of one colour, for painting tests and pictures made by tests.
#pragma once
#include <memory>

#include <Graphics.hpp>

namespace testing_support {

inline std::unique_ptr<TBitmap> filledBitmap(int w, int h, TColor color) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  b->GetCanvas()->GetBrush()->SetColor(color);
  b->GetCanvas()->FillRect(TRect(0, 0, w, h));
  return b;
}

}  // namespace testing_support
