/*
 * Fills a table of function pointers from the executable's exports by name and defines a
 * forwarding function for each called name. `names` and slot::Slot are expanded from the same
 * lists in the same order, so a slot's number indexes both its name and its pointer. Each binder
 * covers its own range of slots once, and until binding, or for a name the viewer lacks, a
 * forwarding function answers a value-initialised result.
 */
#include "shell/viewer_functions.h"

#include <windows.h>

namespace viewer {

namespace {

typedef void (*Address)();

Address table[slot::count] = {};
bool hostBound = false;
bool extraBound = false;

#define CARBONET_VIEWER_NAME_CALLED(R, name, params, args) #name,
#define CARBONET_VIEWER_NAME(name) #name,
const char* const names[slot::count] = {
    CARBONET_VIEWER_CALLED(CARBONET_VIEWER_NAME_CALLED)
    CARBONET_VIEWER_BOUND_ONLY(CARBONET_VIEWER_NAME)
    CARBONET_VIEWER_EXTRA_BOUND_ONLY(CARBONET_VIEWER_NAME)
    CARBONET_VIEWER_EXTRA_CALLED(CARBONET_VIEWER_NAME_CALLED)
};
#undef CARBONET_VIEWER_NAME_CALLED
#undef CARBONET_VIEWER_NAME

// GetModuleHandleW with null gives the executable that loaded the library, so the lookup covers
// only the viewer's own exports.
void bindRange(int first, int end) {
  HMODULE host = GetModuleHandleW(nullptr);
  for (int i = first; i < end; ++i)
    table[i] = host ? reinterpret_cast<Address>(GetProcAddress(host, names[i])) : nullptr;
}

template <class R>
R nothing() {
  // For a void function nothing is returned, and for the others R{} gives 0, false, a null pointer
  // or 0.0.
  if constexpr (!std::is_void_v<R>) return R{};
}

}  // namespace

// An out-of-range slot answers null in place of indexing past the table.
const char* functionName(int s) { return s >= 0 && s < slot::count ? names[s] : nullptr; }
bool isBound(int s) { return s >= 0 && s < slot::count && table[s] != nullptr; }

#define CARBONET_VIEWER_FORWARD(R, name, params, args)                  \
  R name params {                                                       \
    using Function = R(WINAPI*) params;                                 \
    auto f = reinterpret_cast<Function>(table[slot::name]);             \
    if (!f) return nothing<R>();                                           \
    return f args;                                                      \
  }
CARBONET_VIEWER_CALLED(CARBONET_VIEWER_FORWARD)
CARBONET_VIEWER_EXTRA_CALLED(CARBONET_VIEWER_FORWARD)
#if CARBONET_64_EXTRAS
CARBONET_VIEWER_CALLED_64(CARBONET_VIEWER_FORWARD)
#endif
#undef CARBONET_VIEWER_FORWARD

}  // namespace viewer

void bind_host_functions() {
  if (viewer::hostBound) return;
  // The flag is set before binding, so a second call returns at once and keeps the first table.
  viewer::hostBound = true;
  viewer::bindRange(0, viewer::slot::firstExtra);
}

void bind_extra_host_functions() {
  if (viewer::extraBound) return;
  viewer::extraBound = true;
  viewer::bindRange(viewer::slot::firstExtra, viewer::slot::count);
}
