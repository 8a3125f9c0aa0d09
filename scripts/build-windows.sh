#!/usr/bin/env bash
# Cross-compiles zeb-overlay.exe for Windows x64 with mingw-w64 and puts it in dist/windows/.
# Installs what is missing first. The page embedder runs at build time, so it comes from a
# native build: build/ when there is one, else a small one of its own.
# Usage: scripts/build-windows.sh [cmake target...]   (default: zeb-overlay)
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-windows-deps.sh

embedder=build/tools/zeb_embed_pages
if [ ! -x "$embedder" ]; then
  cmake -S . -B build-windows-tools -DCMAKE_BUILD_TYPE=Release -DZEB_LINUX_PLATFORM=OFF \
    -DZEB_BENCH=OFF >/dev/null
  cmake --build build-windows-tools --target zeb_embed_pages -j"$(nproc)"
  embedder=build-windows-tools/tools/zeb_embed_pages
fi

# The WebView2 SDK (headers and loader) from NuGet, into the build folder.
if ! command -v dotnet >/dev/null 2>&1; then
  echo "the .NET SDK (dotnet) is needed to restore the WebView2 SDK from NuGet" >&2
  exit 1
fi
export DOTNET_NOLOGO=1 DOTNET_CLI_TELEMETRY_OPTOUT=1
webview2="$PWD/build-windows/webview2"
dotnet restore cmake/webview2/restore.csproj --verbosity quiet -p:ZebWebView2Dir="$webview2" \
  -p:BaseIntermediateOutputPath="$webview2/obj/"

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DZEB_EMBED_PAGES="$PWD/$embedder"
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(zeb-overlay)
for target in "${targets[@]}"; do
  cmake --build build-windows --target "$target" -j"$(nproc)"
done

mkdir -p dist/windows
cp build-windows/src/platform/windows/zeb-overlay.exe dist/windows/
cp build-windows/src/platform/windows/WebView2Loader.dll dist/windows/
cp build-windows/src/platform/windows/WebView2Loader-LICENSE.txt dist/windows/
x86_64-w64-mingw32-strip dist/windows/zeb-overlay.exe

# Only system DLLs: the C++ runtime and winpthread are linked in, and the web-view loader is
# loaded at run time from beside the program.
allowed='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|dwmapi|msvcrt|ole32|api-ms-win-.*)\.dll$'
shopt -s nocasematch
x86_64-w64-mingw32-objdump -p dist/windows/zeb-overlay.exe | sed -n 's/^\s*DLL Name: //p' |
  while read -r dll; do
    if ! [[ "$dll" =~ $allowed ]]; then
      echo "zeb-overlay.exe depends on $dll, which Windows does not bring" >&2
      exit 1
    fi
  done
echo "dist/windows/zeb-overlay.exe dist/windows/WebView2Loader.dll dist/windows/WebView2Loader-LICENSE.txt"
