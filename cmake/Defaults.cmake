# Options shared by every target of our own code.
set(KIRO_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
# GCC 12 at -O3 raises -Wrestrict, -Wstringop-overread, -Wstringop-overflow and -Warray-bounds
# from inside its own std::string and std::vector code once that is inlined deeply (GCC bugs
# 105329, 105651, 107852; the overflow one from a vector insert of a few bytes into an empty
# vector): false alarms about the library, not about our code. They are left out of the
# Release build with that compiler only; every other build keeps them.
list(APPEND KIRO_WARNINGS
     "$<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>,$<CONFIG:Release>>:-Wno-restrict;-Wno-stringop-overread;-Wno-stringop-overflow;-Wno-array-bounds>")

set(KIRO_SAN_FLAGS "")
if(KIRO_SANITIZE)
  set(KIRO_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
endif()
# ThreadSanitizer, for the tests whose code runs on more than one thread (the sound tests).
option(KIRO_TSAN "Build with ThreadSanitizer" OFF)
if(KIRO_TSAN)
  set(KIRO_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(KIRO_FUZZ)
  # Coverage for libFuzzer in every library, not just in the fuzz targets.
  list(APPEND KIRO_SAN_FLAGS -fsanitize=fuzzer-no-link)
endif()

function(kiro_defaults target)
  target_compile_options(${target} PRIVATE ${KIRO_WARNINGS} ${KIRO_SAN_FLAGS})
  target_link_options(${target} PRIVATE ${KIRO_SAN_FLAGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# A static library made of every .cpp below the given folders.
function(kiro_library target)
  set(dirs ${ARGN})
  set(srcs "")
  foreach(d ${dirs})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    kiro_defaults(${target})
  else()
    # Nothing built here yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

# Links a library made by kiro_library, whether it has sources yet or not.
function(kiro_link target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${ARGN})
  else()
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()
