#!/usr/bin/env bash
# Writes the delivered settings files of each edition's settings folder from their UTF-8 sources
# here: resources/settings/<folder>/*.ini becomes <folder>/inifo1/*.ini at the top of the tree
# (appdir is edition 110, appdir-materials edition 320). Settings files are code page 936 on
# disk with CRLF line ends.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for src in "$here"/*/; do
    name="$(basename "$src")"
    out="$here/../../$name/inifo1"
    mkdir -p "$out"
    for f in "$src"*.ini; do
        [ -e "$f" ] || continue
        sed 's/\r$//; s/$/\r/' "$f" | iconv -f UTF-8 -t CP936 > "$out/$(basename "$f")"
    done
done
