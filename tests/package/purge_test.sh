#!/usr/bin/env bash
# Purges the package that install_test.sh installed and checks that nothing
# of it is left: no file it installed, no directory of its own, no line in
# /etc/shells, no package state. The package tests' cleanup: CTest runs it
# after them whether they passed or not.
#   purge_test.sh WORK_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
work=$1
require_system_tests "purges the package that package.Install installed"
trap 'release_package_lock "$work"' EXIT
if [ ! -e "$work/installed" ]; then
  echo "SKIPPED: the package test did not install the package" >&2
  [ -z "${CI:-}" ] || exit 1
  exit 77
fi
dpkg_waiting --purge quendril
rm -f "$work/installed"

fail=0
while IFS= read -r path; do
  case $path in
    /usr/share/doc/quendril* | /etc/quendril*) [ ! -e "$path" ] || { echo "FAILED: $path is left" >&2; fail=1; } ;;
    *) [ -d "$path" ] || [ ! -e "$path" ] || { echo "FAILED: $path is left" >&2; fail=1; } ;;
  esac
done <"$work/files"
if grep -q quendril /etc/shells; then
  echo "FAILED: /etc/shells still names it" >&2
  fail=1
fi
if dpkg-query -W -f='${Status}' quendril 2>/dev/null | grep -q .; then
  if ! dpkg-query -W -f='${Status}' quendril 2>/dev/null | grep -q 'not-installed'; then
    echo "FAILED: dpkg still knows the package: $(dpkg-query -W -f='${Status}' quendril)" >&2
    fail=1
  fi
fi
exit "$fail"
