#!/usr/bin/python3
"""Makes the example specimen: a synthetic photograph of a chewed two-colour
gum wafer and the strokes that mark gum and background on it.

  gum-photo.jpg             1600 x 1200 JPEG: a marbled blue and pink wafer with
                           a partly mixed zone, on plain grey-blue card, with
                           uneven light and a little sensor noise
  gum-scribbles.png   the strokes at the working size (1000 x 750, the
                           photograph rescaled as Mixalys does by default):
                           opaque yellow on the gum, opaque red around it

The picture is seeded, so running the script again gives the same files.
Needs Debian's python3-numpy and python3-pil.
"""
import math
import os

import numpy as np
from PIL import Image

WIDTH, HEIGHT = 1600, 1200
WORK_W, WORK_H = 1000, 750          # the working size after rescaling
BRUSH = 7                           # the window's brush radius, in working pixels

here = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20261215)


def smooth_noise(h, w, cells, rng):
    """Low-frequency noise in [-1, 1]: random values on a coarse grid, smoothly interpolated."""
    grid = rng.uniform(-1, 1, (cells + 3, cells + 3))
    ys = np.linspace(1, cells + 1, h)
    xs = np.linspace(1, cells + 1, w)
    y0 = np.floor(ys).astype(int)
    x0 = np.floor(xs).astype(int)
    ty = (ys - y0)[:, None]
    tx = (xs - x0)[None, :]
    ty = ty * ty * (3 - 2 * ty)
    tx = tx * tx * (3 - 2 * tx)
    a = grid[y0][:, x0]
    b = grid[y0][:, x0 + 1]
    c = grid[y0 + 1][:, x0]
    d = grid[y0 + 1][:, x0 + 1]
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty


y, x = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float64)
cx, cy = WIDTH * 0.5, HEIGHT * 0.52

# The wafer: a flattened bolus with a lumpy outline.
angle = np.arctan2(y - cy, x - cx)
dist = np.hypot(x - cx, (y - cy) * 1.08)
radius = 430 * (1 + 0.06 * np.sin(3 * angle + 0.7) + 0.04 * np.sin(7 * angle + 2.1)
                + 0.025 * np.sin(13 * angle))
inside = dist < radius
edge = np.clip((radius - dist) / 3.0, 0, 1)          # a soft, slightly blurred rim

# Marbling: the two colours folded into each other along warped bands; where the
# bands meet, the colours are partly mixed.
warp1 = smooth_noise(HEIGHT, WIDTH, 6, rng)
warp2 = smooth_noise(HEIGHT, WIDTH, 11, rng)
phase = (x * 0.011 + y * 0.006 + 3.2 * warp1 + 1.1 * warp2 + 0.9 * np.sin(dist / 60.0))
bands = 0.5 + 0.5 * np.sin(phase * 2.3)
mix = np.clip((bands - 0.35) / 0.30, 0, 1)            # 0 blue, 1 pink, between: mixed
mixed_zone = np.exp(-((x - cx + 150) ** 2 + (y - cy - 90) ** 2) / (2 * 170.0 ** 2))
mix = mix * (1 - 0.75 * mixed_zone) + 0.45 * 0.75 * mixed_zone

blue = np.array([38, 92, 178], dtype=np.float64)
pink = np.array([226, 96, 138], dtype=np.float64)
gum = blue[None, None, :] * (1 - mix[..., None]) + pink[None, None, :] * mix[..., None]
# Chewing leaves a slightly glossy, uneven surface.
gum *= (1 + 0.05 * smooth_noise(HEIGHT, WIDTH, 25, rng))[..., None]

card = np.array([196, 204, 214], dtype=np.float64)
picture = card[None, None, :] * (1 - edge[..., None]) + gum * edge[..., None]

# A shadow beside the wafer and light falling off towards one corner.
shadow = np.exp(-np.clip(dist - radius, 0, None) / 18.0) * (~inside) * 0.18
light = 1.04 - 0.16 * ((x / WIDTH) * 0.7 + (y / HEIGHT) * 0.3)
picture *= (light - shadow)[..., None]
picture += rng.normal(0, 2.5, picture.shape)
photo = Image.fromarray(np.clip(np.rint(picture), 0, 255).astype(np.uint8), "RGB")
photo.save(os.path.join(here, "gum-photo.jpg"), quality=92, subsampling=0)

# Strokes at the working size: discs of the brush along a few paths.
scale = WORK_W / WIDTH
labels = np.zeros((WORK_H, WORK_W), dtype=np.uint8)
wy, wx = np.mgrid[0:WORK_H, 0:WORK_W]


def stroke(points, label):
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        steps = max(1, int(math.hypot(bx - ax, by - ay) / 2))
        for k in range(steps + 1):
            px = ax + (bx - ax) * k / steps
            py = ay + (by - ay) * k / steps
            disc = (wx - round(px)) ** 2 + (wy - round(py)) ** 2 <= BRUSH * BRUSH
            labels[disc] = label


def arc(r_frac, a0, a1, n=24, squash=1.08, r_px=430):
    return [(scale * (cx + r_frac * r_px * math.cos(a)), scale * (cy + r_frac * r_px * math.sin(a) / squash))
            for a in np.linspace(a0, a1, n)]


# Gum: arcs well inside the outline, crossing both colours and the mixed zone.
stroke(arc(0.55, 0.2, 2.6), 1)
stroke(arc(0.35, 3.0, 5.6), 1)
stroke(arc(0.70, 3.6, 5.9), 1)
stroke([(scale * (cx - 200), scale * (cy + 40)), (scale * (cx + 180), scale * (cy - 30))], 1)
# Background: a loose ring around the wafer and the picture's corners.
stroke(arc(1.25, 0.0, 2 * math.pi, n=60), 2)
stroke([(20, 20), (200, 30)], 2)
stroke([(980, 730), (820, 720)], 2)

rgba = np.zeros((WORK_H, WORK_W, 4), dtype=np.uint8)
rgba[labels == 1] = (255, 255, 0, 255)
rgba[labels == 2] = (255, 0, 0, 255)
Image.fromarray(rgba, "RGBA").save(os.path.join(here, "gum-scribbles.png"))
print("wrote gum-photo.jpg and gum-scribbles.png in", here)
