// The accessibility subset: BSTR and VARIANT helpers, the standard client object of a window,
// the object cookies of WM_GETOBJECT and the recorded window events.
#include <atomic>
#include <map>
#include <vector>

#include "oleacc.h"
#include "winsim.h"
#include "winuser.h"

// Compared by value with the requested riid in QueryInterface and CreateStdAccessibleObject.
const IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IAccessible{0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const IID IID_IEnumVARIANT{0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A BSTR is preceded by its length in bytes (32 bits), as on Windows.
BSTR WINAPI SysAllocString(const WCHAR* s) {
  if (!s) return nullptr;
  std::size_t n = 0;
  while (s[n]) ++n;
  // One allocation holds a 32-bit length prefix, the n characters and a terminating zero. The
  // returned pointer sits just past the prefix, so SysFreeString and SysStringLen step back one
  // uint32_t to find it. For example, "ab" gives n = 2, a block of 4 + 6 bytes and a prefix of 4.
  auto* block = static_cast<std::uint32_t*>(::operator new(sizeof(std::uint32_t) + (n + 1) * sizeof(WCHAR)));
  block[0] = static_cast<std::uint32_t>(n * sizeof(WCHAR));
  auto* text = reinterpret_cast<WCHAR*>(block + 1);
  // The loop runs to n inclusive so the terminating zero is copied too.
  for (std::size_t i = 0; i <= n; ++i) text[i] = s[i];
  return text;
}

void WINAPI SysFreeString(BSTR s) {
  // Takes only a pointer from SysAllocString, because it frees the block starting at the prefix,
  // not at the text.
  if (s) ::operator delete(reinterpret_cast<std::uint32_t*>(s) - 1);
}

// The prefix counts bytes, so dividing by the WCHAR size gives characters: a prefix of 4 gives 2.
// A null BSTR has length 0.
UINT WINAPI SysStringLen(BSTR s) { return s ? reinterpret_cast<std::uint32_t*>(s)[-1] / sizeof(WCHAR) : 0; }

void WINAPI VariantInit(VARIANT* v) {
  if (!v) return;
  // VT_EMPTY marks the value as owning nothing, so a later VariantClear frees nothing.
  v->vt = VT_EMPTY;
  v->llVal = 0;
}

HRESULT WINAPI VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  // Only BSTR and dispatch values own resources here; any other vt is just reset. The variant ends
  // empty, so clearing it twice frees nothing twice.
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  if (v->vt == VT_DISPATCH && v->pdispVal) v->pdispVal->Release();
  VariantInit(v);
  return S_OK;
}

namespace {

// The standard object of a window's client area.
class StdClient final : public IAccessible {
 public:
  // The window is not checked here; CreateStdAccessibleObject checks it with IsWindow before
  // constructing.
  explicit StdClient(HWND hwnd) : hwnd_(hwnd) {}
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // All three interfaces resolve to the same pointer, with one added reference the caller must
    // release. On failure *object stays null.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  // refs_ starts at 1, which is the reference handed out by creation.
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    // The destructor is private, so this is the only place the object is deleted, when the last
    // reference goes.
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return E_NOTIMPL;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  HRESULT get_accParent(IDispatch** parent) override {
    if (parent) *parent = nullptr;
    return S_FALSE;
  }
  HRESULT get_accChildCount(LONG* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT get_accChild(VARIANT, IDispatch** object) override {
    if (object) *object = nullptr;
    return E_INVALIDARG;
  }
  HRESULT get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    // The object reports no children, so only CHILDID_SELF in a VT_I4 addresses it; any other
    // child id gives E_INVALIDARG.
    if (!self(child)) return E_INVALIDARG;
    return S_FALSE;  // windows of the stand-in have no text
  }
  HRESULT get_accValue(VARIANT, BSTR* value) override {
    if (value) *value = nullptr;
    return S_FALSE;
  }
  HRESULT get_accDescription(VARIANT, BSTR* d) override {
    if (d) *d = nullptr;
    return S_FALSE;
  }
  HRESULT get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    // The output is initialized before the child is checked, so even on E_INVALIDARG the caller
    // holds an empty variant it can clear.
    VariantInit(role);
    if (!self(child)) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = ROLE_SYSTEM_CLIENT;
    return S_OK;
  }
  HRESULT get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    VariantInit(state);
    if (!self(child)) return E_INVALIDARG;
    // State is read live from the window on each call. For example, a hidden, disabled window
    // without focus gives FOCUSABLE | UNAVAILABLE | INVISIBLE.
    LONG s = STATE_SYSTEM_FOCUSABLE;
    if (GetFocus() == hwnd_) s |= STATE_SYSTEM_FOCUSED;
    if (!IsWindowEnabled(hwnd_)) s |= STATE_SYSTEM_UNAVAILABLE;
    if (!IsWindowVisible(hwnd_)) s |= STATE_SYSTEM_INVISIBLE;
    state->vt = VT_I4;
    state->lVal = s;
    return S_OK;
  }
  HRESULT get_accHelp(VARIANT, BSTR* h) override {
    if (h) *h = nullptr;
    return S_FALSE;
  }
  HRESULT get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return S_FALSE;
  }
  HRESULT get_accKeyboardShortcut(VARIANT, BSTR* s) override {
    if (s) *s = nullptr;
    return S_FALSE;
  }
  HRESULT get_accFocus(VARIANT* child) override {
    if (!child) return E_POINTER;
    VariantInit(child);
    // When focus is elsewhere the result is S_FALSE with VT_EMPTY; otherwise it reports the object
    // itself.
    if (GetFocus() != hwnd_) return S_FALSE;
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT get_accSelection(VARIANT* children) override {
    if (children) VariantInit(children);
    return S_FALSE;
  }
  HRESULT get_accDefaultAction(VARIANT, BSTR* a) override {
    if (a) *a = nullptr;
    return S_FALSE;
  }
  HRESULT accSelect(LONG, VARIANT) override { return E_NOTIMPL; }
  // No location is computed: each output that is given is zeroed and E_NOTIMPL returned.
  HRESULT accLocation(LONG* l, LONG* t, LONG* w, LONG* h, VARIANT) override {
    if (l) *l = 0;
    if (t) *t = 0;
    if (w) *w = 0;
    if (h) *h = 0;
    return E_NOTIMPL;
  }
  HRESULT accNavigate(LONG, VARIANT, VARIANT* end) override {
    if (end) VariantInit(end);
    return E_NOTIMPL;
  }
  HRESULT accHitTest(LONG, LONG, VARIANT* child) override {
    if (child) VariantInit(child);
    return E_NOTIMPL;
  }
  HRESULT accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~StdClient() = default;
  static bool self(const VARIANT& v) { return v.vt == VT_I4 && v.lVal == CHILDID_SELF; }
  HWND hwnd_;
  // Atomic so AddRef and Release from different threads do not lose counts.
  std::atomic<ULONG> refs_{1};
};

// Maps each cookie to an interface pointer whose reference came from QueryInterface in
// LresultFromObject. ObjectFromLresult releases that reference.
std::map<LRESULT, IUnknown*>& cookies() {
  static std::map<LRESULT, IUnknown*> m;
  return m;
}
// Cookies count up from 1 and are not reused.
LRESULT nextCookie = 1;

std::vector<winsim::WinEvent>& events() {
  static std::vector<winsim::WinEvent> e;
  return e;
}

}  // namespace

HRESULT WINAPI CreateStdAccessibleObject(HWND hwnd, LONG objectId, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Only the client object of an existing window can be created.
  if (objectId != OBJID_CLIENT || !IsWindow(hwnd)) return E_INVALIDARG;
  if (!(riid == IID_IAccessible || riid == IID_IUnknown || riid == IID_IDispatch)) return E_NOINTERFACE;
  *object = static_cast<IAccessible*>(new StdClient(hwnd));
  return S_OK;
}

LRESULT WINAPI LresultFromObject(REFIID riid, WPARAM, IUnknown* object) {
  if (!object) return E_INVALIDARG;
  void* p = nullptr;
  // A failed QueryInterface HRESULT is returned as the LRESULT itself. On success the map keeps
  // the new reference while the caller keeps its own; successive calls return 1, 2 and so on.
  HRESULT hr = object->QueryInterface(riid, &p);
  if (FAILED(hr)) return hr;
  LRESULT cookie = nextCookie++;
  cookies()[cookie] = static_cast<IUnknown*>(p);
  return cookie;
}

HRESULT WINAPI ObjectFromLresult(LRESULT result, REFIID riid, WPARAM, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto it = cookies().find(result);
  if (it == cookies().end()) return E_INVALIDARG;
  IUnknown* held = it->second;
  // The cookie is erased before use, so each one redeems only once; a second call with the same
  // value gets E_INVALIDARG.
  cookies().erase(it);
  HRESULT hr = held->QueryInterface(riid, object);
  // Drops the map's reference after QueryInterface has added the caller's. If QueryInterface
  // failed and this was the last reference, the object is destroyed here.
  held->Release();
  return hr;
}

void WINAPI NotifyWinEvent(DWORD event, HWND hwnd, LONG objectId, LONG childId) {
  // Events are only recorded in call order. winEvents reads them and clearWinEvents empties them.
  events().push_back(winsim::WinEvent{event, hwnd, objectId, childId});
}

namespace winsim {
const std::vector<WinEvent>& winEvents() { return events(); }
void clearWinEvents() { events().clear(); }
}  // namespace winsim
