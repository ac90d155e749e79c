#!/usr/bin/env bash
# The system-wide menu directory that a build tree compiles in follows the
# install prefix across configure runs of one tree, unless it was set by
# hand, and each configure run says which it is. Each case configures a
# fresh tree several times (no build) and checks the directory in the cache
# and in the program's compile flags, and the last run's message.
#   menu_dir_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2

# name | the configure runs' options, runs separated by "," | the directory
# after the last run | what the last run says about it
cases=(
  "prefix changed|-DCMAKE_INSTALL_PREFIX=/usr/local,-DCMAKE_INSTALL_PREFIX=/usr|/etc/quendril|/etc/quendril, with the install prefix (it was /usr/local/etc/quendril)"
  "prefix changed back|-DCMAKE_INSTALL_PREFIX=/usr,-DCMAKE_INSTALL_PREFIX=/srv/q|/srv/q/etc/quendril|with the install prefix (it was /etc/quendril)"
  "prefix kept|-DCMAKE_INSTALL_PREFIX=/usr,-DQUENDRIL_SANITIZE=OFF|/etc/quendril|/etc/quendril, with the install prefix"
  "set by hand at first|-DCMAKE_INSTALL_PREFIX=/usr/local -DQUENDRIL_SYSTEM_MENU_DIR=/srv/menus,-DCMAKE_INSTALL_PREFIX=/usr|/srv/menus|/srv/menus, set by hand (the install prefix's is /etc/quendril"
  "set by hand later|-DCMAKE_INSTALL_PREFIX=/usr/local,-DQUENDRIL_SYSTEM_MENU_DIR=/srv/menus,-DCMAKE_INSTALL_PREFIX=/usr|/srv/menus|/srv/menus, set by hand"
  "emptied by hand|-DQUENDRIL_SYSTEM_MENU_DIR=/srv/menus,-DCMAKE_INSTALL_PREFIX=/usr -DQUENDRIL_SYSTEM_MENU_DIR=|/etc/quendril|/etc/quendril, with the install prefix"
)

rm -rf "$work"
mkdir -p "$work"
fail=0
n=0
for case in "${cases[@]}"; do
  IFS='|' read -r name runs expected said <<<"$case"
  n=$((n + 1))
  tree=$work/tree$n
  IFS=',' read -r -a run_options <<<"$runs"
  for options in "${run_options[@]}"; do
    # shellcheck disable=SC2086 # the options are words
    if ! cmake -S "$source_dir" -B "$tree" -DQUENDRIL_TESTS=OFF $options >"$tree.log" 2>&1; then
      echo "FAILED: $name: cmake -S $source_dir -B $tree -DQUENDRIL_TESTS=OFF $options:" >&2
      cat "$tree.log" >&2
      fail=1
      continue 2
    fi
  done
  cached=$(sed -n 's/^QUENDRIL_SYSTEM_MENU_DIR:[A-Z]*=//p' "$tree/CMakeCache.txt")
  if [ "$cached" != "$expected" ]; then
    echo "FAILED: $name ($runs): the cache holds $cached, not $expected" >&2
    fail=1
  fi
  if ! grep -rqF -- "-DQUENDRIL_SYSTEM_MENU_DIR=\\\"$expected\\\"" "$tree/CMakeFiles/quendril_lib.dir"; then
    echo "FAILED: $name ($runs): the program is not compiled with $expected:" >&2
    grep -rho -- '-DQUENDRIL_SYSTEM_MENU_DIR=[^ ]*' "$tree/CMakeFiles/quendril_lib.dir" >&2 || true
    fail=1
  fi
  if ! grep -F 'System menu directory: ' "$tree.log" | grep -qF -- "$said"; then
    echo "FAILED: $name ($runs): the last configure run did not say \"$said\":" >&2
    grep -F 'System menu directory' "$tree.log" >&2 || true
    fail=1
  fi
done
exit "$fail"
