# Installs the Debian packages the build, the program and the tests need, if any is missing.
# Sourced by scripts/run and scripts/test.
LISTAMO_PACKAGES=(
  cmake g++ make pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libxcb1-dev
  qt6-wayland qt6-base-private-dev libwayland-dev wayland-protocols
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth openbox trayer xdotool x11-utils imagemagick
  dbus-daemon dbus-bin xfce4-panel
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  sway xwayland grim wtype dbus
  xdg-desktop-portal python3-dbus python3-gi
  syncthing
  fonts-liberation2 desktop-file-utils hyperfine python3 time
  libqt6svg6 git dpkg-dev debhelper lintian appstream man-db groff-base
  locales
)

listamo_install_deps() {
  local missing=()
  local p
  for p in "${LISTAMO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
