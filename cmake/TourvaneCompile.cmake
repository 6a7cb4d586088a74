# Compile and link settings shared by the native shell (CMakeLists.txt) and the backend
# (backend/CMakeLists.txt). Included right after project().

# Each target's sources are compiled several to a translation unit: the heavy headers (Boost.Beast
# and Asio, the toolkit, the web engine, JSON) are parsed once per batch instead of once per file.
option(TOURVANE_UNITY_BUILD "Compile each target's sources in batches (CMake unity builds)" ON)
if(TOURVANE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  # A source file included into a batch is no longer the main file, so its classes with members of
  # file-local types look to GCC like classes in a header.
  add_compile_options(-Wno-subobject-linkage)
endif()

# RelWithDebInfo keeps line tables only (-g1): backtraces and the debugger still show functions,
# files and lines, without the variable-level information that costs a third of every compile.
foreach(language C CXX)
  string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${language}_FLAGS_RELWITHDEBINFO
    "${CMAKE_${language}_FLAGS_RELWITHDEBINFO}")
endforeach()

# Programs are linked with lld when the compiler can use it (Debian's lld package): it links the
# programs in less time than the default linker. Without it the default linker is used.
option(TOURVANE_LINK_WITH_LLD "Link with lld when it is installed" ON)
if(TOURVANE_LINK_WITH_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" TOURVANE_LLD_WORKS)
  if(TOURVANE_LLD_WORKS)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
