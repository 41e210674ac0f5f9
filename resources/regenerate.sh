#!/usr/bin/env bash
# Regenerates every PNG and canterly.ico in this folder from horse.svg, icon.svg and icon-16.svg.
# Needs rsvg-convert (librsvg2-bin), ImageMagick's convert and icotool (icoutils).
# The outputs carry no metadata or timestamps, so a rerun gives the same bytes.
set -euo pipefail

here="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"

for tool in rsvg-convert convert icotool; do
    command -v "$tool" >/dev/null || { echo "regenerate.sh: $tool is missing" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT

# PNG output without metadata: no text, time or colour-profile chunks.
clean=(-strip -define 'png:exclude-chunks=date,time,tEXt,zTXt,iTXt,tIME,bKGD,gAMA,cHRM,sRGB,iCCP,pHYs')

# --- the horse: 24-bit RGB, no alpha, on a background of exactly rgb(247,239,239) ---
horse() { # width height output
    rsvg-convert -w "$1" -h "$2" horse.svg -o "$work/horse.png"
    convert "$work/horse.png" -background 'rgb(247,239,239)' -alpha remove -alpha off \
        -depth 8 -define png:color-type=2 -define png:bit-depth=8 "${clean[@]}" "PNG24:$3"
}
horse 109 127 horse.png
horse 218 254 horse@2x.png

# --- the application icon in full colour ---
mkdir -p icons
# styled_icon SIZE CSS: icon.svg with CSS rules added, rendered at SIZE x SIZE to $work/styled.png.
styled_icon() {
    local css="${2//$'\n'/ }"
    sed "s|<svg [^>]*>|&<style>${css}</style>|" icon.svg > "$work/styled.svg"
    rsvg-convert -w "$1" -h "$1" "$work/styled.svg" -o "$work/styled.png"
}
for size in 32 48 64 96 128 256; do
    styled_icon "$size" ''
    convert "$work/styled.png" -depth 8 "${clean[@]}" "PNG32:icons/$size.png"
done
# 16 x 16 has a drawing of its own, made on the pixel grid: icon.svg scaled down blurs.
rsvg-convert -w 16 -h 16 icon-16.svg -o "$work/16.png"
convert "$work/16.png" -depth 8 "${clean[@]}" "PNG32:icons/16.png"

# --- low-colour images for the .ico ---
# icon.svg is rendered again without anti-aliasing, its parts recoloured (through their class
# names) with colours of the classic 16-colour Windows palette, or with black and white only.
vga16='
  * { shape-rendering: crispEdges; }
  .shadow { fill-opacity: 0; }
  .body, .button-light { fill: #FFFFFF; fill-opacity: 1; }
  .turf { fill: #008000; }
  .lane { stroke: #FFFFFF; }
  .band { fill: #00FFFF; }
  .band-shine { stroke: #00FFFF; }
  .button-dark { fill: #008080; }
  .horse { fill: #800000; stroke: #800000; }
  .mane { stroke: #800000; }
  .frame { stroke: #000000; stroke-width: 4; }
  .divider { stroke-width: 2; }
'
mono='
  * { shape-rendering: crispEdges; }
  .shadow { fill: #000000; fill-opacity: 1; }
  .body, .turf, .button-light, .button-dark { fill: #FFFFFF; fill-opacity: 1; }
  .lane { stroke: #000000; }
  .band { fill: #000000; }
  .band-shine { stroke: #000000; }
  .horse { fill: #000000; stroke: #000000; }
  .mane { stroke: #FFFFFF; }
  .frame { stroke: #000000; stroke-width: 4; }
  .divider { stroke-width: 2; }
'
convert xc:'#000000' xc:'#800000' xc:'#008000' xc:'#808000' \
        xc:'#000080' xc:'#800080' xc:'#008080' xc:'#C0C0C0' \
        xc:'#808080' xc:'#FF0000' xc:'#00FF00' xc:'#FFFF00' \
        xc:'#0000FF' xc:'#FF00FF' xc:'#00FFFF' xc:'#FFFFFF' +append "$work/pal16.png"
convert xc:'#000000' xc:'#FFFFFF' +append "$work/pal2.png"

lowcolour() { # size css palette output [more css]
    styled_icon "$1" "$2 ${5:-}"
    mv "$work/styled.png" "$work/low.png"
    # Opaque or transparent only; the colours snapped to the palette, transparent parts black.
    convert "$work/low.png" -alpha extract -threshold 50% "$work/mask.png"
    convert "$work/low.png" -background black -alpha remove -alpha off \
        -dither None -remap "$3" "$work/rgb.png"
    convert "$work/rgb.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite \
        -depth 8 "${clean[@]}" "PNG32:$4"
}
lowcolour 32 "$mono"  "$work/pal2.png"  "$work/mono32.png"
lowcolour 32 "$vga16" "$work/pal16.png" "$work/vga32.png"
lowcolour 16 "$vga16" "$work/pal16.png" "$work/vga16.png" '.frame { stroke-width: 5.5; }'

icotool -c -o canterly.ico \
    -b 1 "$work/mono32.png" \
    -b 4 "$work/vga32.png" \
    -b 4 "$work/vga16.png" \
    -b 32 icons/16.png \
    -b 32 icons/32.png \
    -b 32 icons/48.png \
    -r icons/256.png

# The macOS bundle icon, where icnsutils is installed.
if command -v png2icns > /dev/null; then
    for size in 128 512; do
        rsvg-convert -w "$size" -h "$size" icon.svg -o "$work/icns$size.png"
    done
    png2icns canterly.icns icons/16.png icons/32.png icons/48.png "$work/icns128.png" \
        icons/256.png "$work/icns512.png" > /dev/null
fi

echo "regenerate.sh: done"
