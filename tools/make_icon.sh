#!/usr/bin/env bash
# Draws the game's icon with ImageMagick: a scope reticle over a dusk sky, as PNGs of 48, 128 and
# 256 pixels in packaging/icons/. The PNGs are committed; run this again after changing the
# drawing. It is drawn once at 1024 pixels and scaled down, so every size is smooth.
set -euo pipefail
cd "$(dirname "$0")/.."
out=packaging/icons
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

size=1024
c=$((size / 2))
# Dusk: deep blue overhead into a warm horizon, with a dark ridge line at the bottom.
convert -size ${size}x${size} gradient:'#141a3a'-'#f08a3c' \
  -fill '#0c0e1a' -draw "polygon 0,$((size * 82 / 100)) $((size * 30 / 100)),$((size * 74 / 100)) $((size * 55 / 100)),$((size * 80 / 100)) $((size * 78 / 100)),$((size * 70 / 100)) ${size},$((size * 78 / 100)) ${size},${size} 0,${size}" \
  "$tmp/sky.png"

# The reticle: a ring, four posts that stop short of the centre, fine cross hairs and a red dot.
ring=$((size * 40 / 100))
gap=$((size * 7 / 100))
convert "$tmp/sky.png" \
  -fill none -stroke '#0b0b0f' -strokewidth $((size / 40)) \
  -draw "circle $c,$c $c,$((c - ring))" \
  -stroke '#0b0b0f' -strokewidth $((size / 28)) \
  -draw "line $((c - ring)),$c $((c - ring / 2)),$c" \
  -draw "line $((c + ring / 2)),$c $((c + ring)),$c" \
  -draw "line $c,$((c - ring)) $c,$((c - ring / 2))" \
  -draw "line $c,$((c + ring / 2)) $c,$((c + ring))" \
  -strokewidth $((size / 170)) \
  -draw "line $((c - ring / 2)),$c $((c - gap)),$c" \
  -draw "line $((c + gap)),$c $((c + ring / 2)),$c" \
  -draw "line $c,$((c - ring / 2)) $c,$((c - gap))" \
  -draw "line $c,$((c + gap)) $c,$((c + ring / 2))" \
  -stroke none -fill '#e0262b' -draw "circle $c,$c $c,$((c - size / 60))" \
  "$tmp/reticle.png"

# Rounded corners, as launchers show square icons.
radius=$((size * 18 / 100))
convert -size ${size}x${size} xc:none -fill white \
  -draw "roundrectangle 0,0 $((size - 1)),$((size - 1)) $radius,$radius" "$tmp/mask.png"
convert "$tmp/reticle.png" "$tmp/mask.png" -alpha off -compose CopyOpacity -composite \
  "$tmp/icon.png"

for px in 48 128 256; do
  convert "$tmp/icon.png" -filter Lanczos -resize ${px}x${px} -strip \
    "PNG32:$out/longwatch-${px}.png"
done
echo "wrote $out/longwatch-{48,128,256}.png"
