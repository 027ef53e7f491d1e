// A full disk as a test sees it: the process may grow no file past a few bytes (a file write past
// the limit fails with EFBIG instead of ending the process). Meant for a death test's child.
#pragma once
#include <signal.h>
#include <sys/resource.h>

namespace testing_support {

inline void limitFileSize(rlim_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace testing_support
