#!/usr/bin/env bash
# Validates the AppStream metadata pedantically. The one finding let through is
# the missing home page: the project has no real home yet, and a made-up one
# would send users nowhere.
# Usage: check_appstream.sh <metainfo.xml>
set -uo pipefail
output=$(appstreamcli validate --no-net --pedantic "$1" 2>&1)
status=$?
echo "$output"
[ $status -eq 0 ] && exit 0
if echo "$output" | grep -E '^[EW]: ' | grep -v -q ': url-homepage-missing'; then
  exit 1
fi
echo "appstream: valid but for the missing home page"
