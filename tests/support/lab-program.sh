#!/bin/sh
# The program in the lab, as LabProgram starts it inside `unshare --mount`, so
# that the mount below belongs to the program alone and ends with it.
#
#   lab-program.sh PROFILE CERTIFICATE|- COMMAND [ARGUMENTS...]
#
# With a certificate (PEM), it is the only authority under /etc/ssl/certs: the
# lab's https and wss servers are trusted, and nothing else is. PROFILE (an
# existing, empty folder) gets the program's HOME and XDG folders and its
# private session bus and keyring (with-keyring.sh); the display is kept.
set -eu
profile=$1
certificate=$2
shift 2
here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)

if [ "$certificate" != - ]; then
  authorities="$profile/authorities"
  mkdir -p "$authorities"
  cp "$certificate" "$authorities/lab.pem"
  # OpenSSL looks certificates up by the hash of their subject.
  ln -s lab.pem "$authorities/$(openssl x509 -hash -noout -in "$certificate").0"
  mount --bind "$authorities" /etc/ssl/certs
fi
exec "$here/../core/keyring/with-keyring.sh" --work "$profile" --keep-display "$@"
