#!/usr/bin/env bash
# One version: the project's (CMakeLists.txt, from which the package, --version,
# the manual page and the AppStream release take theirs) must be the changelog's
# newest entry's and the "Ver." of every text of the design that shows one: the
# window title, the TITLE page and the help text. A release bump that forgets
# one of them fails here.
# Usage: check_version.sh <project version> <source dir>
set -euo pipefail
version=$1
source_dir=$2
status=0

changelog=$(sed -n '1s/^markquill (\([^)]*\)) .*/\1/p' "$source_dir/packaging/changelog")
if [ "$changelog" != "$version" ]; then
  echo "FAIL: packaging/changelog's newest entry is '$changelog', the project's version $version"
  status=1
fi

for text in ui/application.cpp ui/form1.ui ui/help.txt; do
  found=$(grep -o 'Ver\.[0-9][0-9.]*' "$source_dir/$text" || true)
  if [ -z "$found" ]; then
    echo "FAIL: $text shows no Ver."
    status=1
  fi
  while read -r shown; do
    [ -z "$shown" ] || [ "$shown" = "Ver.$version" ] && continue
    echo "FAIL: $text shows $shown, the project's version is $version"
    status=1
  done <<<"$found"
done
[ $status -ne 0 ] || echo "version $version everywhere"
exit $status
