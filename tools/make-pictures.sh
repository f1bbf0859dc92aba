#!/usr/bin/env bash
# Draws Tarnivo's pictures into src/ui/pictures/: banner.jpg, about-banner.gif, logo.jpg, tarnivo.ico, icons/*.png, icons/tarnivo.svg.
# Needs ImageMagick 6 (convert), python3, and the Debian font packages fonts-urw-base35 and fonts-dejavu-core.
# Run: tools/make-pictures.sh (from any directory); it overwrites the old files, which are committed with this script.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-$here/../src/ui/pictures}
mkdir -p "$out/icons"
out=$(cd "$out" && pwd)

# /usr/local/bin may hold a wrapper around convert; call ImageMagick 6 itself.
IM=/usr/bin/convert
[ -x "$IM" ] || IM=$(command -v convert-im6.q16 || command -v convert || true)
if [ -z "$IM" ] || ! "$IM" -version 2>/dev/null | grep -q 'ImageMagick 6'; then
  echo "make-pictures: ImageMagick 6 is missing (apt-get install imagemagick)" >&2
  exit 1
fi
im() { "$IM" "$@"; }

title_font=/usr/share/fonts/opentype/urw-base35/URWBookman-DemiItalic.otf
sans_font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
for f in "$title_font" "$sans_font"; do
  [ -f "$f" ] || { echo "make-pictures: font $f is missing (apt-get install fonts-urw-base35 fonts-dejavu-core)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Everything that leaves this script is stripped of dates and comments, so a re-run gives the same bytes.
png_out=(-strip -define 'png:exclude-chunks=date,time,tEXt,zTXt,iTXt' -define png:compression-level=9)
jpeg_out=(-strip -colorspace sRGB -type TrueColor -interlace none -sampling-factor '2x2,1x1,1x1'
          -units PixelsPerInch -density 72 -quality 88)

# libjpeg labels its JFIF segment 1.01; the program's JPEGs are JFIF 1.02 (the same layout, density in dots per inch).
jfif_102() {
  python3 - "$1" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
if data[:4] != b"\xff\xd8\xff\xe0" or data[6:11] != b"JFIF\0":
    sys.exit(f"{path}: no JFIF segment at the start")
data[11:13] = b"\x01\x02"
open(path, "wb").write(data)
PY
}

############################################################################
# banner.jpg, 558 x 88: "Tarnivo" shading from green to orange over a sky.
# The window clips the top 6 rows, so the lettering keeps to rows 7..85.
############################################################################
im -size 640x140 xc:black -font "$title_font" -pointsize 84 -kerning 3 -fill white \
   -annotate +30+100 "Tarnivo" -trim +repage -bordercolor black -border 6 mask.png
read -r W H < <(im mask.png -format '%w %h\n' info:)
X=$(( (558 - W) / 2 )); Y=7

# Letters: green on the left through sun yellow to orange on the right, with a glossy upper half.
im -size "${W}x${H}" -define gradient:direction=east gradient:'#1d9a2c'-'#f4c20d' left.png
im -size "${W}x${H}" -define gradient:direction=east gradient:'#f4c20d'-'#ff6a00' right.png
im left.png right.png -fx 'i < w/2 ? u[0].p{i*2,j} : u[1].p{(i-w/2)*2,j}' letters.png
im -size "${W}x$(( H * 45 / 100 ))" gradient:'gray(60%)'-black -background black -extent "${W}x${H}" \
   \( mask.png -morphology Erode Disk:2 \) -compose Multiply -composite gloss.png
im mask.png -morphology Dilate Disk:2.5 outline.png
im mask.png -morphology Dilate Disk:4.5 -blur 0x1 glow.png
im mask.png -morphology Dilate Disk:2.5 -blur 0x3 shadow.png

# Sky: blue at the top fading to white, with a few soft clouds at both ends.
im -size 558x88 gradient:'#6aaee8'-'#ffffff' \
   \( -size 558x88 xc:none -fill 'rgba(255,255,255,0.92)' \
      -draw 'ellipse 30,36 30,8 0,360' -draw 'circle 22,30 22,20' -draw 'circle 44,27 44,14' -draw 'circle 64,33 64,25' \
      -draw 'ellipse 505,32 38,8 0,360' -draw 'circle 490,26 490,16' -draw 'circle 512,22 512,10' -draw 'circle 535,28 535,19' \
      -draw 'ellipse 455,46 20,5 0,360' -draw 'circle 452,42 452,36' -draw 'circle 464,43 464,38' \
      -blur 0x3 \) -composite sky.png

im sky.png \
   \( -size "${W}x${H}" xc:'#1b3a55' shadow.png -compose CopyOpacity -composite -channel A -evaluate multiply 0.45 +channel \) \
      -geometry +$(( X + 4 ))+$(( Y + 3 )) -compose Over -composite \
   \( -size "${W}x${H}" xc:white glow.png -compose CopyOpacity -composite -channel A -evaluate multiply 0.9 +channel \) \
      -geometry +$X+$Y -compose Over -composite \
   \( -size "${W}x${H}" xc:'#24420e' outline.png -compose CopyOpacity -composite \) -geometry +$X+$Y -compose Over -composite \
   \( letters.png mask.png -compose CopyOpacity -composite \) -geometry +$X+$Y -compose Over -composite \
   \( -size "${W}x${H}" xc:white gloss.png -compose CopyOpacity -composite \) -geometry +$X+$Y -compose Over -composite \
   -alpha off "${jpeg_out[@]}" "$out/banner.jpg"
jfif_102 "$out/banner.jpg"

############################################################################
# about-banner.gif, 768 x 150: light green abstract artwork. Only the top-left
# 385 x 65 shows, with the green title at (41,9) 287 x 40, so that part stays pale.
############################################################################
im -size 768x150 -define gradient:angle=120 gradient:'#eef9e4'-'#a8dc88' \
   \( -size 768x150 xc:none \
      -fill 'rgba(185,228,150,0.60)' -draw 'circle 20,70 20,0' \
      -fill 'rgba(140,205,105,0.60)' -draw 'circle 385,10 385,-40' \
      -fill 'rgba(120,195,90,0.45)'  -draw 'circle 640,110 640,20' \
      -fill 'rgba(105,185,80,0.45)'  -draw 'circle 740,25 740,-40' \
      -fill 'rgba(205,240,180,0.75)' -draw 'circle 470,150 470,80' \
      -fill 'rgba(250,255,245,0.70)' -draw 'ellipse 190,30 150,26 0,360' \
      -blur 0x16 \) -compose Over -composite \
   \( -size 768x150 xc:none -fill none \
      -stroke 'rgba(255,255,255,0.80)' -strokewidth 14 -draw "path 'M -20,60 C 120,36 240,80 390,46 S 640,8 800,36'" \
      -stroke 'rgba(255,255,255,0.55)' -strokewidth 7  -draw "path 'M -20,104 C 150,60 290,120 460,80 S 690,40 800,80'" \
      -stroke 'rgba(200,240,170,0.70)' -strokewidth 10 -draw "path 'M 250,-10 C 300,20 340,10 400,-10'" \
      -blur 0x3 \
      -stroke 'rgba(60,150,40,0.35)'   -strokewidth 1.5 -draw "path 'M -20,66 C 120,42 240,86 390,52 S 640,14 800,42'" \
      -stroke 'rgba(60,150,40,0.25)'   -strokewidth 1.5 -draw "path 'M -20,112 C 150,68 290,128 460,88 S 690,48 800,88'" \
      -stroke 'rgba(255,255,255,0.65)' -strokewidth 2.5 -draw "path 'M 330,150 C 370,100 400,40 420,-10'" \
      -stroke 'rgba(80,165,55,0.28)'   -strokewidth 2 -draw "path 'M 350,150 C 395,100 430,40 455,-10'" \
      -stroke 'rgba(255,255,255,0.55)' -strokewidth 3 -draw "path 'M 520,150 C 560,100 620,60 680,-10'" \
      -blur 0x0.6 \) -compose Over -composite \
   \( -size 768x150 xc:none \
      -fill 'rgba(255,255,255,0.55)' -draw 'circle 352,30 352,18' -draw 'circle 14,20 14,10' -draw 'circle 560,40 560,28' \
                                     -draw 'circle 600,64 600,57' -draw 'circle 700,120 700,104' \
      -fill 'rgba(110,185,80,0.28)'  -draw 'circle 372,52 372,46' -draw 'circle 520,84 520,76' -draw 'circle 668,50 668,40' \
                                     -draw 'circle 250,130 250,120' -draw 'circle 20,56 20,50' \
      -blur 0x2 \) -compose Over -composite \
   -alpha off -treedepth 7 -dither FloydSteinberg -colors 255 -depth 8 -strip rgb:art.rgb

python3 - art.rgb 768 150 "$out/about-banner.gif" <<'PY'
# A GIF89a of one frame with a full 256-entry global colour table whose last entry,
# index 255, is the transparent one. ImageMagick picks its own transparent index, so the
# file is put together here; the picture's at most 255 colours take indices 0..254.
import struct
import sys

src, width, height, dest = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
raw = open(src, "rb").read()
if len(raw) != width * height * 3:
    sys.exit("about-banner: the raw picture has the wrong size")
pixels = [raw[i:i + 3] for i in range(0, len(raw), 3)]
colours = sorted(set(pixels))
if len(colours) > 255:
    sys.exit(f"about-banner: {len(colours)} colours, at most 255 fit beside the transparent entry")
index = {c: i for i, c in enumerate(colours)}
TRANSPARENT = 255
table = colours + [b"\xff\xff\xff"] * (256 - len(colours))  # unused entries and the transparent one: white
indices = bytes(index[p] for p in pixels)


def lzw(data, min_size=8):
    """GIF's variable-length LZW: codes packed least significant bit first."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, acc, nbits = bytearray(), 0, 0
    size = min_size + 1

    def emit(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table, next_code = {}, end + 1
    emit(clear)
    prefix = data[0]
    for k in data[1:]:
        key = (prefix, k)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix)
        if next_code < 4095:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table, next_code, size = {}, end + 1, min_size + 1
        prefix = k
    emit(prefix)
    emit(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


body = lzw(indices)
gif = bytearray(b"GIF89a")
gif += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)  # global table, 8 bits of colour, 256 entries
gif += b"".join(table)
gif += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0x01, 0, TRANSPARENT, 0)  # transparent flag, no delay
gif += struct.pack("<BHHHHB", 0x2C, 0, 0, width, height, 0)
gif.append(8)
for i in range(0, len(body), 255):
    chunk = body[i:i + 255]
    gif.append(len(chunk))
    gif += chunk
gif += b"\x00\x3b"
open(dest, "wb").write(gif)
PY
# The hand-made encoder must give back exactly the quantised picture.
im "$out/about-banner.gif[0]" -alpha off -depth 8 rgb:- | cmp -s - art.rgb ||
  { echo "make-pictures: about-banner.gif does not decode to its picture" >&2; exit 1; }

############################################################################
# logo.jpg, 554 x 626: the maker's emblem above the word "Lumeca". It is shown
# at 64 x 64, so the shapes are big and the word is heavy.
############################################################################
im -size 1x256 gradient:'#46a6ff'-'#0b3f96' ramp-blue.png
im -size 554x420 -define gradient:center=230,130 -define gradient:radii=290,290 radial-gradient:white-black -negate \
   ramp-blue.png -clut disc-fill.png
im -size 554x420 xc:black -fill white -draw 'circle 277,212 277,28' disc-mask.png
# The word, fitted to the picture's width.
im -size 900x300 xc:none -fill '#0b3f96' -font "$sans_font" -pointsize 160 -kerning -2 -annotate +20+220 'Lumeca' \
   -trim +repage -resize '510x150>' word.png
im -size 554x626 xc:white \
   \( disc-fill.png disc-mask.png -alpha off -compose CopyOpacity -composite \) -geometry +0+0 -compose Over -composite \
   -fill none -stroke 'rgba(255,255,255,0.85)' -strokewidth 8 -draw 'circle 277,212 277,52' \
   -stroke none -fill '#ffb300' -draw 'circle 346,144 346,98' \
   -fill 'rgba(255,236,150,0.9)' -draw 'circle 335,133 335,116' \
   -fill white -draw "path 'M 200,98 L 264,98 L 264,262 L 372,262 L 372,318 L 200,318 Z'" \
   word.png -gravity south -geometry +0+40 -compose Over -composite \
   -gravity northwest "${jpeg_out[@]}" "$out/logo.jpg"
jfif_102 "$out/logo.jpg"

############################################################################
# The application icon: a round orange smiling face with two front teeth,
# drawn at 512 x 512 and scaled down for every size. icons/tarnivo.svg holds
# the same drawing for the desktop theme.
############################################################################
im -size 1x64 gradient:'#ffd98a'-'#ff9a1f' \( -size 1x192 gradient:'#ff9a1f'-'#e35f08' \) -append ramp-skin.png
im -size 512x512 -define gradient:center=200,165 -define gradient:radii=340,340 radial-gradient:white-black -negate \
   ramp-skin.png -clut skin.png
im -size 512x512 xc:black -fill white -draw 'circle 256,256 256,12' face-mask.png
im skin.png face-mask.png -alpha off -compose CopyOpacity -composite \
   -fill none -stroke '#a84400' -strokewidth 16 -draw 'circle 256,256 256,20' \
   -stroke none -fill 'rgba(255,255,255,0.38)' -draw 'ellipse 206,98 96,40 0,360' \
   -fill '#4a2300' -draw 'ellipse 178,200 34,50 0,360' -draw 'ellipse 334,200 34,50 0,360' \
   -fill white -draw 'circle 190,180 190,167' -draw 'circle 346,180 346,167' \
   -fill 'rgba(255,70,40,0.30)' -draw 'ellipse 108,290 38,24 0,360' -draw 'ellipse 404,290 38,24 0,360' \
   -fill white -stroke '#5a2200' -strokewidth 10 \
   -draw "path 'M 200,340 L 200,414 Q 200,428 214,428 L 242,428 Q 252,428 252,418 L 252,350 Z'" \
   -draw "path 'M 312,340 L 312,414 Q 312,428 298,428 L 270,428 Q 260,428 260,418 L 260,350 Z'" \
   -stroke none -fill '#5a2200' -draw "path 'M 114,280 Q 256,388 398,280 Q 256,470 114,280 Z'" \
   -draw 'circle 114,280 114,262' -draw 'circle 398,280 398,262' \
   face.png

cat > "$out/icons/tarnivo.svg" <<'SVG'
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
  <defs>
    <radialGradient id="skin" gradientUnits="userSpaceOnUse" cx="200" cy="165" r="340">
      <stop offset="0" stop-color="#ffd98a"/>
      <stop offset="0.25" stop-color="#ff9a1f"/>
      <stop offset="1" stop-color="#e35f08"/>
    </radialGradient>
  </defs>
  <circle cx="256" cy="256" r="236" fill="url(#skin)" stroke="#a84400" stroke-width="16"/>
  <ellipse cx="206" cy="98" rx="96" ry="40" fill="#ffffff" fill-opacity="0.38"/>
  <ellipse cx="178" cy="200" rx="34" ry="50" fill="#4a2300"/>
  <ellipse cx="334" cy="200" rx="34" ry="50" fill="#4a2300"/>
  <circle cx="190" cy="180" r="13" fill="#ffffff"/>
  <circle cx="346" cy="180" r="13" fill="#ffffff"/>
  <ellipse cx="108" cy="290" rx="38" ry="24" fill="#ff4628" fill-opacity="0.30"/>
  <ellipse cx="404" cy="290" rx="38" ry="24" fill="#ff4628" fill-opacity="0.30"/>
  <g fill="#ffffff" stroke="#5a2200" stroke-width="10" stroke-linejoin="round">
    <path d="M 200,340 L 200,414 Q 200,428 214,428 L 242,428 Q 252,428 252,418 L 252,350 Z"/>
    <path d="M 312,340 L 312,414 Q 312,428 298,428 L 270,428 Q 260,428 260,418 L 260,350 Z"/>
  </g>
  <g fill="#5a2200">
    <path d="M 114,280 Q 256,388 398,280 Q 256,470 114,280 Z"/>
    <circle cx="114" cy="280" r="18"/>
    <circle cx="398" cy="280" r="18"/>
  </g>
</svg>
SVG

for s in 32 48 64 128 256; do
  im face.png -filter Lanczos -resize ${s}x$s "${png_out[@]}" PNG32:"$out/icons/$s.png"
done

# The icon file's entries use palettes (16 and 256 colours) with a 1-bit mask, which
# ImageMagick does not write, so quantise here and let a few lines of Python pack them.
# The 16-colour entry takes a fixed palette of 15 of the face's own colours, undithered, so
# the eyes, mouth and teeth stay crisp; each palette keeps one entry free for black, the
# colour under the mask.
palette16=(ffffff 4f2200 a84400 7a3300 ffe0a8 ffc878 ffb04a ff9f2a fa9020 f2821a ea7414 e2680e d05a08 c8a890 ead8c4)
im -size 1x1 "${palette16[@]/#/xc:#}" +append palette16.png
icon_entry() {  # size palette name: a palette image, or a number of colours to choose
  local quantise=(-colors "$2")
  [ -f "$2" ] && quantise=(-remap "$2")
  im face.png -filter Lanczos -resize "$1x$1" -channel A -threshold 50% +channel \
     -background '#a84400' -alpha background \
     \( +clone -alpha off -dither None "${quantise[@]}" \) \( -clone 0 -alpha extract \) -delete 0 \
     -alpha off -compose CopyOpacity -composite -depth 8 rgba:"$3.rgba"
}
icon_entry 32 palette16.png e32x16
icon_entry 32 255 e32x256
icon_entry 48 255 e48x256

python3 - "$out/tarnivo.ico" e32x16.rgba:32:4 e32x256.rgba:32:8 e48x256.rgba:48:8 <<'PY'
# ICO of BMP entries: a BITMAPINFOHEADER (height doubled for the mask), the palette,
# the colour rows and then the 1-bit AND mask rows, both bottom-up and padded to 4 bytes.
import struct
import sys

dest, entries = sys.argv[1], []
for entry in sys.argv[2:]:
    path, size, bpp = entry.split(":")
    size, bpp = int(size), int(bpp)
    raw = open(path, "rb").read()
    if len(raw) != size * size * 4:
        sys.exit(f"{path}: wrong size")
    px = [raw[i:i + 4] for i in range(0, len(raw), 4)]
    opaque = [p[3] >= 128 for p in px]
    # Masked pixels must be black in the colour bitmap: the screen is ANDed with the
    # mask and then XORed with the colour, so anything else would tint what shows through.
    colours = sorted({p[:3] for p, o in zip(px, opaque) if o} | {b"\0\0\0"})
    if len(colours) > (1 << bpp):
        sys.exit(f"{path}: {len(colours)} colours do not fit {bpp} bits")
    colours += [b"\0\0\0"] * ((1 << bpp) - len(colours))
    index = {c: i for i, c in enumerate(colours)}
    idx = [index[p[:3] if o else b"\0\0\0"] for p, o in zip(px, opaque)]

    def rows(bits_per_px, values):
        stride = ((size * bits_per_px + 31) // 32) * 4
        data = bytearray()
        for y in reversed(range(size)):
            acc, n, row = 0, 0, bytearray()
            for v in values[y * size:(y + 1) * size]:
                acc = (acc << bits_per_px) | v
                n += bits_per_px
                if n == 8:
                    row.append(acc)
                    acc, n = 0, 0
            if n:
                row.append(acc << (8 - n))
            data += row + bytes(stride - len(row))
        return bytes(data)

    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0, 0, 0, 0, 1 << bpp, 0)
    palette = b"".join(bytes((c[2], c[1], c[0], 0)) for c in colours)
    image = header + palette + rows(bpp, idx) + rows(1, [0 if o else 1 for o in opaque])
    entries.append((size, bpp, image))

ico = bytearray(struct.pack("<HHH", 0, 1, len(entries)))
offset = 6 + 16 * len(entries)
for size, bpp, image in entries:
    count = (1 << bpp) if bpp < 8 else 0
    ico += struct.pack("<BBBBHHII", size, size, count, 0, 1, bpp, len(image), offset)
    offset += len(image)
for _, _, image in entries:
    ico += image
open(dest, "wb").write(ico)
PY

echo "make-pictures: wrote banner.jpg, about-banner.gif, logo.jpg, tarnivo.ico and icons/ in $out"
