#!/usr/bin/env bash
# Builds the Debian package from a build tree and has lintian check it, as
# Debian's archive would: any error or warning fails.
# Usage: lintian_deb.sh <build dir>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" ||
  { cat "$work/cpack.log" >&2; exit 1; }
lintian --no-cfg "$work"/out/*.deb | tee "$work/lintian.log"
# The AppStream metadata has its own, stricter check (check_appstream.sh), which
# lets through only the missing home page that Debian 13's lintian warns of. The
# tag is filtered here, as Debian 12's lintian refuses to suppress a tag it lacks.
if grep -E '^[EW]: ' "$work/lintian.log" | grep -v -q ' appstream-metadata-validation-failed'; then
  echo "FAIL: lintian reports errors or warnings" >&2
  exit 1
fi
echo "lintian: no errors, no warnings"
