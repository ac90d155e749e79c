#!/usr/bin/env bash
# Builds the Debian package from a fresh release tree configured for the
# install prefix PREFIX (`cpack -G DEB` there, which builds what it packages)
# and checks what it holds, without installing it: lintian reports no error
# and no warning, every file is under /usr (not /usr/local) or /etc, the
# maintainer scripts make the packaged calling script a login shell, and the
# packaged program looks for the system-wide menu in /etc/quendril, where the
# packaged manual says it is.
#   deb_test.sh SOURCE_DIR WORK_DIR PREFIX
set -euo pipefail
. "$(dirname "$0")/common.sh"
source_dir=$1
work=$2
prefix=$3
for tool in cpack dpkg-deb lintian gzip; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps package)"
done

rm -rf "$work"
mkdir -p "$work/home" "$work/empty"
# Runs a build step with its output in the log $1, shown when it fails.
step() {
  local log=$work/$1
  shift
  if ! "$@" >"$log" 2>&1; then
    echo "FAILED: $*:" >&2
    cat "$log" >&2
    exit 1
  fi
}
step configure.log cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DQUENDRIL_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix"
(cd "$work/build" && step cpack.log cpack -G DEB)
deb=$(ls "$work"/build/quendril_*.deb)

fail=0
check_lintian "$deb" || fail=1

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/files"
while IFS= read -r path; do
  case $path in
    ./usr/local/*) echo "FAILED: $path is under /usr/local" >&2; fail=1 ;;
    ./ | ./usr/ | ./usr/* | ./etc/ | ./etc/*) ;;
    *) echo "FAILED: $path is neither under /usr nor under /etc" >&2; fail=1 ;;
  esac
done <"$work/files"
grep -qx './usr/bin/quendril' "$work/files" || { echo "FAILED: the package has no /usr/bin/quendril" >&2; fail=1; }

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
for script in postinst:add-shell postrm:remove-shell; do
  if ! grep -qE "(^|[ )])${script#*:} /usr/bin/quendril-menu( |;|\$)" "$work/control/${script%:*}"; then
    echo "FAILED: ${script%:*} does not ${script#*:} /usr/bin/quendril-menu:" >&2
    cat "$work/control/${script%:*}" >&2
    fail=1
  fi
done

# With no menu file anywhere, --check names the places that a run looks in,
# the system-wide one last.
looked=$(cd "$work/empty" && env -u XDG_CONFIG_HOME HOME="$work/home" "$work/root/usr/bin/quendril" --check 2>&1 || true)
case $looked in
  *" /etc/quendril/Quendril.mnu") ;;
  *) echo "FAILED: the packaged program does not look for /etc/quendril/Quendril.mnu last: $looked" >&2; fail=1 ;;
esac
if ! gzip -dc "$work/root/usr/share/man/man1/quendril.1.gz" | grep -qx '\.B /etc/quendril/Quendril\.mnu'; then
  echo "FAILED: the packaged quendril(1) does not name /etc/quendril/Quendril.mnu" >&2
  fail=1
fi
exit "$fail"
