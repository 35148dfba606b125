# Every outside library the project links, found once, as imported targets.

# Ice's internal transport headers, unpacked by scripts/setup.sh from Debian's source package.
# Checked first: without them the build would fail much later, deep in the transport plug-in, and
# a machine that lacks them has not been set up at all.
set(TELVANE_ICE_INTERNAL_DIR ${CMAKE_SOURCE_DIR}/build/_deps/ice-internal/include
    CACHE PATH "Ice's internal C++ headers (transport plug-in interfaces)")
if(NOT EXISTS "${TELVANE_ICE_INTERNAL_DIR}/Ice/ProtocolInstance.h")
  message(FATAL_ERROR
    "Ice's internal headers are missing (no ${TELVANE_ICE_INTERNAL_DIR}/Ice/ProtocolInstance.h). "
    "Run scripts/setup.sh once to install the packages and unpack them, then configure again.")
endif()
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network OpenGL Test)
set(CMAKE_AUTOMOC OFF)

# ZeroC Ice, C++98 mapping (libIce, not libIce++11).
find_library(TELVANE_ICE_LIB Ice REQUIRED)
find_library(TELVANE_ICESSL_LIB IceSSL REQUIRED)
find_program(TELVANE_SLICE2CPP slice2cpp REQUIRED)
find_path(TELVANE_ICE_SLICE_DIR Ice/Identity.ice PATHS /usr/share/ice/slice /usr/share/slice REQUIRED)
if(NOT TARGET Ice::Ice)
  add_library(Ice::Ice UNKNOWN IMPORTED)
  set_target_properties(Ice::Ice PROPERTIES IMPORTED_LOCATION ${TELVANE_ICE_LIB})
  target_link_libraries(Ice::Ice INTERFACE Threads::Threads)
  add_library(Ice::IceSSL UNKNOWN IMPORTED)
  set_target_properties(Ice::IceSSL PROPERTIES IMPORTED_LOCATION ${TELVANE_ICESSL_LIB})
  target_link_libraries(Ice::IceSSL INTERFACE Ice::Ice OpenSSL::SSL OpenSSL::Crypto)
endif()


find_package(Boost REQUIRED COMPONENTS filesystem thread system date_time chrono)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavutil libswscale)
pkg_check_modules(CHARLS REQUIRED IMPORTED_TARGET charls)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
find_library(TELVANE_YUV_LIB yuv REQUIRED)
add_library(telvane::yuv UNKNOWN IMPORTED)
set_target_properties(telvane::yuv PROPERTIES IMPORTED_LOCATION ${TELVANE_YUV_LIB})

if(TELVANE_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TELVANE_BENCH)
  find_package(benchmark REQUIRED)
endif()
