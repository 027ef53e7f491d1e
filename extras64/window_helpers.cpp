// Window, drawing and control helpers.
#include <memory>
#include <vector>

#include <pngimage.hpp>
#include <windraw.h>

#include "extras64/shell_helpers.h"

void centreWindowOnScreen(HWND window) {
  RECT r;
  if (!GetWindowRect(window, &r)) return;
  const int width = r.right - r.left, height = r.bottom - r.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  // The free height is split one third above and two thirds below, so the window sits above
  // centre: a 1080-high screen and a 300-high window give y = (1080 - 300) / 3 = 260.
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 3;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void drawLineInColor(TCanvas* canvas, TColor color, const TRect& rect) {
  // The pen colour is put back afterwards, so the caller's later drawing keeps its own colour.
  const TColor saved = canvas->Pen->Color;
  canvas->Pen->Color = color;
  canvas->MoveTo(rect.Left, rect.Top);
  canvas->LineTo(rect.Right, rect.Bottom);
  canvas->Pen->Color = saved;
}

void drawBevelBox(TCanvas* canvas, bool sunken, const TRect& rect) {
  const TColor saved = canvas->Brush->Color;
  canvas->Brush->Color = clBtnFace;
  canvas->Brush->Style = bsSolid;
  RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  HDC dc = canvas->Handle;
  if (sunken) {
    // Sunken: the dark inner line goes on top and left and the outer line on bottom and right;
    // then a second outer edge one pixel inside also fills the middle.
    DrawEdge(dc, &r, BDR_SUNKENINNER, BF_TOP | BF_LEFT);
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_BOTTOM | BF_RIGHT);
    InflateRect(&r, -1, -1);
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_TOP | BF_LEFT | BF_MIDDLE);
  } else {
    DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_BOTTOM | BF_RIGHT);
    // Raised: the outer bottom-right edge is drawn first, then the rectangle shrinks on the right
    // and bottom and later on the top and left, so the inner edges sit one pixel inside.
    --r.right;
    --r.bottom;
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_TOP | BF_LEFT);
    ++r.left;
    ++r.top;
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_BOTTOM | BF_RIGHT | BF_MIDDLE);
  }
  canvas->Brush->Color = saved;
}

TWinControl* nextTabStopControl(TWinControl* parent, TWinControl* control, bool forward) {
  if (!parent) return nullptr;
  std::vector<TWinControl*> order;
  parent->GetTabOrderList(order);
  const int n = static_cast<int>(order.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (order[static_cast<std::size_t>(i)] == control) at = i;
  if (at < 0) return nullptr;
  for (int step = 1; step <= n; ++step) {
    // Adding n before the second modulo keeps the index non-negative going back: with five
    // controls, at 0 and step 1 give ((-1 % 5) + 5) % 5 = 4. Step n comes back to the control
    // itself, so it is returned when it is the only tab stop.
    const int i = ((forward ? at + step : at - step) % n + n) % n;
    TWinControl* c = order[static_cast<std::size_t>(i)];
    if (c->TabStop) return c;
  }
  return nullptr;
}

NativeInt checkedRadioTag(TWinControl* parent) {
  if (!parent) return -1;
  for (int i = 0; i < parent->ControlCount; ++i)
    if (auto* radio = dynamic_cast<TRadioButton*>(parent->GetControl(i)); radio && radio->Checked) return radio->Tag;
  return -1;
}

void checkRadioByTag(TWinControl* parent, NativeInt tag) {
  if (!parent) return;
  for (int i = 0; i < parent->ControlCount; ++i)
    if (auto* radio = dynamic_cast<TRadioButton*>(parent->GetControl(i)); radio && radio->Tag == tag) {
      radio->Checked = true;
      return;
    }
}

void stretchButtonsToParent(TWinControl* parent) {
  if (!parent) return;
  for (int i = 0; i < parent->ControlCount; ++i)
    if (auto* button = dynamic_cast<TButtonControl*>(parent->GetControl(i)))
      button->Width = parent->ClientWidth - 4 - button->Left;
}

void clearTextSilently(TCustomEdit* edit) {
  if (!edit) return;
  const TNotifyEvent handler = edit->OnChange;
  // With the handler detached, clearing the text fires no change event; the handler is restored
  // afterwards.
  edit->OnChange = nullptr;
  edit->Text = UnicodeString();
  edit->OnChange = handler;
}

LRESULT sendToDragTarget(const TMessage& message, bool& handled) {
  POINT cursor{};
  GetCursorPos(&cursor);
  // The message goes to the control under the mouse cursor, not to the one it came to; handled is
  // set only when there is such a control.
  TControl* target = FindDragTarget(TPoint(cursor.x, cursor.y), true);
  if (!target) return 0;
  handled = true;
  return target->Perform(message.Msg, message.WParam, message.LParam);
}

TMemoryStream* canvasRectToPng(TCanvas* canvas, const TRect& rect) {
  if (!canvas || rect.Width() <= 0 || rect.Height() <= 0) return nullptr;
  TBitmap bitmap(rect.Width(), rect.Height());
  // CAPTUREBLT also copies layered windows over the area; a failed copy gives null.
  if (!BitBlt(bitmap.Canvas->Handle, 0, 0, rect.Width(), rect.Height(), canvas->Handle, rect.Left, rect.Top,
              SRCCOPY | CAPTUREBLT))
    return nullptr;
  TPngImage png;
  png.Assign(&bitmap);
  // The unique_ptr frees the stream if saving throws; the caller owns the stream that is returned.
  auto stream = std::make_unique<TMemoryStream>();
  png.SaveToStream(stream.get());
  return stream.release();
}
