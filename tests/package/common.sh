# What the package tests share: the machine-wide lock that lets one package
# test run at a time, their skip, and dpkg that waits for another's lock.
# Sourced by install_test.sh and purge_test.sh.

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
