#!/usr/bin/python3
"""Checks on screenshots of the window, whose picture is scaled smoothly past
its whole multiple: colours are compared with room for blended edges.

  window_picture.py colours SHOT #RRGGBB...     every pixel is one of the colours or a blend of two
  window_picture.py matches SHOT REFERENCE      sampled back to the reference's size, it is the reference
  window_picture.py fitted SHOT REFERENCE       the shot spans the reference's picture as large as fits, centred
  window_picture.py line-weights SHOT           the horizontal staff lines of one colour carry the same ink
  window_picture.py icon PNG XPROP-OUTPUT       the window's _NET_WM_ICON is the picture of PNG
  window_picture.py editor SHOT                 the shot shows the editor's staves (yellow, and no red)
"""
import sys
from PIL import Image

BLEND_TOLERANCE = 24  # per channel, for rounding in the smoothing


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


def is_blend(pixel, a, b):
    """Whether `pixel` lies on the way from colour a to colour b."""
    span = [b[i] - a[i] for i in range(3)]
    length = sum(s * s for s in span)
    t = 0 if length == 0 else max(0.0, min(1.0, sum((pixel[i] - a[i]) * span[i] for i in range(3)) / length))
    return all(abs(pixel[i] - (a[i] + t * span[i])) <= BLEND_TOLERANCE for i in range(3))


def colours(shot, expected):
    image = Image.open(shot).convert("RGB")
    palette = [rgb(c) for c in expected]
    counts = image.getcolors(maxcolors=1 << 24)
    total = sum(n for n, _ in counts)
    for colour in palette:
        near = sum(n for n, p in counts if all(abs(p[i] - colour[i]) <= 2 for i in range(3)))
        if near == 0:
            sys.exit(f"FAIL: no pixel of {'#%02X%02X%02X' % colour}")
    stray = sum(n for n, p in counts
                if not any(is_blend(p, a, b) for a in palette for b in palette))
    # Where three colours meet, a smoothed pixel mixes all three: a few may.
    if stray > total // 1000:
        sys.exit(f"FAIL: {stray} of {total} pixels are neither {' '.join(expected)} nor a blend of two")


def lit_box(image):
    """The box of the pixels that are not (nearly) black: left, top, right, bottom."""
    return image.convert("L").point(lambda v: 255 if v >= 32 else 0).getbbox()


def fitted(shot, reference):
    """Whether the shot shows the reference's picture as large as fits, centred:
    its lit pixels span the reference's, scaled to that size, within 2 pixels.
    A window that has not yet drawn at its new size shows its old picture,
    cut or smaller, which spans other pixels."""
    image = Image.open(shot).convert("RGB")
    wanted = Image.open(reference).convert("RGB")
    scale = min(image.width / wanted.width, image.height / wanted.height)
    left = (image.width - round(wanted.width * scale)) / 2
    top = (image.height - round(wanted.height * scale)) / 2
    box = lit_box(wanted)
    expected = (left + box[0] * scale, top + box[1] * scale, left + box[2] * scale, top + box[3] * scale)
    got = lit_box(image)
    if got is None or any(abs(g - e) > 2 for g, e in zip(got, expected)):
        sys.exit(f"FAIL: the lit pixels span {got}, not {tuple(round(e) for e in expected)}")


def matches(shot, reference):
    image = Image.open(shot).convert("RGB")
    wanted = Image.open(reference).convert("RGB")
    w, h = wanted.size
    sx, sy = image.width / w, image.height / h
    differing = lit = 0
    for y in range(h):
        for x in range(w):
            expected = wanted.getpixel((x, y))
            got = image.getpixel((int((x + 0.5) * sx), int((y + 0.5) * sy)))
            lit += expected != (0, 0, 0)
            differing += any(abs(got[i] - expected[i]) > 96 for i in range(3))
    # A smoothed pixel sampled at its source pixel's centre keeps at least
    # two thirds of it: only the odd one at a seam may differ more.
    if differing * 20 > lit:
        sys.exit(f"FAIL: {differing} of {lit} lit pixels differ from the reference")


def ink_of(pixel):
    """Which line colour a pixel carries, green (0x00AA00) or yellow (0xFFFF55)
    on black, and how much of the pixel it covers: its brightness against
    that colour's full one."""
    r, g, _ = pixel
    colour, full = ("green", 0xAA) if r < g / 2 else ("yellow", 0xFF)
    return colour, min(1.0, g / full)


# Lines of one colour may differ in weight by this much at most, whatever the
# size: smoothing that spreads a line by its phase alone (linear filtering
# past a whole multiple) makes them differ by a fifth.
MOST_UNEVEN = 1.05


def line_weights(shot):
    image = Image.open(shot).convert("RGB")
    w, h = image.size
    columns = [w * k // 16 for k in range(9, 15)]  # right of the first note, left of the border
    weights = []
    for x in columns:
        runs, run, colour = [], 0.0, None
        for y in range(h + 1):
            line_colour, value = ink_of(image.getpixel((x, y))) if y < h else (None, 0.0)
            if value > 0:
                run += value
                colour = colour or line_colour
            elif run:
                runs.append((colour, run))
                run, colour = 0.0, None
        weights.append(runs)
    counts = {len(runs) for runs in weights}
    if len(counts) != 1:
        sys.exit(f"FAIL: the columns cross different numbers of lines: {sorted(counts)}")
    if len(weights[0]) < 30:
        sys.exit(f"FAIL: only {len(weights[0])} horizontal lines found")
    by_colour = {}
    for i, (colour, _) in enumerate(weights[0]):
        # Each line's weight is its median over the columns: a note's stem may cross one.
        by_colour.setdefault(colour, []).append(sorted(column[i][1] for column in weights)[len(weights) // 2])
    uneven = []
    for colour, lines in sorted(by_colour.items()):
        ratio = max(lines) / min(lines)
        print(f"{len(lines)} {colour} lines of {min(lines):.3f} to {max(lines):.3f} px of ink: {ratio:.3f}x")
        if ratio > MOST_UNEVEN:
            uneven.append(f"{colour} {ratio:.3f}x: {[round(v, 2) for v in lines]}")
    if uneven:
        sys.exit(f"FAIL: lines of uneven weight, more than {MOST_UNEVEN}x: {'; '.join(uneven)}")


def icon(png, xprop_output):
    expected = Image.open(png).convert("RGBA")
    values = [int(v) for v in open(xprop_output).read().split("=", 1)[1].replace(",", " ").split()]
    if values[:2] != [expected.width, expected.height]:
        sys.exit(f"FAIL: the window's icon is {values[:2]}, not {expected.width}x{expected.height}")
    argb = [(a << 24) | (r << 16) | (g << 8) | b for r, g, b, a in expected.getdata()]
    if values[2:2 + len(argb)] != argb:
        sys.exit("FAIL: the window's icon has other pixels")


def editor(shot):
    counts = Image.open(shot).convert("RGB").getcolors(maxcolors=1 << 24)
    has = lambda colour: any(all(abs(p[i] - colour[i]) <= 8 for i in range(3)) for _, p in counts)
    if not has((0xFF, 0xFF, 0x55)) or has((0xAA, 0, 0)):
        sys.exit(1)


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    {"colours": lambda: colours(args[0], args[1:]),
     "matches": lambda: matches(args[0], args[1]),
     "fitted": lambda: fitted(args[0], args[1]),
     "line-weights": lambda: line_weights(args[0]),
     "icon": lambda: icon(args[0], args[1]),
     "editor": lambda: editor(args[0])}[command]()
