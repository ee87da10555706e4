#!/bin/sh
# The launcher builds with the distribution's Dear ImGui (-DORVANE_SYSTEM_IMGUI=ON:
# Debian's libimgui-dev through pkg-config, its backends' sources from its
# examples) and nothing of third_party/imgui is compiled; the headless UI
# tests then draw the same screens as with the vendored copy.
# usage: tests/package/system-imgui-test.sh [build folder]   (default build-system-imgui)
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build-system-imgui}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_SYSTEM_IMGUI=ON -DORVANE_BUILD_TESTS=ON \
  -DORVANE_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log" >&2; echo "system-imgui-test: configure failed" >&2; exit 1; }
rm -f "$build.configure.log"
if grep -q 'third_party/imgui' "$build/compile_commands.json"; then
  grep -o '"file": "[^"]*third_party/imgui[^"]*"' "$build/compile_commands.json" >&2
  echo "system-imgui-test: the build with the system's Dear ImGui compiles the vendored copy" >&2
  exit 1
fi
grep -q '"file": "/usr/share/doc/libimgui-dev/examples/backends/imgui_impl_sdl.cpp"' "$build/compile_commands.json" \
  || { echo "system-imgui-test: the SDL backend is not compiled from libimgui-dev's sources" >&2; exit 1; }
nice -n 10 cmake --build "$build" --target orvane-studio-launcher ui_tests
"$build/tests/ui_tests" --gtest_brief=1
echo "system-imgui-test: the launcher and the UI tests build and pass with the system's Dear ImGui"
