# Writes OUTPUT, a C++ source holding the bytes of BUNDLE (PEM files of authorities,
# separated by "|", concatenated in order) as NAMESPACE::SYMBOL and NAMESPACE::SYMBOL##Size,
# so the program trusts a fixed root set whatever the machine's store holds at run time.
# An empty BUNDLE gives an empty set.
string(REPLACE "|" ";" files "${BUNDLE}")
set(bytes "")
foreach(file IN LISTS files)
  file(READ "${file}" part HEX)
  string(APPEND bytes "${part}")
endforeach()
string(LENGTH "${bytes}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
set(source "${BUNDLE}")
if(size EQUAL 0)
  set(bytes "0x00,")  # an array cannot be empty; the size says there is nothing
  set(source "no files")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${source}; do not edit.\n"
  "#include <cstddef>\n"
  "namespace ${NAMESPACE} {\n"
  "extern const unsigned char ${SYMBOL}[];\n"
  "extern const std::size_t ${SYMBOL}Size;\n"
  "const unsigned char ${SYMBOL}[] = {\n${bytes}\n};\n"
  "const std::size_t ${SYMBOL}Size = ${size};\n"
  "}  // namespace ${NAMESPACE}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
