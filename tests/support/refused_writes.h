// Writes the file system refuses with a given error, as a quota or a failing disk refuses them:
// from the call on, every write to a descriptor the process opens later fails with the error (a
// seccomp filter; the standard streams and what is open already still take writes). Meant for a
// death test's child; false where the system does not let the process filter its calls.
#pragma once
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace testing_support {

namespace detail {
// The code of the C library that holds its write function: the sanitizers' own calls (a write to
// a pipe of theirs that probes memory) come from elsewhere and are let through.
inline bool libcCode(std::uint64_t& from, std::uint64_t& to) {
  void* libc = ::dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  const auto write = reinterpret_cast<std::uintptr_t>(libc ? ::dlsym(libc, "write") : nullptr);
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  bool found = false;
  for (char line[512]; !found && maps && std::fgets(line, sizeof line, maps);) {
    std::uintptr_t a = 0, b = 0;
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR, &a, &b) == 2 && a <= write && write < b) {
      from = a;
      to = b;
      found = true;
    }
  }
  if (maps) std::fclose(maps);
  return found && write != 0;
}
}  // namespace detail

inline bool refuseNewFileWrites(int error) {
  const int firstNew = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (firstNew < 0) return false;
  ::close(firstNew);
  const auto refuse = static_cast<std::uint32_t>(SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA));
  std::vector<sock_filter> f = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_writev, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwrite64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, static_cast<std::uint32_t>(firstNew), 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
#if defined(__SANITIZE_ADDRESS__)
  std::uint64_t from = 0, to = 0;
  if (!detail::libcCode(from, to) || (from >> 32) != ((to - 1) >> 32)) return false;
  const std::size_t ip = offsetof(seccomp_data, instruction_pointer);
  const std::vector<sock_filter> fromLibc = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(ip + 4)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(from >> 32), 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(ip)),
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, static_cast<std::uint32_t>(from), 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, static_cast<std::uint32_t>(to), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  f.insert(f.end(), fromLibc.begin(), fromLibc.end());
#endif
  f.push_back(BPF_STMT(BPF_RET | BPF_K, refuse));
  sock_fprog program{static_cast<unsigned short>(f.size()), f.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace testing_support
