// What screen readers see of a grid: a COM object (IAccessible and IEnumVARIANT) whose children
// are simple elements numbered row * 1000 + column + 1; everything about the window itself comes
// from the window's standard accessible object.
#pragma once
#include <oleacc.h>

class MX_column_grid;

namespace MX {

// The rows whose cells all have a child id within a LONG: rows 0 to 2,147,482.
constexpr long long kGridIdRows = (0x7FFFFFFFLL - 1000) / 1000 + 1;
// A cell's child id, row * 1000 + column + 1, worked out in 64 bits: a cell past the rows that
// have ids, or past column 999, has none and is named by 0, the grid itself.
LONG gridCellChildId(long long col, long long row);

class Accessible : public IAccessible, public IEnumVARIANT {
 public:
  Accessible() = default;
  Accessible(const Accessible&) = delete;
  Accessible& operator=(const Accessible&) = delete;

  // The window's standard object for its client area (null releases it).
  void attach(HWND hwnd);
  bool detached = false;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refCount_; }
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPWSTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override;

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accNavigate(LONG dir, VARIANT start, VARIANT* end) override;
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override;

  virtual Accessible* createClone() = 0;
  // The number of children the enumerator hands out.
  virtual LONG childCount() = 0;
  // The id of the child at an enumeration position (0 to childCount - 1).
  virtual LONG childAt(LONG position) { return position + 1; }
  virtual BSTR childName(LONG id) = 0;
  virtual LONG childRole(LONG id) = 0;
  virtual LONG childState(LONG id) = 0;
  virtual LONG focusedChild() = 0;
  // Whether a child id names a child (0 is the window itself).
  virtual bool validChild(LONG id) { return id >= 0 && id <= childCount(); }
  // The number of children the enumerator handed out or skipped.
  int position() const { return position_; }

 protected:
  virtual ~Accessible();
  bool valid(const VARIANT& child) { return child.vt == VT_I4 && validChild(child.lVal); }

  IAccessible* std_ = nullptr;
  ULONG refCount_ = 1;
  int position_ = 0;
};

class GridAccessible : public Accessible {
 public:
  explicit GridAccessible(MX_column_grid* grid);
  Accessible* createClone() override;
  // Every cell that has an id: the rows that have ids x the columns that have them (at most 1000
  // per row).
  LONG childCount() override;
  // The cells row by row, each row's from column 0.
  LONG childAt(LONG position) override;
  BSTR childName(LONG id) override;
  LONG childRole(LONG id) override;
  LONG childState(LONG id) override;
  LONG focusedChild() override;
  // Only ids of existing cells: an outside client's id never reaches the grid out of range.
  bool validChild(LONG id) override;
  void forgetGrid() { grid_ = nullptr; }

 private:
  LONG columns() const;
  MX_column_grid* grid_;
  int lastCol_ = 0;
};

}  // namespace MX
