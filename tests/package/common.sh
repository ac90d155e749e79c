# What the package tests share: the ask that they need (they install and
# purge the package system-wide), the machine-wide lock that lets one package
# test run at a time, their skip, dpkg that waits for another's lock, and
# the lintian check of a built package. Sourced by install_test.sh,
# purge_test.sh and deb_test.sh.

# The lock is a directory naming its holder, in a place that does not depend
# on the test's environment (the tests need root, which may write there).
package_lock=/var/lock/quendril-package-test

skip() {
  echo "SKIPPED: $*" >&2
  if [ -n "${CI:-}" ]; then
    echo "FAILED instead: CI must run the package test" >&2
    exit 1
  fi
  exit 77
}

# Skips, saying how to ask, unless QUENDRIL_SYSTEM_TESTS=1 asks for the tests
# that change the machine; $1 says what this one does to it.
require_system_tests() {
  [ "${QUENDRIL_SYSTEM_TESTS:-}" = 1 ] || skip "not asked for: it $1; to run it, as root: QUENDRIL_SYSTEM_TESTS=1 scripts/test"
}

# Gives the machine-wide lock back when the work directory $1 holds it.
release_package_lock() {
  if [ "$(cat "$package_lock/holder" 2>/dev/null)" = "$1" ]; then rm -rf "$package_lock"; fi
}

# dpkg refuses to start while another dpkg or apt-get holds its lock (a
# package being installed elsewhere on the machine): wait for it.
dpkg_waiting() {
  local out
  for _ in $(seq 600); do
    if out=$(dpkg "$@" 2>&1); then printf '%s\n' "$out"; return 0; fi
    case $out in *"lock"*) sleep 0.5 ;; *) printf '%s\n' "$out" >&2; return 1 ;; esac
  done
  printf '%s\n' "$out" >&2
  return 1
}

# Runs lintian on the package $1, printing the command and all it says (info
# tags too); fails when it reports any error or warning.
check_lintian() {
  local out status=0
  echo "+ lintian --fail-on error,warning --display-info $1"
  out=$(lintian --fail-on error,warning --display-info "$1" 2>&1) || status=$?
  printf '%s\n' "$out"
  if [ "$status" -ne 0 ]; then
    echo "FAILED: lintian reports errors or warnings (status $status), above" >&2
    return 1
  fi
}
