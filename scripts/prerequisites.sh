# Sourced by the other scripts: stops with a clear message when a tool the build needs is missing.
need_tool() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "error: '$1' was not found; $2" >&2
    exit 1
  fi
}
need_tool cmake "install CMake 3.22 or later (Debian package cmake)"
need_tool make "install make (Debian package make)"
if ! command -v "${CXX:-c++}" >/dev/null 2>&1; then
  echo "error: no C++ compiler found ('${CXX:-c++}'); install g++ or clang (C++20)" >&2
  exit 1
fi
cmake_version=$(cmake --version | sed -n 's/^cmake version \([0-9]*\)\.\([0-9]*\).*/\1 \2/p')
set -- $cmake_version
if [ "${1:-0}" -lt 3 ] || { [ "${1:-0}" -eq 3 ] && [ "${2:-0}" -lt 22 ]; }; then
  echo "error: CMake 3.22 or later is needed, found $(cmake --version | head -n 1)" >&2
  exit 1
fi
jobs=$(nproc 2>/dev/null || echo 2)
