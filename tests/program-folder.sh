#!/bin/sh
# The program takes its build settings from beside itself, never from the
# folder it was started in, also where it cannot read its own path from
# /proc (as on systems that have no such link) and has only its start name to
# go by. The program runs as pid 1 of a namespace of its own, under a /proc
# that has every entry of the real one except the links to its file.
#   program-folder.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app" "$work/started-here" "$work/home" "$work/runtime" "$work/proc"
chmod 700 "$work/runtime"
# A link, not a copy, where the file system allows it: the sanitizer build is large.
ln "$program" "$work/app/quillon-remote" 2>/dev/null || cp "$program" "$work/app/quillon-remote"

# run APP_KEY CWD_KEY FOLDER NAME [SEARCH]: starts the program from FOLDER
# (app or started-here) under the start name NAME, with SEARCH as PATH (the
# caller's when none), with those login keys in the two settings files, and
# prints what it wrote.
run() {
  printf 'login_key = %s\n' "$1" >"$work/app/build-settings.ini"
  printf 'login_key = %s\n' "$2" >"$work/started-here/build-settings.ini"
  (
    cd "$work/$3" &&
      env -u QUILLON_LOGIN_KEY -u QUILLON_BUILD_SETTINGS HOME="$work/home" \
        XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
        XDG_RUNTIME_DIR="$work/runtime" QR_STARTUP_PROBE=1 WORK="$work" START_NAME="$4" \
        SEARCH="${5:-$PATH}" \
        unshare --pid --fork --mount --propagation private bash -c '
          mount -t proc proc "$WORK/proc" || exit 1
          mount -t tmpfs tmpfs /proc || exit 1
          for entry in "$WORK"/proc/*; do
            name=${entry##*/}
            [ "$name" = self ] || [ "$name" = 1 ] && continue
            ln -s "$entry" "/proc/$name"
          done
          for own in self 1; do
            mkdir "/proc/$own"
            for entry in "$WORK"/proc/1/*; do
              name=${entry##*/}
              [ "$name" = exe ] || ln -s "$entry" "/proc/$own/$name"
            done
          done
          [ ! -e /proc/self/exe ] && [ ! -e /proc/1/exe ] || { echo "a link is still there"; exit 1; }
          PATH=$SEARCH exec -a "$START_NAME" "$WORK/app/quillon-remote"
        '
  ) 2>&1
}

failed=0
valid_key=ABCDEFGHIJKLMNO
# folder, start name, PATH: each start finds the folder beside the program.
while read -r folder name search; do
  out=$(run "$valid_key" "" "$folder" "$name" "$search")
  printf '%s\n' "$out"
  printf '%s\n' "$out" | grep -q '^first-frame rss-kb=' ||
    { echo "FAIL: no first frame ($name from $folder)"; failed=1; }
  if printf '%s\n' "$out" | grep -q 'No valid login key'; then
    echo "FAIL: the key beside the program was not read ($name from $folder)"
    failed=1
  fi
done <<CASES
started-here $work/app/quillon-remote
started-here quillon-remote /nowhere:$work/app:/usr/bin
app ./quillon-remote
started-here ../app/quillon-remote
CASES
# Only the file of the folder it was started in has a key: it is never read.
# A start name that names no program file (unknown) leaves the folder
# unknown: the program goes without the settings file, and says so.
while read -r folder name unknown search; do
  out=$(run "" "$valid_key" "$folder" "$name" "$search")
  printf '%s\n' "$out"
  printf '%s\n' "$out" | grep -q '^first-frame rss-kb=' ||
    { echo "FAIL: no first frame ($name from $folder)"; failed=1; }
  printf '%s\n' "$out" | grep -q 'No valid login key' ||
    { echo "FAIL: the settings of the folder it was started in were read ($name from $folder)"; failed=1; }
  said=no
  printf '%s\n' "$out" | grep -q "The program's own folder cannot be found" && said=yes
  [ "$said" = "$unknown" ] ||
    { echo "FAIL: word of an unknown folder: $said ($name from $folder)"; failed=1; }
done <<CASES
started-here $work/app/quillon-remote no
started-here quillon-remote yes /nowhere:/usr/bin
started-here ./quillon-remote yes
CASES
exit "$failed"
