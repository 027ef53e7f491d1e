add_compile_options(-Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # stdcall on i386 is reported as ignored on every by-pointer use otherwise.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-attributes>)
endif()
option(CARBONET_WERROR "Treat warnings as errors" OFF)
if(CARBONET_WERROR)
  add_compile_options(-Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 at -O3 (Release) takes "text" + std::string&& for an overlapping memcpy inside the
  # standard library (its bug 105329); scripts/demo's build would show it for every such line.
  add_compile_options($<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CONFIG:Release>>:-Wno-restrict>)
endif()
