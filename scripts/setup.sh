#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and benchmarks with, and unpacks the
# internal Ice headers the transport plug-in compiles against. Safe to run again: when everything is
# present it returns without calling apt.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  # build tools
  cmake ninja-build ccache g++ clang-14 lld libclang-rt-14-dev pkg-config dpkg-dev clang-format-14
  # Qt 5 with OpenGL
  qtbase5-dev qtbase5-dev-tools libqt5opengl5-dev libgl-dev libegl-dev libgl1-mesa-dri
  # ZeroC Ice 3.7 (C++98 mapping) with slice2cpp
  libzeroc-ice-dev zeroc-ice-compilers zeroc-ice-slice
  # Boost
  libboost-filesystem-dev libboost-thread-dev libboost-system-dev libboost-date-time-dev libboost-chrono-dev
  # FFmpeg, image primitives and codecs
  libavcodec-dev libavutil-dev libswscale-dev libyuv-dev libcharls-dev libturbojpeg0-dev libpixman-1-dev
  # TLS
  libssl-dev openssl
  # keyboard layouts (the key path's character translation)
  libxkbcommon-dev libxkbcommon-x11-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xclip ffmpeg iptables iproute2 libsrt-openssl-dev libcm256cc-dev
  # the program test closes the main window as a window manager would
  libx11-dev
  # the capture tests' X display capturer reads the root window through shared memory, and what
  # changed from the X server's damage reports
  libxext-dev libxdamage-dev libxfixes-dev
  # screenshots of framed windows with their decorations: a window manager on the test's Xvfb
  openbox
  # the program test under the window manager finds its window's place
  x11-utils
  # a person's keys on the test's X display (the hotkey-sequence field)
  xdotool
  # the whole-road sender host puts the keys and pointer it is sent into its X display
  libxtst-dev
  # OpenGL tests: Mesa's software rasteriser behind GLX and EGL, under Xvfb
  libglx-mesa0 libegl-mesa0
  # audio output and microphone capture (ALSA; tests run it on its file plugin)
  libasound2-dev
  # the resampler benchmark's peer converter
  libsamplerate0-dev
  # the automation test's controller (Ice for Python, with slice2py)
  python3-zeroc-ice
  # the glass-to-glass benchmark's peer
  x11vnc tigervnc-viewer
  # the whole-road test's sender desktop: a real X client printing and scrolling text
  xterm
  # the application's typeface, compiled into the program (the style sheets name DejaVu Sans)
  fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
fi

# Ice's transport plug-in interfaces are internal headers that the -dev package does not ship.
# Take them from Debian's own source package of the installed Ice, through a deb-src entry made
# from this machine's apt sources.
ice_dir="$repo/build/_deps/ice-internal"
ice_version=$(dpkg-query -W -f='${source:Version}' libzeroc-ice-dev)
if [ ! -f "$ice_dir/.version" ] || [ "$(cat "$ice_dir/.version")" != "$ice_version" ]; then
  "$repo/scripts/fetch-ice-headers.sh" "$ice_version" "$ice_dir"
fi
