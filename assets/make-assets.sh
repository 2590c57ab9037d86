#!/usr/bin/env bash
# Draws the window's background and icon. The outputs are committed, so a build
# needs no ImageMagick; run this again only after changing a drawing here.
# Needs ImageMagick's convert and python3.
set -euo pipefail
cd "$(dirname "$0")"

# No dates or text chunks in the files, so a re-run gives the same bytes.
png_opts=(-strip -define 'png:exclude-chunks=date,time,tEXt,zTXt,iTXt')

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# --- background.jpg: 650x487; the window shows its top-left 608x470 --------
# Pale blue-grey towards white, so blue bold text stays easy to read anywhere.
convert -size 650x487 xc: \
    -sparse-color Barycentric \
        '0,0 #fdfeff  649,0 #eef3f9  0,486 #e4ebf4  649,486 #d8e2ee' \
    "$tmp/base.png"

# A solid link through the given Bezier points (start, then three per segment).
# ImageMagick 6 closes a stroked open path, so go back along the same curve to
# make the closing line zero length.
link() {
    local pts=("$@") back=() i
    for ((i = ${#pts[@]} - 2; i >= 0; i--)); do back+=("${pts[i]}"); done
    printf "path 'M %s C %s %s'" "$1" "${*:2}" "${back[*]}"
}

# Faint links between a few nodes, drawn at twice the size for smooth edges.
convert -size 1300x974 xc:none -fill none -stroke '#7f9cc0' -strokewidth 3 \
    -draw "$(link -40,760 260,600 520,820 820,560 1120,300 1180,300 1360,380)" \
    -draw "$(link -40,300 220,240 380,420 640,360 900,300 1040,120 1360,180)" \
    -draw "$(link 120,1010 300,820 640,700 900,760 1160,820 1200,900 1360,820)" \
    -strokewidth 2 \
    -draw "stroke-dasharray 10 12 path 'M 820,560 C 900,440 980,320 1043,200'" \
    -draw "stroke-dasharray 10 12 path 'M 640,360 C 700,480 760,520 820,560'" \
    -draw "stroke-dasharray 10 12 path 'M 900,760 C 870,700 840,620 820,560'" \
    -strokewidth 3 -fill '#f4f7fb' \
    -draw 'circle 820,560 834,560' \
    -draw 'circle 640,360 652,360' \
    -draw 'circle 900,760 912,760' \
    -draw 'circle 1043,200 1053,200' \
    -draw 'circle 139,292 149,292' \
    -resize 50% "$tmp/links.png"

# The links at low opacity: visible, but never dark enough to fight the text.
convert "$tmp/base.png" \
    \( "$tmp/links.png" -channel A -evaluate multiply 0.3 +channel \) \
    -compose over -composite \
    -strip -interlace none -sampling-factor 1x1 -quality 95 \
    -density 96 -units PixelsPerInch \
    background.jpg

# --- tolvane.png: 40x40, a router with three uplinks --------------------------
# Drawn at 8x on whole-pixel edges and averaged down, so edges stay crisp.
blue='#1c5fd0'
convert -size 320x320 xc:white -fill "$blue" -stroke none \
    -draw 'roundrectangle 24,184 295,287 24,24' \
    -draw 'rectangle 144,72 175,184' \
    -draw 'rectangle 56,112 87,184' \
    -draw 'rectangle 232,112 263,184' \
    -draw 'polygon 160,8 116,80 204,80' \
    -draw 'polygon 72,48 28,120 116,120' \
    -draw 'polygon 248,48 204,120 292,120' \
    -fill white \
    -draw 'circle 68,236 80,236' \
    -draw 'circle 108,236 120,236' \
    -draw 'circle 148,236 160,236' \
    -draw 'rectangle 192,224 263,247' \
    -filter Box -resize 40x40 \
    -alpha off "${png_opts[@]}" PNG24:tolvane.png

# --- tolvane.ico: the same picture, one 24-bit BMP image ----------------------
convert tolvane.png -alpha off -depth 8 rgb:- | python3 make-ico.py 40 40 tolvane.ico

# The desktop menu's icon themes have no 40 px size: the same picture on a
# 48 px white square.
convert tolvane.png -background white -gravity center -extent 48x48 \
    -alpha off "${png_opts[@]}" PNG24:tolvane-48.png
