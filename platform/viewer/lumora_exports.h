// The names of the viewer functions the library exports, and what the programs that host the
// viewer need of them.
#pragma once
#include <string>
#include <vector>

#include <wintypes.h>

namespace lumora {

// Every exported viewer function, by name.
const std::vector<std::string>& viewerFunctionNames();

namespace exports {
// The viewer's "select". A C library function has that name too, and a sanitizer's interceptor of
// it comes before the viewer's library in the process's symbol scope; so each program that hosts
// the viewer defines "select" itself (host_select.cpp, through the lumora_host target), forwarding
// here, and a plug-in that looks the name up finds the viewer's.
void select(INT pid, ULONGLONG id, BYTE on);
}  // namespace exports

}  // namespace lumora
