// GDI objects and device contexts: handle table, pens, brushes, fonts, bitmaps, regions,
// selection, saved states and coordinate origins.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "gdi_internal.h"
#include "gdisim.h"
#include "winbase.h"

namespace gdi {

// Virtual, so a derived object released through an Object pointer runs its own destructor.
Object::~Object() = default;

namespace {

// The map key is the object's address, which is also its handle. The registry's shared_ptr keeps
// each object alive until DeleteObject erases it. DCs are owned outright, and erasing one destroys
// it. Look-ups search these maps, so an unknown or deleted handle is rejected rather than
// dereferenced.
struct Registry {
  std::map<const void*, std::shared_ptr<Object>> objects;
  std::map<const void*, std::unique_ptr<DC>> dcs;
};
Registry& reg() {
  static Registry r;
  return r;
}

// Answers the registry's owning pointer, or empty for anything not registered, such as a
// pattern-brush copy or a deleted object.
std::shared_ptr<Object> shared(Object* o) {
  auto it = reg().objects.find(o);
  return it == reg().objects.end() ? nullptr : it->second;
}

// Marks the object stock and registers it. The raw pointer stays valid because DeleteObject
// returns early for stock objects and so never erases them.
template <class T>
T* makeStock(std::shared_ptr<T> o) {
  o->stock = true;
  T* raw = o.get();
  registerObject(o);
  return raw;
}

// GetStockObject indexes brushes with the stock constant itself, so each grey brush and the null
// brush sit at their constant's position. sysBrushes holds one brush per system colour index
// 0..30.
struct Stock {
  Brush* brushes[6] = {};
  Pen* pens[3] = {};
  Font* system = nullptr;
  Font* gui = nullptr;
  Brush* dcBrush = nullptr;
  Pen* dcPen = nullptr;
  Bitmap* monoDefault = nullptr;
  Brush* sysBrushes[31] = {};
};

// lf is value-initialized, so a face shorter than LF_FACESIZE keeps a terminating zero after the
// copy.
Font* stockFontOf(const char16_t* face, int height, int weight) {
  auto f = std::make_shared<Font>();
  f->lf.lfHeight = height;
  f->lf.lfWeight = weight;
  f->lf.lfCharSet = DEFAULT_CHARSET;
  std::u16string fc(face);
  std::copy(fc.begin(), fc.end(), f->lf.lfFaceName);
  return makeStock(f);
}

// Built once, on first use. object() calls it before each look-up, so the stock objects are in the
// registry before any handle is checked.
Stock& stock() {
  static Stock s = [] {
    Stock st;
    // Brushes 0..4 run from white through light grey, grey and dark grey to black.
    const COLORREF greys[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    for (int i = 0; i < 5; ++i) {
      auto b = std::make_shared<Brush>();
      b->color = greys[i];
      st.brushes[i] = makeStock(b);
    }
    auto nb = std::make_shared<Brush>();
    nb->style = BS_NULL;
    st.brushes[5] = makeStock(nb);
    auto wp = std::make_shared<Pen>();
    wp->color = 0xFFFFFF;
    st.pens[0] = makeStock(wp);
    st.pens[1] = makeStock(std::make_shared<Pen>());
    auto np = std::make_shared<Pen>();
    np->style = PS_NULL;
    st.pens[2] = makeStock(np);
    st.system = stockFontOf(u"System", 16, FW_BOLD);
    st.gui = stockFontOf(u"MS Shell Dlg", -11, FW_NORMAL);
    auto db = std::make_shared<Brush>();
    db->dcBrush = true;
    st.dcBrush = makeStock(db);
    auto dp = std::make_shared<Pen>();
    dp->dcPen = true;
    st.dcPen = makeStock(dp);
    // A 1x1 monochrome bitmap with 2-byte rows, whose pixel set(0, 0, 0) makes black. It is stock,
    // so SelectObject and RestoreDC never make a DC its owner.
    auto mono = makeBitmap(1, 1, 1, 2);
    mono->set(0, 0, 0);
    st.monoDefault = makeStock(mono);
    for (int i = 0; i < 31; ++i) {
      auto b = std::make_shared<Brush>();
      // Each system brush takes its colour from sysColor when the stock set is first built.
      b->color = sysColor(i);
      st.sysBrushes[i] = makeStock(b);
    }
    return st;
  }();
  return s;
}

// Classifies by rectangle count: none is NULLREGION, one is SIMPLEREGION, more is COMPLEXREGION.
int regionKind(const std::vector<RECT>& r) {
  return r.empty() ? NULLREGION : r.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// --- registry ---

HGDIOBJ registerObject(std::shared_ptr<Object> o) {
  // Registering an address again replaces the earlier entry.
  Object* raw = o.get();
  reg().objects[raw] = std::move(o);
  return raw;
}

Object* object(HGDIOBJ h) {
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  stock();
  auto it = reg().objects.find(h);
  if (it == reg().objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

// Searches only the DC map, so a pen or brush handle is not accepted as a DC.
DC* dc(HDC h) {
  auto it = reg().dcs.find(h);
  if (!h || it == reg().dcs.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

Bitmap* bitmapOf(HBITMAP h) { return as<Bitmap>(h, Kind::Bitmap); }

// The static cast requires b to be a Bitmap. An unregistered bitmap gives an empty pointer.
std::shared_ptr<Bitmap> bitmapRef(Bitmap* b) { return std::static_pointer_cast<Bitmap>(shared(b)); }

// Stock objects are left out, so only objects made by callers are counted.
std::size_t liveObjects() {
  std::size_t n = 0;
  for (auto& [k, o] : reg().objects)
    if (!o->stock) ++n;
  return n;
}

Brush* stockBrush(int i) { return i >= 0 && i < 6 ? stock().brushes[i] : nullptr; }
Pen* stockPen(int i) { return i >= 0 && i < 3 ? stock().pens[i] : nullptr; }
// Any index other than DEFAULT_GUI_FONT answers the system font.
Font* stockFont(int i) { return i == DEFAULT_GUI_FONT ? stock().gui : stock().system; }

// Small values are system colour index + 1, so (HBRUSH)6 gives the brush for colour index 5. Any
// other value must be a live brush handle.
Brush* fillBrush(HBRUSH h) {
  auto v = reinterpret_cast<std::uintptr_t>(h);
  if (v >= 1 && v <= 31) return stock().sysBrushes[v - 1];
  return as<Brush>(h, Kind::Brush);
}

// --- bitmaps ---

std::shared_ptr<Bitmap> makeBitmap(int width, int height, int bpp, int rowAlign) {
  // The stride rounds a row's bits up to whole multiples of rowAlign bytes. Example: width 10 at
  // 24 bpp with rowAlign 4 gives 240 bits, (240 + 31) / 32 = 8 units, so 32 bytes of which 30 are
  // used. The bits start zeroed: black, and alpha 0 at 32 bpp.
  auto b = std::make_shared<Bitmap>();
  b->width = width;
  b->height = height;
  b->bpp = bpp;
  int rowBits = width * bpp;
  int alignBits = rowAlign * 8;
  b->stride = ((rowBits + alignBits - 1) / alignBits) * rowAlign;
  b->bits.assign(static_cast<std::size_t>(b->stride) * height, 0);
  return b;
}

// No bounds check is done; pixel and alpha range-check before calling. At 1 bpp the most
// significant bit is the leftmost pixel: x = 10 reads byte 1 with mask 0x20. Pixels are stored B,
// G, R, and any depth other than 1 and 24 is read as 32.
COLORREF Bitmap::get(int x, int y) const {
  const std::uint8_t* p = bits.data() + static_cast<std::size_t>(y) * stride;
  switch (bpp) {
    case 1: return (p[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
    case 24: p += x * 3; return RGB(p[2], p[1], p[0]);
    default: p += x * 4; return RGB(p[2], p[1], p[0]);
  }
}

// Depths other than 32 have no alpha and read as opaque.
std::uint8_t Bitmap::alpha(int x, int y) const {
  if (bpp != 32) return 255;
  return bits[static_cast<std::size_t>(y) * stride + x * 4 + 3];
}

// A COLORREF keeps red in its low byte, so it is reordered into ARGB with alpha 255. Example: red
// 0x0000FF becomes 0xFFFF0000.
std::uint32_t Bitmap::argb(int x, int y) const {
  if (bpp != 32) return 0xFF000000u | ((get(x, y) & 0xFF) << 16) | (get(x, y) & 0xFF00) | ((get(x, y) >> 16) & 0xFF);
  const std::uint8_t* p = bits.data() + static_cast<std::size_t>(y) * stride + x * 4;
  return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

void Bitmap::set(int x, int y, COLORREF c) {
  std::uint8_t* p = bits.data() + static_cast<std::size_t>(y) * stride;
  switch (bpp) {
    case 1: {
      // Colour to monochrome: white (the background) when the colour is light.
      int lum = GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11;
      if (lum >= 12800)
        p[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      else
        p[x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
      break;
    }
    case 24: p += x * 3; p[0] = GetBValue(c); p[1] = GetGValue(c); p[2] = GetRValue(c); break;
    // 32-bit writes set alpha to 255, so the pixel becomes opaque.
    default: p += x * 4; p[0] = GetBValue(c); p[1] = GetGValue(c); p[2] = GetRValue(c); p[3] = 255; break;
  }
}

// Below 32 bpp the alpha byte is dropped and the colour goes through set.
void Bitmap::setArgb(int x, int y, std::uint32_t v) {
  if (bpp != 32) {
    set(x, y, RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
    return;
  }
  std::uint8_t* p = bits.data() + static_cast<std::size_t>(y) * stride + x * 4;
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
  p[2] = (v >> 16) & 0xFF;
  p[3] = (v >> 24) & 0xFF;
}

// --- regions ---

std::vector<RECT> rgnIntersect(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  // Pairwise intersections, with empty ones skipped. The result is disjoint when both inputs are,
  // and an empty input gives an empty result.
  std::vector<RECT> out;
  for (const RECT& x : a)
    for (const RECT& y : b) {
      RECT r{std::max(x.left, y.left), std::max(x.top, y.top), std::min(x.right, y.right), std::min(x.bottom, y.bottom)};
      if (!emptyRect(r)) out.push_back(r);
    }
  return out;
}

// Each rectangle of b is cut out of every current piece. A piece that meets s is split into
// full-width bands above and below the overlap, then left and right parts within the overlap's
// rows. Example: {0,0,10,10} minus {3,3,6,6} gives {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and
// {6,3,10,6}. The pieces are disjoint and non-empty.
std::vector<RECT> rgnSubtract(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  std::vector<RECT> cur = a;
  for (const RECT& s : b) {
    std::vector<RECT> next;
    for (const RECT& r : cur) {
      RECT i{std::max(r.left, s.left), std::max(r.top, s.top), std::min(r.right, s.right), std::min(r.bottom, s.bottom)};
      if (emptyRect(i)) {
        next.push_back(r);
        continue;
      }
      if (r.top < i.top) next.push_back(RECT{r.left, r.top, r.right, i.top});
      if (i.bottom < r.bottom) next.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
      if (r.left < i.left) next.push_back(RECT{r.left, i.top, i.left, i.bottom});
      if (i.right < r.right) next.push_back(RECT{i.right, i.top, r.right, i.bottom});
    }
    cur = std::move(next);
  }
  return cur;
}

// b minus a cannot overlap a, so appending it keeps the list disjoint.
std::vector<RECT> rgnUnion(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  std::vector<RECT> out = a;
  for (const RECT& r : rgnSubtract(b, a)) out.push_back(r);
  return out;
}

// An empty list gives an all-zero box.
RECT rgnBox(const std::vector<RECT>& rs) {
  if (rs.empty()) return RECT{0, 0, 0, 0};
  RECT b = rs[0];
  for (const RECT& r : rs) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// --- coordinates ---

POINT toDevice(const DC* d, int x, int y) {
  // The mapping is a pure translation: device = logical - windowOrg + viewportOrg. Example:
  // windowOrg (10,0) and viewportOrg (0,5) map (12,3) to (2,8). DPtoLP applies the reverse.
  return POINT{x - d->s.windowOrg.x + d->s.viewportOrg.x, y - d->s.windowOrg.y + d->s.viewportOrg.y};
}

// Corners are mapped one by one; since the mapping is a translation, their order is kept.
RECT toDevice(const DC* d, const RECT& r) {
  POINT a = toDevice(d, r.left, r.top), b = toDevice(d, r.right, r.bottom);
  return RECT{a.x, a.y, b.x, b.y};
}

// Relies on the DC always having a font; newDC starts it with the stock system font.
const LOGFONTW& currentFont(const DC* d) { return d->s.font->lf; }

}  // namespace gdi

using namespace gdi;

namespace {
// New DCs start with the black pen (stock pen 1), the white brush, the system font and the 1x1
// monochrome bitmap. The hold pointers stay empty because stock objects live in the registry
// anyway.
std::unique_ptr<DC> newDC() {
  auto d = std::make_unique<DC>();
  d->s.pen = stockPen(1);
  d->s.brush = stockBrush(WHITE_BRUSH);
  d->s.font = stockFont(SYSTEM_FONT);
  d->s.bitmap = stock().monoDefault;
  return d;
}
// The handle is the DC's own address.
HDC registerDC(std::unique_ptr<DC> d) {
  HDC h = reinterpret_cast<HDC>(d.get());
  reg().dcs[h] = std::move(d);
  return h;
}
}  // namespace

namespace gdi {

// holdArea keeps the surface alive for as long as the DC exists. The window field is what lets
// releaseWindowDC free the DC and makes DeleteDC refuse it.
HDC newWindowDC(std::shared_ptr<Bitmap> surface, const RECT& area, HWND window) {
  if (!surface) return nullptr;
  stock();
  auto d = newDC();
  d->area = true;
  d->areaBitmap = surface.get();
  d->areaRect = area;
  d->holdArea = std::move(surface);
  d->window = window;
  return registerDC(std::move(d));
}

// Frees the DC only when it belongs to that exact window; a DC with no window is left alone.
bool releaseWindowDC(HWND window, HDC hdc) {
  auto it = reg().dcs.find(hdc);
  if (!hdc || it == reg().dcs.end() || !it->second->window || it->second->window != window) return false;
  reg().dcs.erase(it);
  return true;
}

}  // namespace gdi

namespace gdisim {

// An area DC with no window, so DeleteDC frees it. shared(b) keeps the bitmap's memory alive even
// after its handle is deleted.
HDC createAreaDC(HBITMAP surface, const RECT& area) {
  Bitmap* b = bitmapOf(surface);
  if (!b) return nullptr;
  auto d = newDC();
  d->area = true;
  d->areaBitmap = b;
  d->areaRect = area;
  d->holdArea = shared(b);
  return registerDC(std::move(d));
}

std::size_t liveDCs() { return reg().dcs.size(); }

// Area DCs answer their surface; other DCs answer the bitmap currently selected.
HBITMAP selectedBitmap(HDC hdc) {
  DC* d = gdi::dc(hdc);
  if (!d) return nullptr;
  return reinterpret_cast<HBITMAP>(d->area ? d->areaBitmap : d->s.bitmap);
}

COLORREF pixel(HBITMAP h, int x, int y) {
  Bitmap* b = bitmapOf(h);
  // Bad handles and out-of-range coordinates answer CLR_INVALID before any read of the bits.
  if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return CLR_INVALID;
  return b->get(x, y);
}

int alpha(HBITMAP h, int x, int y) {
  Bitmap* b = bitmapOf(h);
  if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return -1;
  return b->alpha(x, y);
}

std::size_t liveObjects() { return gdi::liveObjects(); }

namespace {
// Defaults to 1920x1080. setScreenSize accepts any values, and GetDeviceCaps reports them.
int& screenW() {
  static int w = 1920;
  return w;
}
int& screenH() {
  static int h = 1080;
  return h;
}
}  // namespace
void setScreenSize(int w, int h) {
  screenW() = w;
  screenH() = h;
}
int screenWidth() { return screenW(); }
int screenHeight() { return screenH(); }

}  // namespace gdisim

extern "C" {

// A null hdc is allowed. A non-null one must be a live DC, but nothing else is taken from it.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
  if (hdc && !gdi::dc(hdc)) return nullptr;
  stock();
  return registerDC(newDC());
}

// Clears ownership on the current bitmap and on bitmaps held in saved states, so those bitmaps can
// be selected elsewhere or deleted after this DC is gone.
BOOL WINAPI DeleteDC(HDC hdc) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  if (d->window) return fail(ERROR_INVALID_HANDLE);  // a window's DC goes back with ReleaseDC
  if (d->s.bitmap && d->s.bitmap->owner == d) d->s.bitmap->owner = nullptr;
  for (auto& st : d->saved)
    if (st.bitmap && st.bitmap->owner == d) st.bitmap->owner = nullptr;
  reg().dcs.erase(hdc);
  return TRUE;
}

// The saved copy includes the hold pointers, so objects selected at save time stay alive while the
// state is saved. The first save returns 1.
int WINAPI SaveDC(HDC hdc) {
  DC* d = gdi::dc(hdc);
  if (!d) return 0;
  d->saved.push_back(d->s);
  return static_cast<int>(d->saved.size());
}

// Positive levels are absolute, and negative ones count back from the newest save. Example: with 3
// saved, -1 restores 3, -3 restores 1, and 0 fails. The restored state and every later one are
// dropped. When the bitmap changes, the old one is released and the restored one becomes owned
// unless it is stock.
BOOL WINAPI RestoreDC(HDC hdc, int level) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  int n = static_cast<int>(d->saved.size());
  int target = level < 0 ? n + level + 1 : level;
  if (target < 1 || target > n) return fail(ERROR_INVALID_PARAMETER);
  Bitmap* before = d->s.bitmap;
  d->s = d->saved[static_cast<std::size_t>(target - 1)];
  d->saved.resize(static_cast<std::size_t>(target - 1));
  if (before != d->s.bitmap) {
    if (before && before->owner == d) before->owner = nullptr;
    if (d->s.bitmap && !d->s.bitmap->stock) d->s.bitmap->owner = d;
  }
  return TRUE;
}

// Sizes in millimetres are computed in integers as pixels * 254 / (dpi * 10). Example: 1920 at 96
// dots per inch gives 1920 * 254 / 960 = 508.
int WINAPI GetDeviceCaps(HDC hdc, int index) {
  DC* d = gdi::dc(hdc);
  if (!d) return 0;
  switch (index) {
    case HORZRES: return gdisim::screenWidth();
    case VERTRES: return gdisim::screenHeight();
    case HORZSIZE: return gdisim::screenWidth() * 254 / (gdisim::kPixelsPerInch * 10);
    case VERTSIZE: return gdisim::screenHeight() * 254 / (gdisim::kPixelsPerInch * 10);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return gdisim::kPixelsPerInch;
    default: SetLastError(ERROR_NOT_SUPPORTED); return 0;
  }
}

HGDIOBJ WINAPI GetStockObject(int index) {
  Stock& s = stock();
  switch (index) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH: case BLACK_BRUSH:
    case NULL_BRUSH: return s.brushes[index];
    case WHITE_PEN: return s.pens[0];
    case BLACK_PEN: return s.pens[1];
    case NULL_PEN: return s.pens[2];
    case SYSTEM_FONT: return s.system;
    case DEFAULT_GUI_FONT: return s.gui;
    case DC_BRUSH: return s.dcBrush;
    case DC_PEN: return s.dcPen;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// Returns the previous object of the same kind. The hold pointer keeps the new object alive even
// if its handle is deleted while selected. A bitmap is refused on area DCs and when another DC
// owns it. A region becomes the clip by copy, and the region kind comes back cast to a handle
// instead of a previous object.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  DC* d = gdi::dc(hdc);
  if (!d) return nullptr;
  Object* o = object(h);
  if (!o) return nullptr;
  switch (o->kind) {
    case Kind::Pen: { HGDIOBJ old = d->s.pen; d->s.holdPen = shared(o); d->s.pen = static_cast<Pen*>(o); return old; }
    case Kind::Brush: { HGDIOBJ old = d->s.brush; d->s.holdBrush = shared(o); d->s.brush = static_cast<Brush*>(o); return old; }
    case Kind::Font: { HGDIOBJ old = d->s.font; d->s.holdFont = shared(o); d->s.font = static_cast<Font*>(o); return old; }
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      if (d->area) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
      if (b->owner && b->owner != d) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
      HGDIOBJ old = d->s.bitmap;
      if (d->s.bitmap && d->s.bitmap->owner == d) d->s.bitmap->owner = nullptr;
      d->s.holdBitmap = shared(o);
      d->s.bitmap = b;
      if (!b->stock) b->owner = d;
      return old;
    }
    case Kind::Region: {
      int k = SelectClipRgn(hdc, static_cast<HRGN>(h));
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(k));
    }
    default: SetLastError(ERROR_INVALID_HANDLE); return nullptr;
  }
}

// Objects still held by a DC state or a saved state outlive the erase until they are replaced. A
// bitmap owned by a DC is refused until it is deselected or its DC is deleted.
BOOL WINAPI DeleteObject(HGDIOBJ h) {
  Object* o = object(h);
  if (!o) return FALSE;
  if (o->stock) return TRUE;  // as on Windows: ignored, reported as done
  if (o->kind == Kind::Bitmap && static_cast<Bitmap*>(o)->owner) return fail(ERROR_INVALID_PARAMETER);
  reg().objects.erase(h);
  return TRUE;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  DC* d = gdi::dc(hdc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_PEN: return d->s.pen;
    case OBJ_BRUSH: return d->s.brush;
    case OBJ_FONT: return d->s.font;
    case OBJ_BITMAP: return d->area ? d->areaBitmap : d->s.bitmap;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  // DCs are checked first because they are not in the object map. Window DCs report OBJ_DC; memory
  // and area DCs report OBJ_MEMDC.
  auto dcIt = reg().dcs.find(h);
  if (dcIt != reg().dcs.end()) return dcIt->second->window ? OBJ_DC : OBJ_MEMDC;
  Object* o = object(h);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Pen: return static_cast<Pen*>(o)->geometric ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    default: return 0;
  }
}

// A null buffer answers the size needed, and a short buffer fails. For bitmaps, bmBits points into
// the bitmap's own storage, so it is valid only while the bitmap lives. Regions are not supported.
int WINAPI GetObjectW(HGDIOBJ h, int size, LPVOID buffer) {
  Object* o = object(h);
  if (!o) return 0;
  auto put = [&](const void* src, int n) -> int {
    if (!buffer) return n;
    if (size < n) { SetLastError(ERROR_INSUFFICIENT_BUFFER); return 0; }
    std::memcpy(buffer, src, static_cast<std::size_t>(n));
    return n;
  };
  switch (o->kind) {
    case Kind::Pen: {
      auto* p = static_cast<Pen*>(o);
      LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
      return put(&lp, sizeof lp);
    }
    case Kind::Brush: {
      auto* b = static_cast<Brush*>(o);
      LOGBRUSH lb{static_cast<UINT>(b->style), b->color, static_cast<ULONG_PTR>(b->hatch)};
      return put(&lb, sizeof lb);
    }
    case Kind::Font: return put(&static_cast<Font*>(o)->lf, sizeof(LOGFONTW));
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      BITMAP bm{0, b->width, b->height, b->stride, 1, static_cast<WORD>(b->bpp), b->bits.data()};
      return put(&bm, sizeof bm);
    }
    default: SetLastError(ERROR_NOT_SUPPORTED); return 0;
  }
}

// --- pens and brushes ---

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  // Only the style bits are kept, and a width below 1 becomes 1. Example: PS_DASH at width 3 is
  // stored as PS_SOLID.
  int st = style & PS_STYLE_MASK;
  if (st > PS_INSIDEFRAME) { SetLastError(ERROR_NOT_SUPPORTED); return nullptr; }
  auto p = std::make_shared<Pen>();
  p->style = st;
  p->width = width < 1 ? 1 : width;
  // Styled cosmetic pens wider than one pixel are drawn solid, as on Windows.
  if (p->width > 1 && st >= PS_DASH && st <= PS_DASHDOTDOT) p->style = PS_SOLID;
  p->color = color;
  return static_cast<HPEN>(registerObject(p));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
  return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

// Only solid brushes are accepted. Cosmetic pens must be width 1, and user styles and geometric
// PS_ALTERNATE are refused. The pen's colour comes from the brush.
HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
  if (!brush || (styleCount && !styles)) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
  int st = static_cast<int>(style & PS_STYLE_MASK);
  bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  if (st == PS_USERSTYLE || brush->lbStyle != BS_SOLID || (!geometric && width != 1) ||
      (st == PS_ALTERNATE && geometric)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto p = std::make_shared<Pen>();
  p->style = st;
  p->width = width < 1 ? 1 : static_cast<int>(width);
  p->geometric = geometric;
  p->color = brush->lbColor;
  return static_cast<HPEN>(registerObject(p));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<Brush>();
  b->color = color;
  return static_cast<HBRUSH>(registerObject(b));
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
  auto b = std::make_shared<Brush>();
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color;
  return static_cast<HBRUSH>(registerObject(b));
}

// Copies the bitmap, so later drawing on it or deleting it does not change the brush. The copy is
// not registered, so its owner and stock flags are reset.
HBRUSH WINAPI CreatePatternBrush(HBITMAP h) {
  Bitmap* src = bitmapOf(h);
  if (!src || src->width == 0 || src->height == 0) return nullptr;
  auto b = std::make_shared<Brush>();
  b->style = BS_PATTERN;
  b->pattern = std::make_shared<Bitmap>(*src);
  b->pattern->owner = nullptr;
  b->pattern->stock = false;
  return static_cast<HBRUSH>(registerObject(b));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    // Answers the stock null brush, so DeleteObject on the result does nothing.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    // For patterns, lbHatch carries the bitmap handle.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: SetLastError(ERROR_NOT_SUPPORTED); return nullptr;
  }
}

BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT prev) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  if (prev) *prev = d->s.brushOrg;
  d->s.brushOrg = POINT{x, y};
  return TRUE;
}

BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT org) {
  DC* d = gdi::dc(hdc);
  if (!d || !org) return FALSE;
  *org = d->s.brushOrg;
  return TRUE;
}

// The colour the DC_BRUSH stock brush paints with on this DC.
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF c) {
  DC* d = gdi::dc(hdc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->s.dcBrushColor;
  d->s.dcBrushColor = c;
  return old;
}

COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF c) {
  DC* d = gdi::dc(hdc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->s.dcPenColor;
  d->s.dcPenColor = c;
  return old;
}

// --- attributes ---

#define DC_ATTR(SetName, GetName, Type, field, failValue)  \
  Type WINAPI SetName(HDC hdc, Type v) {                    \
    DC* d = gdi::dc(hdc);                                   \
    if (!d) return failValue;                               \
    Type old = d->s.field;                                  \
    d->s.field = v;                                         \
    return old;                                             \
  }                                                         \
  Type WINAPI GetName(HDC hdc) {                            \
    DC* d = gdi::dc(hdc);                                   \
    return d ? d->s.field : failValue;                      \
  }
// Each setter returns the old value. Both setter and getter answer CLR_INVALID for a bad DC.
DC_ATTR(SetTextColor, GetTextColor, COLORREF, textColor, CLR_INVALID)
DC_ATTR(SetBkColor, GetBkColor, COLORREF, bkColor, CLR_INVALID)
#undef DC_ATTR

int WINAPI SetBkMode(HDC hdc, int mode) {
  DC* d = gdi::dc(hdc);
  if (!d) return 0;
  if (mode != OPAQUE && mode != TRANSPARENT) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
  int old = d->s.bkMode;
  d->s.bkMode = mode;
  return old;
}
int WINAPI GetBkMode(HDC hdc) {
  DC* d = gdi::dc(hdc);
  return d ? d->s.bkMode : 0;
}
int WINAPI SetROP2(HDC hdc, int mode) {
  DC* d = gdi::dc(hdc);
  if (!d) return 0;
  // Modes outside R2_BLACK..R2_WHITE are refused with 0.
  if (mode < R2_BLACK || mode > R2_WHITE) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
  int old = d->s.rop2;
  d->s.rop2 = mode;
  return old;
}
int WINAPI GetROP2(HDC hdc) {
  DC* d = gdi::dc(hdc);
  return d ? d->s.rop2 : 0;
}
int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  DC* d = gdi::dc(hdc);
  if (!d) return 0;
  if (mode != ALTERNATE && mode != WINDING) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
  int old = d->s.polyFillMode;
  d->s.polyFillMode = mode;
  return old;
}
int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  DC* d = gdi::dc(hdc);
  if (!d) return 0;
  // Stored without validation.
  int old = d->s.stretchMode;
  d->s.stretchMode = mode;
  return old;
}
UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  DC* d = gdi::dc(hdc);
  if (!d) return 0xFFFFFFFF;
  // TA_UPDATECP is refused, so text output does not move the current position. 0xFFFFFFFF is the
  // failure value.
  if (align & TA_UPDATECP) { SetLastError(ERROR_NOT_SUPPORTED); return 0xFFFFFFFF; }
  UINT old = d->s.textAlign;
  d->s.textAlign = align;
  return old;
}
UINT WINAPI GetTextAlign(HDC hdc) {
  DC* d = gdi::dc(hdc);
  return d ? d->s.textAlign : 0xFFFFFFFF;
}

// --- coordinates ---

#define ORIGIN_FUNCS(SetName, GetName, field)                     \
  BOOL WINAPI SetName(HDC hdc, int x, int y, LPPOINT prev) {      \
    DC* d = gdi::dc(hdc);                                         \
    if (!d) return FALSE;                                         \
    if (prev) *prev = d->s.field;                                 \
    d->s.field = POINT{x, y};                                     \
    return TRUE;                                                  \
  }                                                               \
  BOOL WINAPI GetName(HDC hdc, LPPOINT org) {                     \
    DC* d = gdi::dc(hdc);                                         \
    if (!d || !org) return FALSE;                                 \
    *org = d->s.field;                                            \
    return TRUE;                                                  \
  }
ORIGIN_FUNCS(SetViewportOrgEx, GetViewportOrgEx, viewportOrg)
ORIGIN_FUNCS(SetWindowOrgEx, GetWindowOrgEx, windowOrg)
#undef ORIGIN_FUNCS

BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT prev) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  if (prev) *prev = d->s.viewportOrg;
  d->s.viewportOrg.x += dx;
  d->s.viewportOrg.y += dy;
  return TRUE;
}

// With n <= 0 nothing is converted and the call still succeeds; pts may be null only then.
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT pts, int n) {
  DC* d = gdi::dc(hdc);
  if (!d || (n > 0 && !pts)) return FALSE;
  for (int i = 0; i < n; ++i) pts[i] = toDevice(d, pts[i].x, pts[i].y);
  return TRUE;
}

BOOL WINAPI DPtoLP(HDC hdc, LPPOINT pts, int n) {
  DC* d = gdi::dc(hdc);
  if (!d || (n > 0 && !pts)) return FALSE;
  for (int i = 0; i < n; ++i) {
    pts[i].x = pts[i].x - d->s.viewportOrg.x + d->s.windowOrg.x;
    pts[i].y = pts[i].y - d->s.viewportOrg.y + d->s.windowOrg.y;
  }
  return TRUE;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT prev) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  if (prev) *prev = d->s.pos;
  d->s.pos = POINT{x, y};
  // Resetting styleStep restarts a styled pen's dash pattern at the new position.
  d->s.styleStep = 0;
  return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT pos) {
  DC* d = gdi::dc(hdc);
  if (!d || !pos) return FALSE;
  *pos = d->s.pos;
  return TRUE;
}

// --- fonts ---

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
  // Rotated text is refused. The copy then forces a zero at the end of the face name, so it is
  // always terminated.
  if (lf->lfEscapement != 0 || lf->lfOrientation != 0) { SetLastError(ERROR_NOT_SUPPORTED); return nullptr; }
  auto f = std::make_shared<Font>();
  f->lf = *lf;
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(registerObject(f));
}

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                         DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // Names longer than LF_FACESIZE - 1 units are cut; a null face leaves the name empty.
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

// --- regions ---

HRGN WINAPI CreateRectRgn(int l, int t, int r, int b) {
  auto g = std::make_shared<Rgn>();
  // Corners may come in either order. Example: (5,5,1,1) gives {1,1,5,5}. A zero width or height
  // gives an empty region.
  RECT rc{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
  if (!emptyRect(rc)) g->rects.push_back(rc);
  return static_cast<HRGN>(registerObject(g));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* r) {
  if (!r) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
  return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

BOOL WINAPI SetRectRgn(HRGN h, int l, int t, int r, int b) {
  Rgn* g = as<Rgn>(h, Kind::Region);
  if (!g) return FALSE;
  g->rects.clear();
  RECT rc{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
  if (!emptyRect(rc)) g->rects.push_back(rc);
  return TRUE;
}

int WINAPI CombineRgn(HRGN dest, HRGN s1, HRGN s2, int mode) {
  Rgn* d = as<Rgn>(dest, Kind::Region);
  Rgn* a = as<Rgn>(s1, Kind::Region);
  // RGN_COPY ignores s2. The result is built in out before dest changes, so dest may be s1 or s2.
  Rgn* b = mode == RGN_COPY ? a : as<Rgn>(s2, Kind::Region);
  if (!d || !a || !b) return ERROR;
  std::vector<RECT> out;
  switch (mode) {
    case RGN_AND: out = rgnIntersect(a->rects, b->rects); break;
    case RGN_OR: out = rgnUnion(a->rects, b->rects); break;
    // XOR is the union of the two one-sided differences, which do not overlap.
    case RGN_XOR: out = rgnUnion(rgnSubtract(a->rects, b->rects), rgnSubtract(b->rects, a->rects)); break;
    case RGN_DIFF: out = rgnSubtract(a->rects, b->rects); break;
    case RGN_COPY: out = a->rects; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return ERROR;
  }
  d->rects = std::move(out);
  return regionKind(d->rects);
}

int WINAPI OffsetRgn(HRGN h, int dx, int dy) {
  Rgn* g = as<Rgn>(h, Kind::Region);
  if (!g) return ERROR;
  for (RECT& r : g->rects) {
    r.left += dx; r.right += dx; r.top += dy; r.bottom += dy;
  }
  return regionKind(g->rects);
}

int WINAPI GetRgnBox(HRGN h, LPRECT box) {
  Rgn* g = as<Rgn>(h, Kind::Region);
  if (!g || !box) return ERROR;
  *box = rgnBox(g->rects);
  return regionKind(g->rects);
}

// Right and bottom edges are exclusive.
BOOL WINAPI PtInRegion(HRGN h, int x, int y) {
  Rgn* g = as<Rgn>(h, Kind::Region);
  if (!g) return FALSE;
  for (const RECT& r : g->rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return TRUE;
  return FALSE;
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b) {
  Rgn* x = as<Rgn>(a, Kind::Region);
  Rgn* y = as<Rgn>(b, Kind::Region);
  if (!x || !y) return FALSE;
  // Compares covered area, so the same area split into different rectangles still counts as equal.
  return rgnSubtract(x->rects, y->rects).empty() && rgnSubtract(y->rects, x->rects).empty();
}

int WINAPI SelectClipRgn(HDC hdc, HRGN h) { return ExtSelectClipRgn(hdc, h, RGN_COPY); }

// A null region with RGN_COPY removes the clip. When no clip is set, the current clip counts as a
// rectangle spanning ±2^28, so AND answers the region and DIFF answers everything outside it. The
// region's rectangles are copied, so later changes to it do not affect the clip.
int WINAPI ExtSelectClipRgn(HDC hdc, HRGN h, int mode) {
  DC* d = gdi::dc(hdc);
  if (!d) return ERROR;
  if (!h) {
    if (mode != RGN_COPY) { SetLastError(ERROR_INVALID_PARAMETER); return ERROR; }
    d->s.hasClip = false;
    d->s.clip.clear();
    return SIMPLEREGION;
  }
  Rgn* g = as<Rgn>(h, Kind::Region);
  if (!g) return ERROR;
  std::vector<RECT> cur = d->s.hasClip ? d->s.clip : std::vector<RECT>{RECT{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28}};
  switch (mode) {
    case RGN_COPY: d->s.clip = g->rects; break;
    case RGN_AND: d->s.clip = rgnIntersect(cur, g->rects); break;
    case RGN_OR: d->s.clip = rgnUnion(cur, g->rects); break;
    case RGN_DIFF: d->s.clip = rgnSubtract(cur, g->rects); break;
    case RGN_XOR: d->s.clip = rgnUnion(rgnSubtract(cur, g->rects), rgnSubtract(g->rects, cur)); break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return ERROR;
  }
  d->s.hasClip = true;
  return regionKind(d->s.clip);
}

int WINAPI IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  DC* d = gdi::dc(hdc);
  if (!d) return ERROR;
  // Logical coordinates go to device space. A rectangle with left >= right or top >= bottom
  // empties the clip.
  RECT rc = toDevice(d, RECT{l, t, r, b});
  std::vector<RECT> one;
  if (!emptyRect(rc)) one.push_back(rc);
  d->s.clip = d->s.hasClip ? rgnIntersect(d->s.clip, one) : one;
  d->s.hasClip = true;
  return regionKind(d->s.clip);
}

int WINAPI ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  DC* d = gdi::dc(hdc);
  if (!d) return ERROR;
  RECT rc = toDevice(d, RECT{l, t, r, b});
  std::vector<RECT> cur = d->s.hasClip ? d->s.clip : std::vector<RECT>{RECT{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28}};
  d->s.clip = rgnSubtract(cur, {rc});
  d->s.hasClip = true;
  return regionKind(d->s.clip);
}

// The box comes from target(), so it also reflects the bitmap bounds and the DC's area, and it is
// converted back to logical coordinates.
int WINAPI GetClipBox(HDC hdc, LPRECT box) {
  DC* d = gdi::dc(hdc);
  if (!d || !box) return ERROR;
  Target t = target(d);
  RECT b = rgnBox(t.clip);
  POINT a{b.left, b.top}, c{b.right, b.bottom};
  DPtoLP(hdc, &a, 1);
  DPtoLP(hdc, &c, 1);
  *box = RECT{a.x, a.y, c.x, c.y};
  return regionKind(t.clip);
}

// Answers 0 with no clip, 1 after copying the clip's device rectangles into the region, and -1 for
// a bad DC or region.
int WINAPI GetClipRgn(HDC hdc, HRGN h) {
  DC* d = gdi::dc(hdc);
  Rgn* g = as<Rgn>(h, Kind::Region);
  if (!d || !g) return -1;
  if (!d->s.hasClip) return 0;
  g->rects = d->s.clip;
  return 1;
}

// The region is taken as logical and moved to device space. It is filled with R2_COPYPEN whatever
// the DC's ROP2, and a system colour index + 1 is accepted as the brush.
BOOL WINAPI FillRgn(HDC hdc, HRGN h, HBRUSH hb) {
  DC* d = gdi::dc(hdc);
  Rgn* g = as<Rgn>(h, Kind::Region);
  Brush* b = fillBrush(hb);
  if (!d || !g || !b) return FALSE;
  Target t = target(d);
  std::vector<RECT> dev;
  for (const RECT& r : g->rects) dev.push_back(toDevice(d, r));
  fillSpans(d, t, dev, b, R2_COPYPEN);
  return TRUE;
}

// --- bitmaps ---

HBITMAP WINAPI CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
  // Only one plane at 1, 24 or 32 bpp is allowed. The error tells bad sizes and planes
  // (ERROR_INVALID_PARAMETER) apart from unsupported depths (ERROR_NOT_SUPPORTED).
  if (w < 0 || h < 0 || planes != 1 || (bpp != 1 && bpp != 24 && bpp != 32)) {
    SetLastError(bpp == 1 || bpp == 24 || bpp == 32 ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto b = makeBitmap(w, h, static_cast<int>(bpp), 2);
  // Caller bits must use 2-byte-aligned rows, stride * height bytes in all. Example: 10 pixels at
  // 1 bpp use 2 bytes per row.
  if (bits) std::memcpy(b->bits.data(), bits, b->bits.size());
  return static_cast<HBITMAP>(registerObject(b));
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int w, int h) {
  if (!gdi::dc(hdc)) return nullptr;
  if (w < 0 || h < 0) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
  // The bitmap is 32 bpp with 4-byte rows and alpha set to 255, so it starts opaque black. Of hdc,
  // only its validity is checked.
  auto b = makeBitmap(w, h, 32, 4);
  for (std::size_t i = 3; i < b->bits.size(); i += 4) b->bits[i] = 255;
  return static_cast<HBITMAP>(registerObject(b));
}

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  if (!info || usage != DIB_RGB_COLORS || section) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biHeight > 0) {
    // NOTE: differs from Windows: bottom-up DIBs are not supported (their rows would be
    // reversed in memory); ask for a top-down one with a negative height.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // A negative height means top-down rows, so the row count is -biHeight. Rows are 4-byte aligned:
  // 3 pixels at 24 bpp use 9 bytes in a 12-byte stride. The pointer handed back is the bitmap's
  // own storage, so writes through it show up at once.
  auto b = makeBitmap(h.biWidth, -h.biHeight, h.biBitCount, 4);
  if (bits) *bits = b->bits.data();
  return static_cast<HBITMAP>(registerObject(b));
}

}  // extern "C"
