#!/usr/bin/env bash
# Usage: fetch-ice-headers.sh VERSION DEST
# Unpacks Ice's internal C++ headers (cpp/src/Ice, cpp/src/IceSSL) of the given source version of
# Debian's zeroc-ice package into DEST/include. Nothing of the source is kept but those headers.
set -euo pipefail
version=$1
dest=$2

src_list=/etc/apt/sources.list.d/telvane-deb-src.sources
if ! apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    # The deb822 file: the same stanzas, as source entries.
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$src_list"
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' \
      >/etc/apt/sources.list.d/telvane-deb-src.list
  else
    echo "fetch-ice-headers: no apt sources found to derive a deb-src entry from" >&2
    exit 1
  fi
  apt-get update -qq
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -qq --download-only "zeroc-ice=$version" >/dev/null)
dsc=$(ls "$work"/*.dsc | head -n 1)
(cd "$work" && dpkg-source -q -x "$dsc" src >/dev/null)

rm -rf "$dest"
mkdir -p "$dest/include/Ice" "$dest/include/IceSSL"
cp "$work"/src/cpp/src/Ice/*.h "$dest/include/Ice/"
cp "$work"/src/cpp/src/IceSSL/*.h "$dest/include/IceSSL/" 2>/dev/null || true
echo "$version" >"$dest/.version"
echo "fetch-ice-headers: Ice $version internal headers in $dest/include"
