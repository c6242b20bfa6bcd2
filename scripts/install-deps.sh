#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Zentora
# need. Does nothing when all are present; uses sudo when not run as root.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev
  libglib2.0-dev zlib1g-dev libxcb1-dev libxcb-randr0-dev
  # run: a Japanese font for the user interface; Qt's readers of WebP and
  # TIFF wallpapers
  fonts-ipafont-gothic qt6-image-formats-plugins
  # tests: a Latin desktop font wider than the design's, for the captions;
  # its faces that name their own styles (Book, Oblique, Bold Italic,
  # Condensed, ExtraLight) for the font dialog's Japanese style names
  fonts-dejavu-core fonts-dejavu-extra
  # Qt's own dialogs (file, colour) in Japanese
  qt6-translations-l10n
  # tests: a real X server and the desktops' real settings stores
  xvfb x11-utils x11-apps xdotool libsm-dev dbus dconf-service dconf-gsettings-backend
  gsettings-desktop-schemas mate-desktop-common cinnamon-desktop-data xfconf
  # tests: an X server with several monitors (Xorg's dummy driver, placed with xrandr)
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  # tests: the desktops' own programs, run headless (an unprivileged user
  # for sway comes from passwd's useradd and util-linux's runuser)
  openbox picom xfdesktop4 xfwm4 pcmanfm pcmanfm-qt caja sway swaybg grim passwd util-linux
  # tests: each desktop's own window manager (marco reads the MATE settings
  # daemon's schemas; mutter runs inside GNOME Shell)
  marco mate-settings-daemon-common metacity muffin kwin-x11 gnome-shell
  # tests: the independent decoder of the pictures' corpus (Pillow)
  python3-pil
  # tests: a real FUSE mount (bindfs) whose server is stopped
  bindfs fuse3
  # tests: GNOME Shell, Cinnamon's session and Plasma (kwin_x11, plasmashell)
  # for real on Xvfb, and a root painter of another program's
  gnome-shell cinnamon cinnamon-session plasma-workspace plasma-desktop kwin-x11 hsetroot
  libglib2.0-bin
  # tests: the autolauncher of a session bus, as desktops install it, which
  # the program must never set off
  dbus-x11
  # tests: GNOME Shell on Wayland with its Xwayland, and the program's Wayland
  # plugin; the screenshots of the windows there; gjs runs its notifications
  # service
  xwayland qt6-wayland gnome-screenshot gjs
  # tests: Plasma on Wayland (kwin_wayland; plasmashell runs on Qt 5's Wayland
  # plugin) and the keys typed into sway's Wayland windows
  kwin-wayland qtwayland5 wtype
  # tests: the Wayland clients of the tests' own, a launcher that asks the
  # compositor for an activation token and kwin's fake input that types into
  # Plasma's Wayland windows (wayland-scanner, the protocols' XML)
  libwayland-dev wayland-protocols plasma-wayland-protocols
  # tests: the Windows profile functions as Wine has them, in code page 932
  # (a Windows program built with MinGW; the ja_JP locale made from locales)
  wine wine64 gcc-mingw-w64-x86-64 locales
  # fuzzing
  clang libclang-rt-14-dev
  # packaging: the .deb's library dependencies, and the checks of the install
  dpkg-dev desktop-file-utils appstream man-db lintian
  # the benchmark's peers, the keys it types into the program and the
  # first paint it watches for
  feh hsetroot xwallpaper libxcb-xtest0-dev libxcb-damage0-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# Another install (unattended upgrades, a software centre) may hold the
# package manager's lock: wait for it instead of failing. apt waits for the
# dpkg lock itself; the lists' lock of an update it does not wait for.
lock_wait=${ZENTORA_APT_LOCK_WAIT:-5}   # seconds between tries
lock_tries=${ZENTORA_APT_LOCK_TRIES:-120}
apt_get() {
  local tries=0 status out
  while :; do
    status=0
    out=$(DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@" 2>&1) || status=$?
    [ -n "$out" ] && printf '%s\n' "$out"
    [ "$status" -eq 0 ] && return 0
    if [ "$tries" -lt "$lock_tries" ] && grep -qE 'Could not get lock|Unable to lock|Unable to acquire' <<<"$out"; then
      tries=$((tries + 1))
      echo "Another program is installing packages; waiting for it (${tries})..." >&2
      sleep "$lock_wait"
      continue
    fi
    return "$status"
  done
}

echo "Installing: ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
