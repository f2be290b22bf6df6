#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the content tools need.
# Idempotent: installs only what is missing, and says what it installs.
set -euo pipefail

PACKAGES=(
  # The build (ccache is picked up when present).
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev zlib1g-dev libcurl4-openssl-dev libfmt-dev
  libimgui-dev libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  # Fonts the game and its tests draw with.
  fonts-dejavu-core fonts-wqy-microhei fontconfig
  # Commands the tests and the content scripts call: bash, gzip, base64, mktemp and timeout,
  # grep, sed, awk, diff and find; xvfb-run, python3, rsvg-convert and sox with its ogg writer;
  # xdotool, which drives the window tests with real X input.
  bash coreutils gzip grep sed mawk diffutils findutils
  xvfb xauth python3 librsvg2-bin sox libsox-fmt-all xdotool
  # cjpeg, which encodes the JPEG backgrounds of the content.
  libjpeg-turbo-progs
  # The fuzz target.
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

install_cmd="apt-get update -q && apt-get install -y -q --no-install-recommends ${missing[*]}"
if ! command -v apt-get >/dev/null 2>&1; then
  echo "deps: missing packages: ${missing[*]}" >&2
  echo "deps: this script needs apt-get (Debian or Ubuntu); install the packages above by hand." >&2
  exit 1
fi

# apt-get runs without questions; env carries that through sudo, which drops the caller's variables.
if [ "$(id -u)" -eq 0 ]; then
  as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
  echo "deps: missing packages: ${missing[*]}" >&2
  echo "deps: installing them needs root, and this user is not root and has no sudo." >&2
  echo "deps: as root, run:" >&2
  echo "  DEBIAN_FRONTEND=noninteractive sh -c '$install_cmd'" >&2
  echo "deps: or install sudo and give this user the right to use it, then run this script again." >&2
  exit 1
fi

echo "deps: installing ${missing[*]}"
if ! "${as_root[@]}" apt-get update -q ||
  ! "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  echo "deps: installing failed; as root, run:" >&2
  echo "  DEBIAN_FRONTEND=noninteractive sh -c '$install_cmd'" >&2
  exit 1
fi
