#!/usr/bin/env bash
# Renders the artwork in src/resources/art/*.svg into the pictures, the program icon and the
# busy cursor that src/resources/resources.list names, and copies the interface font with its
# licence from Debian's fonts-texgyre. The rendered files are committed; run this only after
# changing a drawing. Needs librsvg2-bin, imagemagick and fonts-texgyre (tools/packages/art.list).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
art="$root/src/resources/art"
res="$root/src/resources"
images="$res/images"
fonts="$res/fonts"

# The colour behind the window buttons on the main picture and inside the bubble skin.
# JPEG has no alpha, so the button pictures are flattened onto it.
paper="#F4F1F5"

for tool in rsvg-convert convert fc-match; do
  command -v "$tool" >/dev/null || { echo "render-art: $tool is missing (tools/packages/art.list)" >&2; exit 1; }
done

# Text in the drawings is set in TeX Gyre Adventor; a fallback font would change every picture.
case "$(fc-match -f '%{file}' 'TeX Gyre Adventor')" in
  *texgyreadventor-regular.otf) ;;
  *) echo "render-art: TeX Gyre Adventor is not installed (fonts-texgyre)" >&2; exit 1 ;;
esac

mkdir -p "$images" "$fonts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

png() { # svg-name -> images/<svg-name>.png at the drawing's own size
  local name="$1"
  rsvg-convert "$art/$name.svg" -o "$images/$name.png"
}

for name in main_window keyboard envelope swap swap_over about_logo tray_icon tray_icon_small \
            bubble_logo bubble_skin tray_arrow update_window; do
  png "$name"
done

for button in minimise close; do
  for state in normal over pressed; do
    rsvg-convert "$art/${button}_$state.svg" -o "$work/b.png"
    convert "$work/b.png" -background "$paper" -flatten -strip \
            -sampling-factor 1x1 -quality 100 "jpg:$images/${button}_$state.jpg"
  done
done

# Program icon: the tray drawing at 16 and 32 pixels, the medallion at 48 and 256.
rsvg-convert -w 16 -h 16 "$art/tray_icon.svg" -o "$work/i16.png"
rsvg-convert -w 32 -h 32 "$art/tray_icon.svg" -o "$work/i32.png"
rsvg-convert -w 48 -h 48 "$art/program_icon.svg" -o "$work/i48.png"
rsvg-convert -w 256 -h 256 "$art/program_icon.svg" -o "$work/i256.png"
convert "$work/i16.png" "$work/i32.png" "$work/i48.png" "$work/i256.png" "ico:$images/polyglade.ico"

# Busy cursor: ImageMagick writes a one-image icon file (32-bit bitmap with AND mask); a cursor
# file is the same layout with type 2 in the header and the hot spot where an icon keeps its
# planes and bit count.
hot_x=16 hot_y=16
rsvg-convert -w 32 -h 32 "$art/busy_cursor.svg" -o "$work/c32.png"
convert "$work/c32.png" "ico:$work/busy.ico"
printf '\x02\x00' | dd of="$work/busy.ico" bs=1 seek=2 conv=notrunc status=none
printf "\\x$(printf %02x $hot_x)\\x00\\x$(printf %02x $hot_y)\\x00" |
  dd of="$work/busy.ico" bs=1 seek=10 conv=notrunc status=none
mv "$work/busy.ico" "$images/busy.cur"

# The interface font and its licence, as Debian ships them.
src_font="$(fc-match -f '%{file}' 'TeX Gyre Adventor')"
cp "$src_font" "$fonts/texgyreadventor-regular.otf"
doc=/usr/share/texmf/doc/fonts/tex-gyre
cp "$doc/GUST-FONT-LICENSE.txt" "$fonts/GUST-FONT-LICENSE.txt"
cp "$doc/README-TeX-Gyre-Adventor.txt" "$fonts/README-TeX-Gyre-Adventor.txt"

# What the program relies on: sizes, and the opaque box (alpha >= 128) that trimming keeps.
fail=0
expect() { # file what got want
  if [ "$3" != "$4" ]; then echo "render-art: $1: $2 is $3, expected $4" >&2; fail=1; fi
}
size() { identify -format '%wx%h' "$1[0]"; }
opaque_box() { convert "$1" -alpha extract -threshold 50% -format '%@' info:; }
alpha_at() { convert "$1" -format "%[fx:int(p{$2,$3}.a*255+0.5)]" info:; }

expect main_window.png size "$(size "$images/main_window.png")" 580x590
expect main_window.png "opaque box" "$(opaque_box "$images/main_window.png")" 580x590+0+0
for corner in "0 0" "579 0" "0 589" "579 589"; do
  expect main_window.png "alpha at ($corner)" "$(alpha_at "$images/main_window.png" $corner)" 0
done
expect bubble_skin.png "opaque box size" "$(opaque_box "$images/bubble_skin.png" | cut -d+ -f1)" 200x100
for name in minimise_normal minimise_over minimise_pressed close_normal close_over close_pressed; do
  expect "$name.jpg" size "$(size "$images/$name.jpg")" 26x25
done
expect keyboard.png size "$(size "$images/keyboard.png")" 172x73
expect envelope.png size "$(size "$images/envelope.png")" 48x48
expect swap.png size "$(size "$images/swap.png")" 18x18
expect swap_over.png size "$(size "$images/swap_over.png")" 18x18
expect about_logo.png size "$(size "$images/about_logo.png")" 116x116
expect tray_icon_small.png size "$(size "$images/tray_icon_small.png")" 29x27
expect bubble_logo.png size "$(size "$images/bubble_logo.png")" 156x37
expect update_window.png "opaque box" "$(opaque_box "$images/update_window.png")" 400x250+0+0
expect polyglade.ico sizes "$(identify -format '%w ' "$images/polyglade.ico")" "16 32 48 256 "
expect busy.cur size "$(size "$images/busy.cur")" 32x32
[ "$fail" = 0 ] || exit 1

echo "render-art: done"
