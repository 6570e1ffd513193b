# Turns the files named by the manifest (MANIFEST) into a C++ table (OUT) for core/Resources.
file(STRINGS ${MANIFEST} lines)
get_filename_component(base ${MANIFEST} DIRECTORY)
set(arrays "")
set(entries "")
set(n 0)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(LENGTH fields count)
  if(NOT count EQUAL 3)
    message(FATAL_ERROR "${MANIFEST}: expected NAME TYPE FILE: ${line}")
  endif()
  list(GET fields 0 name)
  list(GET fields 1 type)
  list(GET fields 2 path)
  file(READ ${base}/${path} hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR size "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "alignas(4) const uint8_t r${n}[] = {${bytes}};\n")
  string(APPEND entries "    {\"${name}\", \"${type}\", r${n}, ${size}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUT}.tmp
"// Generated from resources/resources.txt; do not edit.
#include \"core/Resources.h\"

namespace kiro::resources {
namespace {
${arrays}}  // namespace

const Entry kTable[] = {
${entries}    {nullptr, nullptr, nullptr, 0},
};
const size_t kCount = ${n};

}  // namespace kiro::resources
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
