#!/bin/sh
# The program takes its build settings from beside itself, never from the
# folder it was started in, also where it cannot read /proc/self/exe (as on
# systems that have no such link). The program runs as pid 1 of a namespace of
# its own, under a /proc that has every entry of the real one except that link.
#   program-folder.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app" "$work/started-here" "$work/home" "$work/proc"
# A link, not a copy, where the file system allows it: the sanitizer build is large.
ln "$program" "$work/app/quillon-remote" 2>/dev/null || cp "$program" "$work/app/quillon-remote"

# run APP_KEY CWD_KEY: starts the program from started-here with those login
# keys in the two settings files, and prints what it wrote.
run() {
  printf 'login_key = %s\n' "$1" >"$work/app/build-settings.ini"
  printf 'login_key = %s\n' "$2" >"$work/started-here/build-settings.ini"
  (
    cd "$work/started-here" &&
      env -u QUILLON_LOGIN_KEY -u QUILLON_BUILD_SETTINGS HOME="$work/home" \
        XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
        QR_STARTUP_PROBE=1 WORK="$work" \
        unshare --pid --fork --mount --propagation private sh -c '
          mount -t proc proc "$WORK/proc" || exit 1
          mount -t tmpfs tmpfs /proc || exit 1
          for entry in "$WORK"/proc/*; do
            name=${entry##*/}
            [ "$name" = self ] && continue
            ln -s "$entry" "/proc/$name"
          done
          mkdir /proc/self
          for entry in "$WORK"/proc/1/*; do
            name=${entry##*/}
            [ "$name" = exe ] || ln -s "$entry" "/proc/self/$name"
          done
          [ ! -e /proc/self/exe ] || { echo "the link is still there"; exit 1; }
          exec "$WORK/app/quillon-remote"
        '
  ) 2>&1
}

failed=0
valid_key=ABCDEFGHIJKLMNO
out=$(run "$valid_key" "")
printf '%s\n' "$out"
printf '%s\n' "$out" | grep -q '^first-frame rss-kb=' || { echo "FAIL: no first frame (key beside the program)"; failed=1; }
if printf '%s\n' "$out" | grep -q 'No valid login key'; then
  echo "FAIL: the key beside the program was not read"
  failed=1
fi
out=$(run "" "$valid_key")
printf '%s\n' "$out"
printf '%s\n' "$out" | grep -q '^first-frame rss-kb=' || { echo "FAIL: no first frame (key in the start folder)"; failed=1; }
printf '%s\n' "$out" | grep -q 'No valid login key' ||
  { echo "FAIL: the settings of the folder it was started in were read"; failed=1; }
exit "$failed"
