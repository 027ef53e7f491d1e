/*
 * Turns an editors grid into a tree for screen readers. Accessible holds the COM reference count,
 * the enumeration position and the window's standard accessible object, and it answers every
 * IAccessible and IEnumVARIANT call by first clearing the outputs, then returning
 * RPC_E_DISCONNECTED once detached, then checking the child id through valid. GridAccessible
 * supplies the children: one per grid cell, or per row with row select, each numbered by
 * gridCellChildId.
 */
#include "common/controls/grid_accessible.h"

#include <algorithm>

#include "common/base/utf_text.h"
#include "common/controls/column_grid.h"

namespace MX {

Accessible::~Accessible() {
  if (std_) std_->Release();
}

void Accessible::attach(HWND hwnd) {
  // The previous standard object is released before it is replaced, so attaching again never holds
  // two.
  if (std_) std_->Release();
  std_ = nullptr;
  if (hwnd) CreateStdAccessibleObject(hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&std_));
}

HRESULT Accessible::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  // IUnknown and IDispatch are both answered through the IAccessible base, so every one of them
  // yields the same pointer.
  if (riid == IID_IUnknown || riid == IID_IAccessible || riid == IID_IDispatch)
    *object = static_cast<IAccessible*>(this);
  else if (riid == IID_IEnumVARIANT)
    *object = static_cast<IEnumVARIANT*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG Accessible::Release() {
  ULONG n = --refCount_;
  // The count starts at 1 for the creator, and the object deletes itself on the last release; the
  // destructor releases the standard object.
  if (n == 0) delete this;
  return n;
}

HRESULT Accessible::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return E_NOTIMPL;
}
HRESULT Accessible::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
HRESULT Accessible::GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID* ids) {
  if (ids) *ids = 0;
  return E_NOTIMPL;
}
HRESULT Accessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
  if (result) VariantInit(result);
  return detached ? RPC_E_DISCONNECTED : E_NOTIMPL;
}

HRESULT Accessible::get_accParent(IDispatch** parent) {
  if (parent) *parent = nullptr;
  if (detached) return RPC_E_DISCONNECTED;
  return std_ ? std_->get_accParent(parent) : S_FALSE;
}

HRESULT Accessible::get_accChildCount(LONG* count) {
  if (count) *count = 0;
  if (detached) return RPC_E_DISCONNECTED;
  if (!count) return E_INVALIDARG;
  *count = childCount();
  return S_OK;
}

HRESULT Accessible::get_accChild(VARIANT child, IDispatch** object) {
  if (object) *object = nullptr;
  if (detached) return RPC_E_DISCONNECTED;
  // Children are simple elements with no object of their own, so a valid id gets S_FALSE and a
  // null object.
  return valid(child) ? S_FALSE : E_INVALIDARG;
}

HRESULT Accessible::get_accName(VARIANT child, BSTR* name) {
  if (name) *name = nullptr;
  if (detached) return RPC_E_DISCONNECTED;
  if (!name || !valid(child)) return E_INVALIDARG;
  *name = childName(child.lVal);
  return S_OK;
}

HRESULT Accessible::get_accValue(VARIANT child, BSTR* value) {
  if (value) *value = nullptr;
  if (detached) return RPC_E_DISCONNECTED;
  return valid(child) ? E_NOTIMPL : E_INVALIDARG;
}

HRESULT Accessible::get_accDescription(VARIANT child, BSTR* description) {
  if (description) *description = nullptr;
  if (detached) return RPC_E_DISCONNECTED;
  return valid(child) ? E_NOTIMPL : E_INVALIDARG;
}

HRESULT Accessible::get_accRole(VARIANT child, VARIANT* role) {
  if (role) VariantInit(role);
  if (detached) return RPC_E_DISCONNECTED;
  if (!role || !valid(child)) return E_INVALIDARG;
  role->vt = VT_I4;
  role->lVal = childRole(child.lVal);
  return S_OK;
}

HRESULT Accessible::get_accState(VARIANT child, VARIANT* state) {
  if (state) VariantInit(state);
  if (detached) return RPC_E_DISCONNECTED;
  if (!state || !valid(child)) return E_INVALIDARG;
  // The grid's own state comes from the standard object; only cells get the state the grid works
  // out.
  if (child.lVal == CHILDID_SELF) return std_ ? std_->get_accState(child, state) : S_FALSE;
  state->vt = VT_I4;
  state->lVal = childState(child.lVal);
  return S_OK;
}

HRESULT Accessible::get_accHelp(VARIANT, BSTR* help) {
  if (help) *help = nullptr;
  return detached ? RPC_E_DISCONNECTED : S_FALSE;
}
HRESULT Accessible::get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) {
  if (file) *file = nullptr;
  if (topic) *topic = 0;
  return detached ? RPC_E_DISCONNECTED : S_FALSE;
}
HRESULT Accessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  if (shortcut) *shortcut = nullptr;
  if (detached) return RPC_E_DISCONNECTED;
  return std_ ? std_->get_accKeyboardShortcut(child, shortcut) : S_FALSE;
}

HRESULT Accessible::get_accFocus(VARIANT* child) {
  if (child) VariantInit(child);
  if (detached) return RPC_E_DISCONNECTED;
  if (!child || !std_) return S_FALSE;
  HRESULT hr = std_->get_accFocus(child);
  // Any child id the standard object reports is turned into 0, the grid itself, since the standard
  // object knows nothing of the cells.
  if (child->vt == VT_I4) {
    child->lVal = 0;
    return S_OK;
  }
  return hr;
}

HRESULT Accessible::get_accSelection(VARIANT* children) {
  if (children) VariantInit(children);
  if (detached) return RPC_E_DISCONNECTED;
  if (!children) return E_INVALIDARG;
  children->vt = VT_I4;
  // The selection is the focused cell's id, which is 0 when that cell has no id.
  children->lVal = focusedChild();
  return S_OK;
}

HRESULT Accessible::get_accDefaultAction(VARIANT, BSTR* action) {
  if (action) *action = nullptr;
  return detached ? RPC_E_DISCONNECTED : S_FALSE;
}
HRESULT Accessible::accSelect(LONG, VARIANT) { return detached ? RPC_E_DISCONNECTED : E_NOTIMPL; }
HRESULT Accessible::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT) {
  for (LONG* p : {left, top, width, height})
    if (p) *p = 0;
  return detached ? RPC_E_DISCONNECTED : E_NOTIMPL;
}
HRESULT Accessible::accNavigate(LONG, VARIANT, VARIANT* end) {
  if (end) VariantInit(end);
  return detached ? RPC_E_DISCONNECTED : E_NOTIMPL;
}
HRESULT Accessible::accHitTest(LONG, LONG, VARIANT* child) {
  if (child) VariantInit(child);
  return detached ? RPC_E_DISCONNECTED : E_NOTIMPL;
}
HRESULT Accessible::accDoDefaultAction(VARIANT) { return detached ? RPC_E_DISCONNECTED : DISP_E_MEMBERNOTFOUND; }
HRESULT Accessible::put_accName(VARIANT, BSTR) { return detached ? RPC_E_DISCONNECTED : E_NOTIMPL; }
HRESULT Accessible::put_accValue(VARIANT, BSTR) { return detached ? RPC_E_DISCONNECTED : DISP_E_MEMBERNOTFOUND; }

// The children are handed out in id order, each id one that names a child; Skip passes over
// as many as Next would hand out.
HRESULT Accessible::Next(ULONG count, VARIANT* items, ULONG* fetched) {
  if (fetched) *fetched = 0;
  if (detached) return RPC_E_DISCONNECTED;
  if (!items) return E_INVALIDARG;
  ULONG n = 0;
  LONG total = childCount();
  // The grid may have lost rows since the last call, so the position is first pulled back to the
  // current count.
  if (position_ > total) position_ = total;
  while (n < count && position_ < total) {
    VariantInit(&items[n]);
    items[n].vt = VT_I4;
    items[n].lVal = childAt(position_++);
    ++n;
  }
  if (fetched) *fetched = n;
  // S_FALSE tells the caller that fewer items came back than it asked for, for example 2 of 5 near
  // the end.
  return n < count ? S_FALSE : S_OK;
}

HRESULT Accessible::Skip(ULONG count) {
  if (detached) return RPC_E_DISCONNECTED;
  LONG total = childCount();
  // The sum is taken in 64 bits so that a huge count cannot wrap, and it is then capped at the
  // total; with a total of 6, a position of 4 and Skip(5), the sum is 9 and the position becomes
  // 6, giving S_FALSE.
  long long p = static_cast<long long>(std::min<LONG>(position_, total)) + count;
  position_ = static_cast<int>(p > total ? total : p);
  return position_ >= total ? S_FALSE : S_OK;
}

HRESULT Accessible::Reset() {
  if (detached) return RPC_E_DISCONNECTED;
  position_ = 0;
  return S_OK;
}

HRESULT Accessible::Clone(IEnumVARIANT** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  if (detached) return RPC_E_DISCONNECTED;
  Accessible* c = createClone();
  if (!c) return E_OUTOFMEMORY;
  // The copy is a fresh object with its own reference, which goes to the caller, and it carries on
  // from the same position.
  c->position_ = position_;
  *copy = static_cast<IEnumVARIANT*>(c);
  return S_OK;
}

LONG gridCellChildId(long long col, long long row) {
  if (col < 0 || col >= 1000 || row < 0 || row >= kGridIdRows) return CHILDID_SELF;
  // Column 2 of row 3 gives 3 * 1000 + 2 + 1 = 3003; the largest id, 2147483000, still fits a
  // LONG.
  return static_cast<LONG>(row * 1000 + col + 1);
}

// --- the grid --------------------------------------------------------------------------------
GridAccessible::GridAccessible(MX_column_grid* grid) : grid_(grid) {
  if (grid && grid->HandleAllocated()) attach(grid->Handle);
}

Accessible* GridAccessible::createClone() { return new GridAccessible(grid_); }

LONG GridAccessible::columns() const { return grid_ ? std::min<LONG>(grid_->GetColCount(), 1000) : 0; }

LONG GridAccessible::childCount() {
  if (!grid_) return 0;
  // The rows are clamped so that rows times at most 1000 columns stays within a LONG.
  const long long rows = std::clamp<long long>(grid_->RowCount, 0, kGridIdRows);
  return static_cast<LONG>(rows * columns());
}

LONG GridAccessible::childAt(LONG position) {
  const LONG cols = columns();
  // With 3 columns, position 7 is column 1 of row 2, id 2002.
  return cols > 0 ? gridCellChildId(position % cols, position / cols) : 0;
}

bool GridAccessible::validChild(LONG id) {
  if (id == CHILDID_SELF) return true;
  if (!grid_ || id < 1) return false;
  // This reverses gridCellChildId: id 3003 gives row 3 and column 2, and both are then checked
  // against the grid's current size.
  LONG row = (id - 1) / 1000, col = (id - 1) % 1000;
  return row < kGridIdRows && row < grid_->RowCount && col < grid_->ColCount;
}

BSTR GridAccessible::childName(LONG id) {
  if (!grid_) return SysAllocString(u"");
  if (id == CHILDID_SELF) return SysAllocString(grid_->Id.c_str());
  int row = (id - 1) / 1000;
  UnicodeString name;
  if (grid_->GetOptions().Contains(goRowSelect)) {
    // With row select, the name is every column's text in the row, each on its own line after a
    // dash.
    for (int c = 0; c < grid_->ColCount; ++c) name += u"\n- " + plainText(grid_->GetCellText(c, row));
  } else {
    int col = (id - 1) % 1000;
    name = plainText(grid_->GetCellText(col, row));
    // The column header, row 0, is put in front only when the grid's current column differs from
    // the one remembered, so a header is spoken once per column change and only when it holds more
    // than blanks.
    if (grid_->GetCol() != lastCol_) {
      lastCol_ = grid_->GetCol();
      UnicodeString header = plainText(grid_->GetCellText(lastCol_, 0));
      if (!header.Trim().IsEmpty()) name = u"Kolumna:" + header + u":" + name;
    }
  }
  return SysAllocString(name.c_str());
}

LONG GridAccessible::childRole(LONG id) {
  if (id == CHILDID_SELF) return ROLE_SYSTEM_TABLE;
  if (grid_ && grid_->GetOptions().Contains(goRowSelect)) return ROLE_SYSTEM_ROW;
  return ROLE_SYSTEM_CELL;
}

LONG GridAccessible::childState(LONG id) {
  LONG st = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
  // Only the cell at the grid's current column and row is reported as focused, and only while the
  // grid itself has the focus.
  if (grid_ && id == focusedChild() && grid_->Focused()) st |= STATE_SYSTEM_FOCUSED;
  return st;
}

LONG GridAccessible::focusedChild() { return grid_ ? gridCellChildId(grid_->GetCol(), grid_->GetRow()) : 0; }

}  // namespace MX
