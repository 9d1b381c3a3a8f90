# Writes OUTPUT, a C++ source holding the bytes of BUNDLE (a PEM file of root authorities),
# so the program trusts a fixed root set whatever the machine's store holds at run time.
file(READ "${BUNDLE}" bytes HEX)
string(LENGTH "${bytes}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${BUNDLE}; do not edit.\n"
  "#include <cstddef>\n"
  "namespace veldrin::platform {\n"
  "extern const unsigned char kBuiltInRootsPem[];\n"
  "extern const std::size_t kBuiltInRootsPemSize;\n"
  "const unsigned char kBuiltInRootsPem[] = {\n${bytes}\n};\n"
  "const std::size_t kBuiltInRootsPemSize = ${size};\n"
  "}  // namespace veldrin::platform\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
