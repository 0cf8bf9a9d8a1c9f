#!/usr/bin/python3
"""Draws the window's icons (src/window/icons/*.png) and the application icon.

Run it again after changing a drawing; the PNG files are kept in the
repository, so building needs neither this script nor PIL. Each 22 x 22 icon
is drawn at eight times its size and reduced, which smooths its edges.
"""
import math
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "src", "window", "icons")
S = 8  # supersampling factor
N = 22 * S

INK = (52, 64, 84, 255)
PAPER = (255, 255, 255, 255)
GUM_YELLOW = (250, 204, 21, 255)
GUM_RED = (220, 38, 38, 255)
BLUE = (37, 99, 235, 255)
PINK = (236, 72, 153, 255)
FOLDER = (234, 179, 8, 255)
FOLDER_DARK = (161, 98, 7, 255)
ERASER = (244, 114, 182, 255)
ERASER_BAND = (226, 232, 240, 255)


def canvas():
    img = Image.new("RGBA", (N, N), (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def p(*coords):
    """Coordinates in 22-pixel units to supersampled pixels."""
    return [c * S for c in coords]


def save(img, name):
    img.resize((22, 22), Image.LANCZOS).save(os.path.join(OUT, name))


def gum_mark(d, cx, cy, r):
    d.ellipse(p(cx - r, cy - r, cx + r, cy + r), fill=BLUE, outline=INK, width=S)
    # A pink swirl across the blue gum.
    d.pieslice(p(cx - r, cy - r, cx + r, cy + r), 200, 340, fill=PINK)
    d.ellipse(p(cx - r / 2.2, cy - r / 2.2, cx + r / 2.2, cy + r / 2.2), fill=PINK)
    d.ellipse(p(cx - r, cy - r, cx + r, cy + r), outline=INK, width=S)


def magnifier(d, sign):
    d.ellipse(p(2.5, 2.5, 14.5, 14.5), fill=(219, 234, 254, 255), outline=INK, width=int(1.6 * S))
    d.line(p(13, 13, 19.5, 19.5), fill=INK, width=int(3.2 * S))
    d.line(p(5.5, 8.5, 11.5, 8.5), fill=INK, width=int(1.6 * S))
    if sign == "+":
        d.line(p(8.5, 5.5, 8.5, 11.5), fill=INK, width=int(1.6 * S))


def eraser(d, dots):
    # A tilted eraser block with the stroke colours it removes beside it.
    body = [(4, 13), (11, 6), (18, 13), (11, 20)]
    d.polygon([tuple(p(x, y)) for x, y in body], fill=ERASER, outline=INK)
    band = [(7.5, 9.5), (11, 6), (14.5, 9.5), (11, 13)]
    d.polygon([tuple(p(x, y)) for x, y in band], fill=ERASER_BAND, outline=INK)
    d.line(p(2, 20.5, 20, 20.5), fill=INK, width=S)
    for k, colour in enumerate(dots):
        x = 16 + 3.2 * k if len(dots) > 1 else 17.5
        d.ellipse(p(x - 2.4, 2, x + 2.4, 6.8), fill=colour, outline=INK, width=S // 2)


def main():
    os.makedirs(OUT, exist_ok=True)

    img, d = canvas()  # 0: the program's mark
    gum_mark(d, 11, 11, 8.5)
    save(img, "mark.png")

    img, d = canvas()  # 1: exit, a door with an arrow
    d.rectangle(p(3, 2, 13, 20), fill=(203, 213, 225, 255), outline=INK, width=S)
    d.ellipse(p(10, 10.5, 11.8, 12.3), fill=INK)
    d.line(p(9, 11, 19, 11), fill=GUM_RED, width=int(2.2 * S))
    d.polygon([tuple(p(x, y)) for x, y in [(20.5, 11), (16, 6.8), (16, 15.2)]], fill=GUM_RED)
    save(img, "exit.png")

    img, d = canvas()  # 2: open images, a folder with a photograph
    d.polygon([tuple(p(x, y)) for x, y in [(1.5, 5), (8, 5), (10, 7.5), (20.5, 7.5), (20.5, 19), (1.5, 19)]],
              fill=FOLDER_DARK, outline=INK)
    d.rectangle(p(5, 3, 17, 13), fill=PAPER, outline=INK, width=S // 2)
    gum_mark(d, 11, 8.3, 3.4)
    d.polygon([tuple(p(x, y)) for x, y in [(1.5, 10), (20.5, 10), (19, 19), (3, 19)]], fill=FOLDER, outline=INK)
    save(img, "open.png")

    img, d = canvas()  # 3: 3D, red and cyan glasses
    d.rounded_rectangle(p(1.5, 7, 10, 15), radius=2 * S, fill=(239, 68, 68, 255), outline=INK, width=S)
    d.rounded_rectangle(p(12, 7, 20.5, 15), radius=2 * S, fill=(34, 211, 238, 255), outline=INK, width=S)
    d.line(p(10, 9.5, 12, 9.5), fill=INK, width=S)
    save(img, "anaglyph.png")

    img, d = canvas()  # 4: the colour cube (not used by a command)
    d.polygon([tuple(p(x, y)) for x, y in [(11, 2), (19.5, 6.5), (11, 11), (2.5, 6.5)]], fill=(250, 250, 250, 255), outline=INK)
    d.polygon([tuple(p(x, y)) for x, y in [(2.5, 6.5), (11, 11), (11, 20), (2.5, 15.5)]], fill=PINK, outline=INK)
    d.polygon([tuple(p(x, y)) for x, y in [(11, 11), (19.5, 6.5), (19.5, 15.5), (11, 20)]], fill=BLUE, outline=INK)
    save(img, "cube.png")

    img, d = canvas()  # 5, 6: zoom in and out
    magnifier(d, "+")
    save(img, "zoom-in.png")
    img, d = canvas()
    magnifier(d, "-")
    save(img, "zoom-out.png")

    img, d = canvas()  # 7: fit all, a picture inside four corner marks
    d.rectangle(p(6, 6.5, 16, 15.5), fill=(219, 234, 254, 255), outline=INK, width=S)
    gum_mark(d, 11, 11, 3)
    for (x, y, dx, dy) in [(1.5, 1.5, 1, 1), (20.5, 1.5, -1, 1), (1.5, 20.5, 1, -1), (20.5, 20.5, -1, -1)]:
        d.line(p(x, y, x + 5 * dx, y), fill=INK, width=int(1.8 * S))
        d.line(p(x, y, x, y + 5 * dy), fill=INK, width=int(1.8 * S))
    save(img, "fit.png")

    img, d = canvas()  # 8: clear background strokes
    eraser(d, [GUM_RED])
    save(img, "clear-background.png")
    img, d = canvas()  # 9: clear all strokes
    eraser(d, [GUM_YELLOW, GUM_RED])
    save(img, "clear-all.png")
    img, d = canvas()  # 10: clear foreground strokes
    eraser(d, [GUM_YELLOW])
    save(img, "clear-foreground.png")

    img, d = canvas()  # 11: propose strokes, a gum with a yellow stroke on it,
    # a red arc around it and a spark: strokes the program paints
    d.arc(p(1.5, 3.5, 18.5, 20.5), 100, 420, fill=GUM_RED, width=int(2.2 * S))
    gum_mark(d, 10, 12, 5.2)
    d.line(p(7, 12.5, 13, 11.5), fill=GUM_YELLOW, width=int(2.4 * S))
    for dx, dy in [(0, -3), (0, 3), (-3, 0), (3, 0)]:
        d.line(p(18, 4.5, 18 + dx, 4.5 + dy), fill=INK, width=int(1.2 * S))
    save(img, "propose-strokes.png")

    # The application icon: a chewed gum, blue and pink folded into a spiral.
    big = 256 * 4
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    c, r = big / 2, big * 0.42
    d.ellipse((c - r, c - r, c + r, c + r), fill=BLUE)
    # A pink band along an Archimedean spiral, wider towards the rim.
    inner, outer = [], []
    turns = 2.3
    for k in range(400):
        t = k / 399
        a = t * turns * 2 * math.pi
        rad = r * 0.92 * t
        half = r * (0.05 + 0.12 * t)
        inner.append((c + (rad - half) * math.cos(a), c + (rad - half) * math.sin(a)))
        outer.append((c + (rad + half) * math.cos(a), c + (rad + half) * math.sin(a)))
    d.polygon(inner + outer[::-1], fill=PINK)
    d.ellipse((c - r * 0.12, c - r * 0.12, c + r * 0.12, c + r * 0.12), fill=PINK)
    # Nothing of the band outside the gum.
    mask = Image.new("L", (big, big), 0)
    ImageDraw.Draw(mask).ellipse((c - r, c - r, c + r, c + r), fill=255)
    img = Image.composite(img, Image.new("RGBA", (big, big), (0, 0, 0, 0)), mask)
    d = ImageDraw.Draw(img)
    d.ellipse((c - r, c - r, c + r, c + r), outline=(30, 41, 59, 255), width=big // 40)
    icon = img.resize((256, 256), Image.LANCZOS)
    icon.save(os.path.join(HERE, "..", "data", "mixalys.png"))


if __name__ == "__main__":
    main()
