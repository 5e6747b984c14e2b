#!/usr/bin/env bash
# Writes the loader's icon: 32x32, 32-bit colour with alpha, one image in an
# .ico container. A box in amber with a blue arrow pointing into it, drawn
# pixel by pixel so that no binary file has to live in the repository.
# Usage: make_icon.sh OUTPUT.ico
set -euo pipefail
out=$1
size=32

le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
bgra() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' "$3" "$2" "$1" "$4"; }  # r g b a

pixel() {  # x y (y counted from the top)
  local x=$1 y=$2
  # Arrow: a shaft from the top and a head, centred, drawn over the box.
  if { [ "$x" -ge 13 ] && [ "$x" -le 18 ] && [ "$y" -ge 1 ] && [ "$y" -le 12 ]; } ||
     { [ "$y" -ge 12 ] && [ "$y" -le 20 ] && [ $((x - 16 < 0 ? 16 - x : x - 15)) -le $((20 - y)) ]; }; then
    bgra 30 90 200 255
  elif [ "$x" -ge 3 ] && [ "$x" -le 28 ] && [ "$y" -ge 14 ] && [ "$y" -le 29 ]; then
    if [ "$x" -eq 3 ] || [ "$x" -eq 28 ] || [ "$y" -eq 14 ] || [ "$y" -eq 29 ]; then
      bgra 120 70 10 255      # outline
    else
      bgra 235 170 60 255     # box
    fi
  else
    bgra 0 0 0 0
  fi
}

pixels=$((size * size * 4))
mask=$((size * size / 8))
image=$((40 + pixels + mask))
{
  # ICONDIR, one ICONDIRENTRY.
  printf "$(le16 0)$(le16 1)$(le16 1)"
  printf "$(printf '\\x%02x\\x%02x' $size $size)\\x00\\x00"
  printf "$(le16 1)$(le16 32)$(le32 $image)$(le32 22)"
  # BITMAPINFOHEADER: height counts the colour rows and the mask rows.
  printf "$(le32 40)$(le32 $size)$(le32 $((2 * size)))$(le16 1)$(le16 32)$(le32 0)$(le32 $((pixels + mask)))"
  printf "$(le32 0)$(le32 0)$(le32 0)$(le32 0)"
  # Colour rows bottom-up, then an all-clear AND mask (alpha decides).
  for ((row = size - 1; row >= 0; row--)); do
    line=
    for ((col = 0; col < size; col++)); do line+=$(pixel $col $row); done
    printf "$line"
  done
  for ((i = 0; i < mask; i++)); do printf "\\x00"; done
} > "$out.tmp"
mv "$out.tmp" "$out"
