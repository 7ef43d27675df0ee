#!/bin/sh
# Runs one command (a test of the web view window) on a display of its own: an
# Xvfb server started here, inside the private bus and keyring of
# with-keyring.sh, so that the window's tokens land in a real Secret Service
# and tests running in parallel share neither display nor keyring.
#
#   with-display.sh COMMAND [ARGUMENTS...]
set -eu

for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    exec "$@"
  fi
done

# A display's socket folder of its own. An X server looking for a free display
# number unlinks the socket of each number it tries before it finds that number
# taken, and a process in another network namespace (the lab) reaches its
# server only through that socket: a second server starting beside this one,
# from a parallel test or another run, would cut this one's lab off.
if [ -z "${QR_DISPLAY_FOLDER_OWN:-}" ] && unshare --mount true 2>/dev/null; then
  [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix 2>/dev/null || true
  export QR_DISPLAY_FOLDER_OWN=1
  exec unshare --mount -- sh -c '
    mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix 2>/dev/null || true
    # Each server compiles its keymap into /var/lib/xkb under its display
    # number, which servers of other runs share in their own folders.
    mount -t tmpfs -o mode=755 tmpfs /var/lib/xkb 2>/dev/null || true
    exec "$0" "$@"' "$0" "$@"
fi

here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
keyring="$here/../../core/keyring/with-keyring.sh"

# shellcheck disable=SC2016 # expanded by the inner shell
exec "$keyring" sh -c '
  fdfile=$(mktemp "${TMPDIR:-/tmp}/qr-display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fdfile" \
    >"$fdfile.log" 2>&1 &
  server=$!
  # The server writes its display number once it listens. The bound is
  # generous, far beyond an idle start: a loaded machine can take seconds.
  tries=0
  until [ -s "$fdfile" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 1200 ] || ! kill -0 "$server" 2>/dev/null; then
      echo "with-display.sh: Xvfb did not start" >&2
      cat "$fdfile.log" >&2
      exit 1
    fi
    sleep 0.05
  done
  DISPLAY=":$(cat "$fdfile")"
  export DISPLAY
  export QT_QPA_PLATFORM=xcb
  # The browser engine refuses to run its sandbox as root; tests only.
  if [ "$(id -u)" = "0" ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
  fi
  # The X keyboard library hands strndup a buffer without a final NUL, as
  # strndup allows; strict string checks of the sanitizer would stop there.
  # The browser engine frees some of its objects through a base without a
  # virtual destructor of the size the sanitizer expects, and keeps
  # process-wide objects (its own, the font caches) until the process ends,
  # beyond what the leak checker can trace. Our own code of these tests is
  # leak-checked in the suites without the engine.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0:new_delete_type_mismatch=0:detect_leaks=0"
  # Nothing but the test pages: no background traffic of the engine.
  export QTWEBENGINE_CHROMIUM_FLAGS="--disable-background-networking --disable-component-update --disable-sync --disable-gpu --no-first-run"
  status=0
  "$@" || status=$?
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$fdfile" "$fdfile.log"
  exit "$status"
' with-display "$@"
