#!/usr/bin/env bash
# repack_zip64.sh SOURCE DESTINATION [ZIP OPTION...]: the zip archive SOURCE repacked by zip
# with zip64 sizes in every header and a zip64 end record (zip -fz), as DESTINATION, its entries
# in their order; the options go to zip as well (-0 stores the entries).
set -euo pipefail
source=$(realpath "$1")
destination=$(realpath -m "$2")
shift 2
parts="$destination.parts"
rm -rf "$parts" "$destination"
mkdir -p "$(dirname "$destination")"
trap 'rm -rf "$parts"' EXIT
unzip -q "$source" -d "$parts"
cd "$parts"
unzip -Z1 "$source" | zip -q -X -fz "$@" "$destination" -@
