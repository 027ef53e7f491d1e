# 32-bit x86 build on an x86-64 Debian host. Its programs and tests run natively where the host's
# kernel runs 32-bit programs, so they meet the host's own 32-bit system calls, the large-file ones
# included (an emulator answers some of them as a 64-bit system does). A kernel built or booted
# without its 32-bit support refuses them ("Exec format error"): there they run under qemu's
# user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# Doubles are computed as doubles (SSE2), not in the x87 registers' wider format, so both builds
# round alike.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# The 32-bit dynamic loader is itself a program: it runs where 32-bit programs run.
if(NOT DEFINED CARBONET_I386_NATIVE)
  execute_process(COMMAND /lib/ld-linux.so.2 --version RESULT_VARIABLE _carbonet_i386_run OUTPUT_QUIET ERROR_QUIET)
  if(_carbonet_i386_run EQUAL 0)
    set(CARBONET_I386_NATIVE ON CACHE BOOL "The host runs 32-bit programs")
    message(STATUS "32-bit programs run natively")
  else()
    set(CARBONET_I386_NATIVE OFF CACHE BOOL "The host runs 32-bit programs")
    message(STATUS "32-bit programs run under qemu-i386: this kernel does not run them")
  endif()
endif()
if(NOT CARBONET_I386_NATIVE)
  find_program(CARBONET_QEMU_I386 qemu-i386)
  if(NOT CARBONET_QEMU_I386)
    message(FATAL_ERROR "This machine's kernel does not run 32-bit programs, and qemu-i386 (package qemu-user) is not installed to run them")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CARBONET_QEMU_I386};-L;/)
endif()
