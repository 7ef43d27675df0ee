#!/bin/sh
# Runs one command (a test of the secure store) against a real Secret Service
# of its own: a private session bus from dbus-run-session and a
# gnome-keyring-daemon whose login keyring is created and unlocked with a
# throw-away password, in temporary HOME and XDG folders. Nothing touches the
# user's keyring, and tests running in parallel never share a bus or a keyring.
# Works as root, without a display or standard input, and without a network.
#
#   with-keyring.sh [--work DIR] [--keep-display] COMMAND [ARGUMENTS...]
#
# --work DIR: the HOME and XDG folders go into DIR (an existing, empty folder
#   the caller removes) instead of a temporary folder removed at the end.
# --keep-display: the command gets the display it was given (a program tried
#   out in the lab): DISPLAY, WAYLAND_DISPLAY and XAUTHORITY are kept, made
#   absolute where they hang on the HOME and runtime folders that move.
#
# Exits with the command's status; the daemon is stopped by its pid afterwards.
set -eu

# Listing the tests needs no keyring.
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    exec "$@"
  fi
done

work=
keep_display=0
while [ "$#" -gt 0 ]; do
  case $1 in
    --work) work=$2; shift 2 ;;
    --keep-display) keep_display=1; shift ;;
    *) break ;;
  esac
done

if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/qr-keyring.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
trap 'exit 130' INT TERM HUP
mkdir -p "$work/home" "$work/data" "$work/config" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
printf '%s' "keyring-of-one-test" >"$work/password"

if [ "$keep_display" = 1 ]; then
  if [ -n "${DISPLAY:-}" ] && [ -z "${XAUTHORITY:-}" ] && [ -f "${HOME:-/}/.Xauthority" ]; then
    export XAUTHORITY="$HOME/.Xauthority"
  fi
  case ${WAYLAND_DISPLAY:-} in
    '' | /*) ;;
    *) export WAYLAND_DISPLAY="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY" ;;
  esac
else
  # No display to autolaunch a bus on or to show an unlock prompt on.
  unset DISPLAY WAYLAND_DISPLAY
fi
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" QR_KEYRING_WORK="$work"
# No desktop that would make QtKeychain pick KWallet instead of the Secret Service.
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP DESKTOP_SESSION \
  KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_KEYRING_CONTROL SSH_AUTH_SOCK

# shellcheck disable=SC2016 # expanded by the inner shell
dbus-run-session -- sh -c '
  work=$QR_KEYRING_WORK
  unset QR_KEYRING_WORK
  gnome-keyring-daemon --foreground --unlock --components=secrets \
    <"$work/password" >"$work/daemon.log" 2>&1 &
  daemon=$!

  owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q "boolean true"
  }
  # A bound far beyond an idle start: a loaded machine can take seconds.
  tries=0
  until owned; do
    tries=$((tries + 1))
    if [ "$tries" -gt 1200 ] || ! kill -0 "$daemon" 2>/dev/null; then
      echo "with-keyring.sh: the keyring daemon did not come up on the private bus" >&2
      cat "$work/daemon.log" >&2
      kill "$daemon" 2>/dev/null || true
      exit 1
    fi
    sleep 0.05
  done

  status=0
  "$@" </dev/null || status=$?
  kill "$daemon" 2>/dev/null || true
  wait "$daemon" 2>/dev/null || true
  exit "$status"
' with-keyring "$@"
