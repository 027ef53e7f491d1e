// Kernel objects of the stand-in: a HANDLE points at a live, tagged object of this table, so
// that every entry can refuse a handle that is closed, forged or of another kind.
#pragma once
#include <cstdint>
#include <memory>

#include "wintypes.h"

namespace winsim {

struct KernelObject {
  explicit KernelObject(std::uint32_t t) : tag(t) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  const std::uint32_t tag;
};

// Takes ownership and answers the object's handle.
HANDLE registerHandle(std::unique_ptr<KernelObject> object);
// The live object of the handle when its tag matches, else null.
KernelObject* lookupHandle(HANDLE handle, std::uint32_t tag);
// Destroys the object of a live handle; false for a handle that is not live.
bool destroyHandle(HANDLE handle);

}  // namespace winsim
