// System parameters (the non-client metrics) and the system's icons.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "winerror.h"
#include "winbase.h"
#include "wingdi.h"
#include "winsim.h"
#include "winuser.h"

namespace {

// The face and height that every font in the non-client metrics gets. A height of -12 asks for a
// character height of 12.
struct MessageFont {
  std::u16string face = u"Segoe UI";
  int height = -12;
};
MessageFont& messageFont() {
  static MessageFont f;
  return f;
}

// Zeroes the whole record first. Copying at most LF_FACESIZE - 1 characters therefore leaves a
// terminating zero in lfFaceName.
void setFont(LOGFONTW& lf, const std::u16string& face, int height, int weight) {
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::size_t n = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
  std::copy(face.begin(), face.begin() + static_cast<std::ptrdiff_t>(n), lf.lfFaceName);
}

// --- icons: 32 x 32, premultiplied BGRA ---
constexpr int kIcon = 32;

// Pixel (x, y) is at p[y * 32 + x]. Rows run top-down, matching the negative height LoadIconW
// gives its bitmap.
struct Pixels {
  std::uint32_t p[kIcon * kIcon] = {};
  // Covers the pixel with a colour at the given coverage (0..1), over what is there.
  void over(int x, int y, std::uint32_t rgb, double cover) {
    if (x < 0 || y < 0 || x >= kIcon || y >= kIcon || cover <= 0) return;
    cover = std::min(1.0, cover);
    std::uint32_t& d = p[y * kIcon + x];
    auto ch = [&](int shift, std::uint32_t src) {
      double s = ((src >> shift) & 0xFF) * cover;
      double o = ((d >> shift) & 0xFF) * (1 - cover);
      return static_cast<std::uint32_t>(std::lround(s + o)) << shift;
    };
    std::uint32_t a = static_cast<std::uint32_t>(std::lround(255 * cover + ((d >> 24) & 0xFF) * (1 - cover)));
    d = (a << 24) | ch(16, rgb) | ch(8, rgb) | ch(0, rgb);
  }
};

// Coverage of a pixel by a shape given as a test at sub-pixel points (4 x 4 samples).
template <class Inside>
void paint(Pixels& px, std::uint32_t rgb, Inside inside) {
  for (int y = 0; y < kIcon; ++y)
    for (int x = 0; x < kIcon; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
      px.over(x, y, rgb, hits / 16.0);
    }
}

bool inCircle(double x, double y, double cx, double cy, double r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }
// Projects the point onto the segment, clamping to its ends, which gives round caps. It then
// compares the squared distance with (w/2)^2, so w is the full stroke width.
bool nearSegment(double x, double y, double x0, double y0, double x1, double y1, double w) {
  double dx = x1 - x0, dy = y1 - y0;
  double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  double ex = x0 + t * dx - x, ey = y0 + t * dy - y;
  return ex * ex + ey * ey <= w * w / 4;
}

Pixels drawIcon(int id) {
  Pixels px;
  const std::uint32_t white = 0xFFFFFF;
  switch (id) {
    case 32513:  // hand: a red disc with a white cross
      paint(px, 0xD32F2F, [](double x, double y) { return inCircle(x, y, 16, 16, 15); });
      paint(px, white, [](double x, double y) {
        return nearSegment(x, y, 10, 10, 22, 22, 3.5) || nearSegment(x, y, 22, 10, 10, 22, 3.5);
      });
      break;
    case 32514:  // question: a blue disc with a white question mark
      paint(px, 0x1E6FD9, [](double x, double y) { return inCircle(x, y, 16, 16, 15); });
      paint(px, white, [](double x, double y) {
        double r = std::hypot(x - 16, y - 12);
        // A ring between radii 3.5 and 6.5 around (16, 12), with its lower-left quarter removed to
        // form the hook.
        bool hook = r >= 3.5 && r <= 6.5 && !(y > 12 && x < 16);
        return hook || nearSegment(x, y, 16, 17, 16, 20, 3) || inCircle(x, y, 16, 24.5, 1.8);
      });
      break;
    case 32515:  // exclamation: a yellow triangle with a black exclamation mark
      paint(px, 0xF2C100, [](double x, double y) {
        // The half-width grows linearly from 0 at y = 2 to 15 at y = 30. At y = 16 it is 7.5.
        return y >= 2 && y <= 30 && std::fabs(x - 16) <= (y - 2) * 15.0 / 28.0;
      });
      paint(px, 0x202020, [](double x, double y) {
        return nearSegment(x, y, 16, 11, 16, 21, 3.2) || inCircle(x, y, 16, 25.5, 1.8);
      });
      break;
    case 32516:  // asterisk (information): a blue disc with a white "i"
      paint(px, 0x1E6FD9, [](double x, double y) { return inCircle(x, y, 16, 16, 15); });
      paint(px, white, [](double x, double y) {
        return inCircle(x, y, 16, 9, 2.2) || nearSegment(x, y, 16, 14, 16, 24, 3.4);
      });
      break;
    // Reached only for 32512, since LoadIconW admits just 32512 to 32516.
    default:  // application: a grey window
      paint(px, 0x808080, [](double x, double y) { return x >= 3 && x <= 29 && y >= 5 && y <= 27; });
      paint(px, 0x1E6FD9, [](double x, double y) { return x >= 3 && x <= 29 && y >= 5 && y <= 10; });
      paint(px, white, [](double x, double y) { return x >= 5 && x <= 27 && y >= 12 && y <= 25; });
  }
  return px;
}

// A cache holding one bitmap per id, created on first load and never freed. The bitmap handle
// doubles as the HICON.
std::map<int, HBITMAP>& icons() {
  static std::map<int, HBITMAP> m;
  return m;
}

// A linear search, so only icons from LoadIconW are recognised.
HBITMAP iconBitmap(HICON icon) {
  for (const auto& [id, b] : icons())
    if (reinterpret_cast<HICON>(b) == icon) return b;
  return nullptr;
}

}  // namespace

namespace winsim {
void setMessageFont(const std::u16string& face, int height) {
  // A height of 0 restores the default face and height, whatever face is passed.
  if (height == 0) messageFont() = MessageFont{};
  else messageFont() = MessageFont{face, height};
}
}  // namespace winsim

extern "C" {

BOOL WINAPI SystemParametersInfoW(UINT action, UINT, void* pvParam, UINT) {
  if (action != SPI_GETNONCLIENTMETRICS) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  auto* m = static_cast<NONCLIENTMETRICSW*>(pvParam);
  if (!m || m->cbSize != sizeof(NONCLIENTMETRICSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Everything after cbSize, the leading UINT, is zeroed. Fields not set below therefore read 0.
  std::memset(reinterpret_cast<char*>(m) + sizeof(UINT), 0, sizeof *m - sizeof(UINT));
  m->iBorderWidth = 1;
  m->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  m->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  m->iCaptionWidth = m->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION);
  m->iSmCaptionWidth = m->iSmCaptionHeight = 17;
  m->iMenuWidth = m->iMenuHeight = 19;
  const MessageFont& f = messageFont();
  setFont(m->lfCaptionFont, f.face, f.height, FW_NORMAL);
  setFont(m->lfSmCaptionFont, f.face, f.height, FW_NORMAL);
  setFont(m->lfMenuFont, f.face, f.height, FW_NORMAL);
  setFont(m->lfStatusFont, f.face, f.height, FW_NORMAL);
  setFont(m->lfMessageFont, f.face, f.height, FW_NORMAL);
  return TRUE;
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  auto id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
  // The instance must be null and the name an integer id (at most 0xFFFF) in the range 32512 to
  // 32516. Anything else answers ERROR_RESOURCE_NAME_NOT_FOUND.
  if (instance || reinterpret_cast<ULONG_PTR>(name) > 0xFFFF || id < 32512 || id > 32516) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto& m = icons();
  auto it = m.find(id);
  if (it != m.end()) return reinterpret_cast<HICON>(it->second);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = kIcon;
  // A negative height makes the rows top-down, so the Pixels array can be copied as is.
  bi.bmiHeader.biHeight = -kIcon;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // The id is cached only after the bitmap is created. A failure leaves nothing cached, so a later
  // call tries again.
  if (!b || !bits) return nullptr;
  Pixels px = drawIcon(id);
  std::memcpy(bits, px.p, sizeof px.p);
  m[id] = b;
  return reinterpret_cast<HICON>(b);
}

BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
  HBITMAP b = iconBitmap(icon);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The bitmap is selected into a memory DC so AlphaBlend can read it. The previous object is put
  // back before the DC is deleted.
  HDC mem = CreateCompatibleDC(hdc);
  if (!mem) return FALSE;
  HGDIOBJ old = SelectObject(mem, b);
  // AC_SRC_ALPHA makes the blend use the per-pixel alpha of the premultiplied icon. A constant
  // alpha of 255 leaves it unscaled.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // A width or height of 0 means the icon's own 32 pixels.
  BOOL ok = AlphaBlend(hdc, x, y, cx ? cx : kIcon, cy ? cy : kIcon, mem, 0, 0, kIcon, kIcon, blend);
  SelectObject(mem, old);
  DeleteDC(mem);
  return ok;
}

// Draws at 32 by 32 through DrawIconEx, with the same checks on the icon.
BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

}  // extern "C"
