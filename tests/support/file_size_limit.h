// A full disk as a test sees it: the process may grow no file past a size, and a file write past
// the limit fails with EFBIG instead of raising SIGXFSZ.
#pragma once
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testing_support {

// Limits this process; meant for a death test's child.
inline void limitFileSize(rlim_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace testing_support

// Runs body in a child process under the limit. The child's exit code: what body answered
// (0..255), or -1 when it did not end normally.
inline int runWithFileSizeLimit(rlim_t bytes, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    testing_support::limitFileSize(bytes);
    ::_exit(body());
  }
  if (child < 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
