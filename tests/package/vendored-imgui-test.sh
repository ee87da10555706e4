#!/bin/sh
# The Dear ImGui copy in third_party/imgui/ is Debian's, byte for byte: every
# vendored file that Debian's libimgui-dev also ships (the headers in
# /usr/include/imgui, the SDL2 and OpenGL 3 backends' sources among its
# examples) must be identical to it. The project's own words about that code
# belong in third_party/README.md, never in the copy.
set -eu
cd "$(dirname "$0")/../.."
include=/usr/include/imgui
backends=/usr/share/doc/libimgui-dev/examples/backends
[ -d "$include" ] && [ -d "$backends" ] || { echo "vendored-imgui-test: libimgui-dev is not installed (scripts/install-deps)" >&2; exit 1; }
compared=0 failed=0
for file in $(cd third_party/imgui && find . -type f \( -name '*.h' -o -name '*.cpp' \) | sort); do
  name=$(basename "$file")
  for theirs in "$include/$name" "$include/backends/$name" "$backends/$name"; do
    [ -e "$theirs" ] || continue
    compared=$((compared + 1))
    if ! cmp -s "third_party/imgui/$file" "$theirs"; then
      echo "vendored-imgui-test: third_party/imgui/${file#./} differs from Debian's $theirs:" >&2
      diff "$theirs" "third_party/imgui/$file" | head -20 >&2 || true
      failed=1
    fi
  done
done
# imgui.h, imconfig.h, imgui_internal.h, imstb_textedit.h, imgui_freetype.h
# and the backends' three headers and two sources.
[ "$compared" -ge 10 ] || { echo "vendored-imgui-test: only $compared files compared; libimgui-dev's layout changed?" >&2; exit 1; }
[ "$failed" -eq 0 ] || exit 1
echo "vendored-imgui-test: $compared vendored files are Debian's libimgui-dev copies, byte for byte"
