#!/usr/bin/env bash
# Builds the Debian package from the source tree as an administrator would
# (a release build for /usr, then `cpack -G DEB`), holds it to lintian,
# installs it with dpkg -i, and checks that every part is in its Debian
# place (the copyright and changelog included) and that the calling
# script became a login shell. purge_test.sh removes it again; the login
# tests in between use the installed package. A system test: it runs only
# when asked for (QUENDRIL_SYSTEM_TESTS=1, as root), and a failed install
# leaves nothing.
#   install_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
source_dir=$1
work=$2

require_system_tests "installs the package system-wide, and package.Purge purges it"
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in dpkg dpkg-query cpack lintian add-shell remove-shell; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
# The marker "installed" says that this work directory's run installed the
# package. One left by a run that was killed, or that ran this test alone,
# comes with its package and the lock: both are taken back first.
if [ -e "$work/installed" ] && [ "$(cat "$package_lock/holder" 2>/dev/null)" = "$work" ]; then
  dpkg_waiting --purge quendril >/dev/null
fi
rm -f "$work/installed"
release_package_lock "$work"
# Until it succeeds this test owns what it made: on any other end (a
# failure, a skip) it purges what it may have installed and gives the lock
# back. After a success purge_test.sh does both, after the login tests.
undo_unless_installed() {
  local status=$?
  [ "$status" -ne 0 ] || return 0
  if [ -e "$work/installed" ]; then
    dpkg_waiting --purge quendril >/dev/null || echo "FAILED: the package this test installed is left" >&2
    rm -f "$work/installed"
  fi
  release_package_lock "$work"
}
trap undo_unless_installed EXIT
# One package test at a time on a machine: test runs from several build trees
# would otherwise install and purge the same system package under each other.
# The lock is a directory naming its holder; purge_test.sh removes it (this
# test, when it fails). A lock older than 20 minutes was left by a run that died.
lock=$package_lock
for _ in $(seq 1200); do
  mkdir "$lock" 2>/dev/null && break
  if [ -n "$(find "$lock" -maxdepth 0 -mmin +20 2>/dev/null)" ]; then rm -rf "$lock"; continue; fi
  sleep 0.5
done
[ -d "$lock" ] && [ ! -e "$lock/holder" ] || skip "another package test kept the machine's package for 10 minutes"
echo "$work" >"$lock/holder"
if dpkg-query -W -f='${Status}' quendril 2>/dev/null | grep -q 'ok installed'; then
  skip "a quendril package is installed on this machine already; the test does not touch it (dpkg --purge quendril)"
fi
# The login tests write the system-wide menu there and remove it again.
[ ! -e /etc/quendril ] || skip "this machine has a system-wide menu directory /etc/quendril; the tests do not touch it"

rm -rf "$work"
mkdir -p "$work"
cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DQUENDRIL_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >"$work/configure.log"
cmake --build "$work/build" -j"$(nproc)" >"$work/build.log"
(cd "$work/build" && cpack -G DEB >"$work/cpack.log")
deb=$(ls "$work"/build/quendril_*.deb)

# The description: a summary, then lines that dpkg fills as one paragraph
# (one blank at their start; two would show each line as it stands).
dpkg-deb -f "$deb" Description >"$work/description"
if grep -q '^  ' "$work/description" || [ "$(wc -l <"$work/description")" -lt 2 ]; then
  echo "FAILED: the package description is not one summary line and one paragraph:" >&2
  cat "$work/description" >&2
  exit 1
fi

check_lintian "$deb"

# From here on the package may be on the machine, if only in part.
touch "$work/installed"
dpkg_waiting -i "$deb"
dpkg-query -L quendril >"$work/files"

fail=0
check() {
  if ! "$@"; then
    echo "FAILED: $*" >&2
    fail=1
  fi
}
for path in /usr/bin/quendril /usr/bin/quendril-menu; do
  check test -x "$path"
done
for path in /usr/share/man/man1/quendril.1.gz /usr/share/man/man1/quendril-menu.1.gz \
  /usr/share/doc/quendril/README.md /usr/share/doc/quendril/docs/calling-script.md \
  /usr/share/doc/quendril/copyright /usr/share/doc/quendril/changelog.Debian.gz \
  /usr/share/doc/quendril/examples/EXAMPLE.MNU /usr/share/doc/quendril/examples/TOOLS.MNU; do
  check test -f "$path"
done
check bash "$source_dir/tests/package/doc_links_test.sh" /usr/share/doc/quendril "$source_dir"
check grep -qx /usr/bin/quendril-menu /etc/shells
check /usr/bin/quendril --version
# The manual pages are readable as installed.
check sh -c 'gzip -dc /usr/share/man/man1/quendril-menu.1.gz | grep -q "^\.TH"'
# Every program the package installs has its manual page.
for program in $(grep '^/usr/bin/.' "$work/files"); do
  check test -f "/usr/share/man/man1/$(basename "$program").1.gz"
done
exit "$fail"
