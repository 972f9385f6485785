# Warnings as errors and the chosen sanitizers, set on each target rather than globally.
function(ovalis_target_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Woverloaded-virtual -Wnon-virtual-dtor -Wnull-dereference -Wdouble-promotion -Wformat=2
    -Wimplicit-fallthrough -Wcast-qual -Werror
    # The set is gcc's; clang, which builds the fuzz targets, lacks two of it and warns
    # about unused constants besides.
    $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond;-Wlogical-op>
    $<$<CXX_COMPILER_ID:Clang>:-Wno-unused-const-variable>)
  # GCC 12's optimiser reports std::string copies inlined from libstdc++ as overlapping or null,
  # vectors freed after inlined loops as freed at an offset, and a vector's reallocation as
  # freeing an interior pointer (false positives it is known for);
  # they stay errors in the unoptimised builds we test.
  target_compile_options(${target} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-restrict;-Wno-null-dereference;-Wno-free-nonheap-object>)
  if(OVALIS_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${OVALIS_SANITIZE}
      -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=${OVALIS_SANITIZE})
  endif()
endfunction()

# A core folder: one library named ovalis_<folder>, headers included as "core/<folder>/X.h";
# static unless BUILD_SHARED_LIBS asks otherwise.
function(ovalis_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(ovalis_${name} ${ARG_SOURCES})
  target_include_directories(ovalis_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(ovalis_${name} PUBLIC ${ARG_DEPENDS})
  ovalis_target_options(ovalis_${name})
endfunction()
