#!/usr/bin/env bash
# Writes the delivered settings files of appdir/inifo1 from their UTF-8 sources here: settings
# files are code page 936 on disk with CRLF line ends.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../../appdir/inifo1"
mkdir -p "$out"
for f in "$here"/*.ini; do
    sed 's/\r$//; s/$/\r/' "$f" | iconv -f UTF-8 -t CP936 > "$out/$(basename "$f")"
done
