// Accessibility subset: the COM interfaces a screen reader calls (IUnknown, IDispatch,
// IAccessible, IEnumVARIANT), VARIANT and BSTR, the standard accessible object of a window,
// LresultFromObject/ObjectFromLresult, and NotifyWinEvent.
// NOTE: differs from Windows: there is no COM run-time or marshalling; interfaces are C++ abstract
// classes called in-process, GUIDs are compared by value, and window events are recorded (see
// winsim::winEvents in winsim.h) instead of being delivered to hooks.
#pragma once
#include <cstring>

#include "wintypes.h"
#include "windef.h"
#include "winerror.h"

#define STDMETHODCALLTYPE
typedef WCHAR* BSTR;
typedef short VARTYPE;
typedef short VARIANT_BOOL;
typedef LONG DISPID;
typedef DWORD LCID;

#define RPC_E_DISCONNECTED (static_cast<HRESULT>(0x80010108L))
#define DISP_E_MEMBERNOTFOUND (static_cast<HRESULT>(0x80020003L))
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000EL))
#endif

struct GUID {
  DWORD Data1;
  WORD Data2, Data3;
  BYTE Data4[8];
  bool operator==(const GUID& o) const { return std::memcmp(this, &o, sizeof(GUID)) == 0; }
};
typedef GUID IID;
typedef const IID& REFIID;
static_assert(sizeof(GUID) == 16);

extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IAccessible;
extern const IID IID_IEnumVARIANT;

enum VARENUM : VARTYPE { VT_EMPTY = 0, VT_I4 = 3, VT_BSTR = 8, VT_DISPATCH = 9 };

struct IDispatch;
struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  WORD wReserved1 = 0, wReserved2 = 0, wReserved3 = 0;
  union {
    LONG lVal;
    BSTR bstrVal;
    IDispatch* pdispVal;
    LONGLONG llVal;
  };
  VARIANT() : llVal(0) {}
};
void WINAPI VariantInit(VARIANT* v);
// Frees a BSTR and releases an interface the variant holds; then VT_EMPTY.
HRESULT WINAPI VariantClear(VARIANT* v);

BSTR WINAPI SysAllocString(const WCHAR* s);
void WINAPI SysFreeString(BSTR s);
UINT WINAPI SysStringLen(BSTR s);

struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;
struct IDispatch : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPWSTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO* excep, UINT* argErr) = 0;

 protected:
  ~IDispatch() = default;
};

struct IAccessible : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) = 0;
  virtual HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) = 0;
  virtual HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) = 0;
  virtual HRESULT STDMETHODCALLTYPE accNavigate(LONG dir, VARIANT start, VARIANT* end) = 0;
  virtual HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) = 0;
  virtual HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) = 0;

 protected:
  ~IAccessible() = default;
};

struct IEnumVARIANT : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) = 0;

 protected:
  ~IEnumVARIANT() = default;
};

#define CHILDID_SELF 0
#define OBJID_WINDOW (static_cast<LONG>(0x00000000))
#define OBJID_CLIENT (static_cast<LONG>(0xFFFFFFFC))

#define ROLE_SYSTEM_CLIENT 0xA
#define ROLE_SYSTEM_TABLE 0x18
#define ROLE_SYSTEM_ROW 0x1C
#define ROLE_SYSTEM_CELL 0x1D

#define STATE_SYSTEM_UNAVAILABLE 0x1
#define STATE_SYSTEM_SELECTED 0x2
#define STATE_SYSTEM_FOCUSED 0x4
#define STATE_SYSTEM_INVISIBLE 0x8000
#define STATE_SYSTEM_FOCUSABLE 0x100000
#define STATE_SYSTEM_SELECTABLE 0x200000

#define EVENT_OBJECT_FOCUS 0x8005
#define EVENT_OBJECT_SELECTION 0x8006

extern "C" {
// The window's standard object for OBJID_CLIENT: role ROLE_SYSTEM_CLIENT, no name (S_FALSE: windows
// of the stand-in carry no text), focusable (and focused while the window has the focus), unavailable when disabled,
// invisible when hidden; no children, location E_NOTIMPL. E_INVALIDARG for another object id
// and for a handle that is no window, E_NOINTERFACE for another interface than IAccessible.
HRESULT WINAPI CreateStdAccessibleObject(HWND hwnd, LONG objectId, REFIID riid, void** object);
// A cookie for the object (one reference is taken); ObjectFromLresult hands it out again (with
// a reference for the caller) and drops the cookie. E_NOINTERFACE for another interface.
LRESULT WINAPI LresultFromObject(REFIID riid, WPARAM wParam, IUnknown* object);
HRESULT WINAPI ObjectFromLresult(LRESULT result, REFIID riid, WPARAM wParam, void** object);
// Recorded in winsim::winEvents.
void WINAPI NotifyWinEvent(DWORD event, HWND hwnd, LONG objectId, LONG childId);
}
