#include "platform/shared_library.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace veldrin::platform {
namespace {

// Each table type is filled once per process, so each case has its own.
struct Whole {
  decltype(&::zlibVersion) version = nullptr;
  decltype(&::crc32) crc32 = nullptr;
};
struct OneMissing {
  decltype(&::zlibVersion) version = nullptr;
  decltype(&::crc32) crc32 = nullptr;
};
struct NoLibrary {
  decltype(&::zlibVersion) version = nullptr;
};

TEST(LibraryTable, IsWholeOrNothingAndFilledOnce) {
  static int fills = 0;
  auto fill_whole = [](FunctionBinder& bind, Whole& table) {
    ++fills;
    bind(table.version, "zlibVersion");
    bind(table.crc32, "crc32");
  };
  const Whole* whole = library_table<Whole>("libz.so.1", fill_whole);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(std::string(whole->version()), ZLIB_VERSION);
  EXPECT_EQ(whole->crc32(0, reinterpret_cast<const Bytef*>("abc"), 3), 0x352441c2u);
  EXPECT_EQ(library_table<Whole>("libz.so.1", fill_whole), whole);
  EXPECT_EQ(fills, 1);

  // A function the library lacks, even after one it has, leaves no table.
  EXPECT_EQ(library_table<OneMissing>("libz.so.1",
                                      [](FunctionBinder& bind, OneMissing& table) {
                                        bind(table.version, "zlibVersion");
                                        bind(table.crc32, "veldrin_no_such_function");
                                      }),
            nullptr);
  // So does a library that is not there; nothing is looked up in it.
  EXPECT_EQ(library_table<NoLibrary>("libveldrin-no-such-library.so.0",
                                     [](FunctionBinder& bind, NoLibrary& table) {
                                       EXPECT_FALSE(bind.complete);
                                       bind(table.version, "zlibVersion");
                                     }),
            nullptr);
}

}  // namespace
}  // namespace veldrin::platform
