# shellcheck shell=bash
# Shell functions shared by the scripts in tools/ (sourced, not run). The
# scripts run from the top of the source tree.

# Installs the Debian packages named that are missing.
install_packages() {
    local p missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

# What configuring the source tree needs (the tests are part of it; the font
# maker renders with FreeType).
# shellcheck disable=SC2034  # used by the scripts that source this file
build_packages=(cmake ninja-build g++ libgtest-dev libpng-dev libfreetype-dev)

# Builds the targets named in build/, configuring it first when needed.
build_targets() {
    [ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target "$@"
}

# The first existing path among the arguments (a glob's matches), or an
# error naming the pattern. The lmodern map and encoding files sit one
# directory below their kind, in a directory found by looking.
first_match() {
    local f
    for f in "$@"; do
        [ -e "$f" ] && { echo "$f"; return 0; }
    done
    echo "not found: $1" >&2
    return 1
}
