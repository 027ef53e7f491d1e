// The GDI stand-in's objects: tagged handles, bitmaps held in memory, regions as lists of
// disjoint rectangles, and device-context state. Internal to platform/win.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "winbase.h"
#include "wingdi.h"
#include "winuser.h"

namespace gdi {

enum class Kind : std::uint32_t { Pen = 1, Brush, Font, Bitmap, Region, DC };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object();
  std::uint32_t magic = 0x47444930;  // "GDI0"
  Kind kind;
  bool stock = false;
  int selectedIn = 0;  // how many DCs (or saved DC states) hold it selected
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  int width = 0, height = 0, bpp = 32, stride = 0;
  std::vector<std::uint8_t> bits;  // top-down rows
  struct DC* owner = nullptr;      // the memory DC it is selected into
  COLORREF get(int x, int y) const;  // 1 bpp: 0 black, 0xFFFFFF white
  std::uint8_t alpha(int x, int y) const;
  void set(int x, int y, COLORREF c);
  void setArgb(int x, int y, std::uint32_t argb);  // B,G,R,A bytes for 32 bpp
  std::uint32_t argb(int x, int y) const;
  std::uint8_t* row(int y) { return bits.data() + static_cast<std::size_t>(y) * stride; }
};
std::shared_ptr<Bitmap> makeBitmap(int width, int height, int bpp, int rowAlign);

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PS_SOLID;  // PS_STYLE_MASK part
  int width = 1;
  bool geometric = false;
  COLORREF color = 0;
  bool dcPen = false;  // DC_PEN: colour from the DC
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  int style = BS_SOLID;
  int hatch = 0;
  COLORREF color = 0;
  std::shared_ptr<Bitmap> pattern;
  bool dcBrush = false;
};

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTW lf{};
};

struct Rgn : Object {
  Rgn() : Object(Kind::Region) {}
  std::vector<RECT> rects;  // disjoint, non-empty
};

// Region arithmetic on disjoint rectangle lists.
std::vector<RECT> rgnIntersect(const std::vector<RECT>& a, const std::vector<RECT>& b);
std::vector<RECT> rgnSubtract(const std::vector<RECT>& a, const std::vector<RECT>& b);
std::vector<RECT> rgnUnion(const std::vector<RECT>& a, const std::vector<RECT>& b);
RECT rgnBox(const std::vector<RECT>& r);

struct DCState {
  Pen* pen = nullptr;
  Brush* brush = nullptr;
  Font* font = nullptr;
  Bitmap* bitmap = nullptr;
  // Keep the selected objects alive when their handles are deleted while selected.
  std::shared_ptr<Object> holdPen, holdBrush, holdFont, holdBitmap;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF dcBrushColor = 0xFFFFFF;
  COLORREF dcPenColor = 0;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT viewportOrg{0, 0};
  POINT windowOrg{0, 0};
  POINT brushOrg{0, 0};
  POINT pos{0, 0};
  bool hasClip = false;
  std::vector<RECT> clip;  // device coordinates
  int styleStep = 0;       // position in a styled pen's pattern
};

struct DC {
  std::uint32_t magic = 0x47444344;  // "GDCD"
  DCState s;
  std::vector<DCState> saved;
  bool area = false;  // made by gdisim::createAreaDC
  Bitmap* areaBitmap = nullptr;
  RECT areaRect{0, 0, 0, 0};  // in the bitmap
  std::shared_ptr<Object> holdArea;
  HWND window = nullptr;  // the window of a DC made by GetDC/GetWindowDC
};

// A DC over the area of a window's surface, handed out by GetDC/GetWindowDC for the window and
// freed by ReleaseDC.
HDC newWindowDC(std::shared_ptr<Bitmap> surface, const RECT& area, HWND window);
// Frees a DC made by newWindowDC for that window; false for any other DC.
bool releaseWindowDC(HWND window, HDC hdc);

// Checked handle look-ups: nullptr (and SetLastError(ERROR_INVALID_HANDLE)) for a handle that is
// not a live object of the kind.
Object* object(HGDIOBJ h);
DC* dc(HDC h);
template <class T>
T* as(HGDIOBJ h, Kind k) {
  Object* o = object(h);
  return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}
Bitmap* bitmapOf(HBITMAP h);
std::shared_ptr<Bitmap> bitmapRef(Bitmap* b);
HGDIOBJ registerObject(std::shared_ptr<Object> o);
std::size_t liveObjects();
Brush* stockBrush(int index);
Pen* stockPen(int index);
Font* stockFont(int index);
// A brush argument of user32 fills: a brush, or a system colour index + 1.
Brush* fillBrush(HBRUSH h);

// --- raster ---
// The surface a DC draws on, with its device clip (bitmap bounds, area, clip region).
struct Target {
  Bitmap* bmp = nullptr;
  int ox = 0, oy = 0;  // bitmap position of device (0, 0)
  std::vector<RECT> clip;  // in device coordinates, disjoint
  bool visible(int x, int y) const;
};
Target target(DC* d);
POINT toDevice(const DC* d, int x, int y);
RECT toDevice(const DC* d, const RECT& r);
COLORREF combineRop2(int rop2, COLORREF pen, COLORREF dest);
// Fills device rectangle r with the brush (hatches, patterns, background mode as GDI).
void fillRectDevice(DC* d, const Target& t, const RECT& r, const Brush* b, int rop2 = R2_COPYPEN);
void fillSpans(DC* d, const Target& t, const std::vector<RECT>& spans, const Brush* b, int rop2);
COLORREF brushColorAt(const DC* d, const Brush* b, int dx, int dy, bool* paint);
void plot(DC* d, const Target& t, int dx, int dy, COLORREF c, int rop2);
// A pen line in device coordinates, last point excluded.
void penLine(DC* d, const Target& t, POINT a, POINT b, bool includeLast);
COLORREF penColor(const DC* d);
COLORREF sysColor(int index);

// --- text ---
struct TextMetrics {
  int height, ascent, descent, aveWidth, maxWidth, internalLeading;
};
TextMetrics metrics(const LOGFONTW& lf);
// The advance of a code point.
int charAdvance(const LOGFONTW& lf, char32_t c);
// The advance of unit i of s: a surrogate pair's whole at its first half, 0 at its second.
int unitAdvance(const LOGFONTW& lf, const char16_t* s, int n, int i);
int textWidth(const LOGFONTW& lf, const char16_t* s, int n);
// Draws the glyphs at device (x, y) (top of the cell), clipped to the target and to clip if given.
void drawGlyphs(DC* d, const Target& t, const LOGFONTW& lf, int x, int y, const char16_t* s, int n,
                const INT* dx, COLORREF color, const RECT* clip);
const LOGFONTW& currentFont(const DC* d);

inline bool emptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
// Sets the thread's last error and answers false, as a failing GDI call does.
inline bool fail(DWORD error) {
  SetLastError(error);
  return false;
}

}  // namespace gdi
