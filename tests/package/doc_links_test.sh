#!/usr/bin/env bash
# Every relative link between the installed documents leads to an installed
# file, and every document of the source tree is installed: README.md and
# the guides, read where the package puts them, point at each other.
#   doc_links_test.sh INSTALLED_DOC_DIR SOURCE_DIR
set -euo pipefail
doc=$1
source_dir=$2
fail=0
for file in "$source_dir"/docs/*.md; do
  [ -f "$doc/docs/$(basename "$file")" ] || { echo "FAILED: docs/$(basename "$file") is not installed" >&2; fail=1; }
done
while IFS= read -r page; do
  # Markdown links to files: ](name) without a scheme, the #part dropped.
  for target in $(grep -o '](\([^)]*\))' "$page" | sed -e 's/^](//' -e 's/)$//' -e 's/#.*//' | grep -v -e '^$' -e '://'); do
    [ -e "$(dirname "$page")/$target" ] || { echo "FAILED: ${page#"$doc"/} links to $target, which is not installed" >&2; fail=1; }
  done
done < <(find "$doc" -name '*.md')
exit "$fail"
