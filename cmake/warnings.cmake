add_compile_options(-Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # stdcall on i386 is reported as ignored on every by-pointer use otherwise.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-attributes>)
endif()
option(CARBONET_WERROR "Treat warnings as errors" OFF)
if(CARBONET_WERROR)
  add_compile_options(-Werror)
endif()
