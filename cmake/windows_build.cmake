# The Windows build, cross-compiled with cmake/mingw-w64-x86_64.cmake: the platform layer's
# Windows forms and the components above them that need no library Debian lacks for Windows
# (libcurl, libzip, libsodium, the web view). Its tests run under wine (tests/windows).

find_package(Threads REQUIRED)

# nlohmann/json is headers only; Debian installs them for the host, among glibc's headers,
# so only its own folder is handed to the cross compiler.
set(VELDRIN_WINDOWS_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${VELDRIN_WINDOWS_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${VELDRIN_WINDOWS_INCLUDE}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${VELDRIN_WINDOWS_INCLUDE})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# Build constants shared by the native side and the page.
set(VELDRIN_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(config/build_constants.h.in ${VELDRIN_GENERATED_DIR}/config/build_constants.h @ONLY)

# Unicode forms of every Win32 call; nothing older than Windows 10 is supported.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

add_subdirectory(src/common)
add_subdirectory(src/platform/windows)
add_subdirectory(src/session)
# What components see of the host, without a window.
add_library(veldrin_host_core STATIC src/host/tasks.cpp)
target_link_libraries(veldrin_host_core PUBLIC veldrin_common Threads::Threads)
# The file operations the installation record and its checks use; the digest and the archive
# need OpenSSL and libzip.
add_library(veldrin_filesystem STATIC src/filesystem/paths.cpp src/filesystem/free_space.cpp
  src/filesystem/windows/text_file.cpp)
target_link_libraries(veldrin_filesystem PUBLIC veldrin_common veldrin_platform)
add_subdirectory(src/installation)
add_subdirectory(src/game)
# The installer start's parameter texts; the rest of the updater needs libcurl and libsodium.
add_library(veldrin_installer_arguments STATIC src/updater/installer_arguments.cpp)
target_link_libraries(veldrin_installer_arguments PUBLIC veldrin_common)

if(VELDRIN_BUILD_TESTS)
  enable_testing()
  # Debian's googletest source package, built for the target like the rest.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  add_subdirectory(tests/windows)
endif()
