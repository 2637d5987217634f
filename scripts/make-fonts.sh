#!/usr/bin/env bash
# Regenerates base/fonts.pk4, the GUI's English font: the engine's own "exportFont" turns DejaVu
# Sans (fonts-dejavu-core) into the font files of the three sizes and their textures, and those
# files, exactly as written, are stored in one zip archive the file system reads like a folder.
# The font's licence goes beside it as base/fonts.pk4.copyright.
# The archive is deterministic (sorted names, fixed time stamps), so an unchanged engine and font
# give the same bytes. usage: scripts/make-fonts.sh [path to the engine, default build/release/vorn3]
set -euo pipefail
cd "$(dirname "$0")/.."
engine=${1:-build/release/vorn3}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
if [ ! -f "$font" ]; then
  echo "make-fonts: $font is missing (scripts/setup.sh installs fonts-dejavu-core)" >&2
  exit 1
fi
if [ ! -x "$engine" ]; then
  echo "make-fonts: no engine at $engine (scripts/build.sh release -DCMAKE_BUILD_TYPE=Release)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The exporter reads the font through the file system and writes under the save folder.
mkdir -p "$work/save/base" "$work/config"
cp "$font" "$work/save/base/DejaVuSans.ttf"
if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  export SDL_VIDEODRIVER=offscreen
fi
# No folder, English, textures 1024 wide: 15 textures for the three sizes instead of the 293
# the default 256 makes, with less memory and a quicker start. A config file keeps the empty
# folder argument a token of its own.
echo 'exportFont DejaVuSans.ttf "" english 1024' > "$work/save/base/make-fonts.cfg"
echo "make-fonts: $engine +exec make-fonts.cfg ($(cat "$work/save/base/make-fonts.cfg"))"
"$engine" +set fs_basepath "$PWD" +set fs_configpath "$work/config" +set fs_savepath "$work/save" \
  +set r_fullscreen 0 +exec make-fonts.cfg +quit > "$work/export.log" 2>&1 || {
  cat "$work/export.log"
  exit 1
}
grep "^Export font: index=" "$work/export.log" || true
# The files land in the save folder's game folder (the mod's when one is set).
data=$(find "$work/save" -path '*/fonts/english/fontImage_12.dat' | head -1)
if [ -z "$data" ]; then
  cat "$work/export.log"
  echo "make-fonts: exportFont wrote no fonts/english/fontImage_12.dat" >&2
  exit 1
fi
out=$(dirname "$(dirname "$(dirname "$data")")")
for size in 24 48; do
  if [ ! -f "$out/fonts/english/fontImage_$size.dat" ]; then
    cat "$work/export.log"
    echo "make-fonts: exportFont wrote no fonts/english/fontImage_$size.dat" >&2
    exit 1
  fi
done
python3 - "$out" base/fonts.pk4 <<'EOF'
import os, sys, zipfile
root, archive = sys.argv[1], sys.argv[2]
names = sorted(os.path.relpath(os.path.join(d, f), root)
               for d, _, files in os.walk(os.path.join(root, "fonts")) for f in files)
with zipfile.ZipFile(archive + ".tmp", "w") as z:
    for name in names:
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        with open(os.path.join(root, name), "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
os.replace(archive + ".tmp", archive)
print("make-fonts: %s holds %d files" % (archive, len(names)))
EOF
cp /usr/share/doc/fonts-dejavu-core/copyright base/fonts.pk4.copyright
ls -l base/fonts.pk4
