#!/usr/bin/env python3
"""Draws the program's artwork: the backdrop picture (shell/resources/backdrop.bmp, 632 x 453,
8 bits per pixel with a 256-entry colour table) and the application icon
(shell/resources/glossary.ico, one 32 x 32 image in 16 colours).

Python 3 standard library only. Everything is drawn by program: a paper ground, a double-ruled
frame with corner ornaments, and lettering in a small pen-stroke alphabet defined below. The same
input always gives the same bytes (the paper grain comes from a fixed-seed generator).

Usage: scripts/make-artwork.py [--out DIR] [--preview DIR]
  --out DIR      where backdrop.bmp and glossary.ico go (default: shell/resources beside this script)
  --preview DIR  also write backdrop.png and glossary.png (icon enlarged 8 times) for a quick look
"""

import argparse
import math
import os
import struct
import zlib

# ---------------------------------------------------------------------------------------------
# Layout of the search screen, in pixels of the view's client area (= bitmap pixels). The art
# keeps these places plain paper: the controls sit on them and the answer is drawn over them.

WIDTH, HEIGHT = 632, 453
NAME_BOX = (214, 215, 415, 241)
SEARCH_BUTTON = (211, 250, 307, 270)
CLEAR_BUTTON = (321, 250, 417, 270)
HELP_BUTTON = (219, 423, 315, 446)      # top 423 or 426, depending on the system font
QUIT_BUTTON = (320, 423, 416, 446)
ANSWER = (85, 313, 553, 399)            # answer rectangle; long answers run on below it
ANSWER_RUN_ON = (85, 313, 553, 415)     # kept plain too
CARD = (68, 300, 564, 419)              # the light card behind the answer: its border lies outside
CLEAR_MARGIN = 4                        # no drawing this close to a control
ANSWER_MARGIN = 3                       # nor this close to the answer

# Colours (R, G, B).
PAPER = (246, 240, 222)                 # warm cream
PAPER_LIGHT = (251, 248, 238)           # the answer panel
TITLE_INK = (36, 66, 44)                # deep green, akin to the answer's RGB(15, 25, 8)
RULE_INK = (128, 98, 62)                # sepia for the frame and the dividers
ACCENT_INK = (164, 128, 62)             # old gold for the ornaments
LABEL_INK = (70, 82, 58)                # the "Surname" label


class Rng:
    """A small linear congruential generator, so the paper grain is the same on every run."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0


# ---------------------------------------------------------------------------------------------
# Coverage layers. Strokes are drawn into a supersampled bit mask over a sub-rectangle of the
# picture and reduced to per-pixel coverage (0..1) when the layer is composited.

SS = 4  # samples per pixel along each axis


class StrokeMask:
    def __init__(self, x0, y0, x1, y1):
        self.x0, self.y0 = int(math.floor(x0)), int(math.floor(y0))
        self.x1, self.y1 = int(math.ceil(x1)), int(math.ceil(y1))
        self.w = (self.x1 - self.x0) * SS
        self.h = (self.y1 - self.y0) * SS
        self.rows = [bytearray(self.w) for _ in range(self.h)]

    def span(self, hy, hx0, hx1):
        if 0 <= hy < self.h:
            hx0 = max(hx0, 0)
            hx1 = min(hx1, self.w)
            if hx1 > hx0:
                self.rows[hy][hx0:hx1] = b"\x01" * (hx1 - hx0)

    def ellipse(self, cx, cy, a, b, angle):
        """Fills an ellipse given in picture pixels: centre, half-axes a (along angle) and b."""
        hcx = (cx - self.x0) * SS
        hcy = (cy - self.y0) * SS
        a = max(a * SS, 0.5)
        b = max(b * SS, 0.5)
        c, s = math.cos(angle), math.sin(angle)
        ia, ib = 1.0 / (a * a), 1.0 / (b * b)
        qa = c * c * ia + s * s * ib
        reach = int(max(a, b)) + 1
        for hy in range(int(hcy) - reach, int(hcy) + reach + 2):
            dy = hy + 0.5 - hcy
            qb = 2.0 * dy * c * s * (ia - ib)
            qc = dy * dy * (s * s * ia + c * c * ib) - 1.0
            disc = qb * qb - 4.0 * qa * qc
            if disc < 0:
                continue
            root = math.sqrt(disc)
            xa = (-qb - root) / (2.0 * qa) + hcx - 0.5
            xb = (-qb + root) / (2.0 * qa) + hcx - 0.5
            self.span(hy, int(math.ceil(xa)), int(math.floor(xb)) + 1)

    def polygon(self, points):
        """Fills a polygon given in picture pixels (even-odd rule, sample centres)."""
        pts = [((x - self.x0) * SS, (y - self.y0) * SS) for x, y in points]
        ys = [p[1] for p in pts]
        for hy in range(max(int(min(ys)) - 1, 0), min(int(max(ys)) + 2, self.h)):
            yc = hy + 0.5
            xs = []
            for i in range(len(pts)):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                self.span(hy, int(math.ceil(xs[i] - 0.5)), int(math.floor(xs[i + 1] - 0.5)) + 1)

    def coverage(self):
        """Per-pixel coverage of the mask: {(x, y): 0..1} for the pixels it touches."""
        out = {}
        area = float(SS * SS)
        for py in range(self.y1 - self.y0):
            block = self.rows[py * SS:(py + 1) * SS]
            for px in range(self.x1 - self.x0):
                n = 0
                for row in block:
                    n += sum(row[px * SS:(px + 1) * SS])
                if n:
                    out[(self.x0 + px, self.y0 + py)] = n / area
        return out


class Pen:
    """A pen for stroking paths: an ellipse of half-axes (a, b) held at a fixed angle.
    A broad nib (a much larger than b) gives the thick and thin strokes of pen lettering;
    a round pen (a == b) gives lines of even weight."""

    def __init__(self, a, b, angle_deg):
        self.a, self.b, self.angle = a, b, math.radians(angle_deg)

    def with_angle(self, angle_deg):
        return Pen(self.a, self.b, angle_deg)


def bezier(p0, p1, p2, p3, t):
    u = 1.0 - t
    return (u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
            u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1])


def parse_path(text):
    """Reads a path in a small subset of SVG syntax: absolute M, L and C, numbers separated by
    spaces. Returns a list of polyline pieces, each a list of cubic segments (p0, p1, p2, p3)."""
    tokens = text.replace(",", " ").split()
    pieces, segments, pos, i = [], [], None, 0
    while i < len(tokens):
        cmd = tokens[i]
        i += 1
        if cmd == "M":
            if segments:
                pieces.append(segments)
            segments = []
            pos = (float(tokens[i]), float(tokens[i + 1]))
            i += 2
        elif cmd == "L":
            end = (float(tokens[i]), float(tokens[i + 1]))
            i += 2
            segments.append((pos, pos, end, end))
            pos = end
        elif cmd == "C":
            c1 = (float(tokens[i]), float(tokens[i + 1]))
            c2 = (float(tokens[i + 2]), float(tokens[i + 3]))
            end = (float(tokens[i + 4]), float(tokens[i + 5]))
            i += 6
            segments.append((pos, c1, c2, end))
            pos = end
        else:
            raise ValueError("unknown path command " + cmd)
    if segments:
        pieces.append(segments)
    return pieces


def stroke(mask, segments, pen, transform, taper=None):
    """Drags the pen along cubic segments (in their own units) mapped to pixels by transform.
    taper(t) scales the pen along the stroke, t running from 0 to 1."""
    points = []
    for seg in segments:
        p = [transform(q) for q in seg]
        length = sum(math.hypot(p[k + 1][0] - p[k][0], p[k + 1][1] - p[k][1]) for k in range(3))
        steps = max(int(length * SS * 1.5), 2)
        for k in range(steps + (1 if seg is segments[-1] else 0)):
            points.append(bezier(p[0], p[1], p[2], p[3], k / steps))
    n = len(points)
    for k, (x, y) in enumerate(points):
        f = taper(k / max(n - 1, 1)) if taper else 1.0
        if f > 0:
            mask.ellipse(x, y, pen.a * f, pen.b * f, pen.angle)


# ---------------------------------------------------------------------------------------------
# The pen-stroke alphabet. Units: baseline at y = 0, x-height 5, capitals 7, ascenders 7.6,
# descenders to -2.6; y points up. Each glyph: (advance, [strokes]); a stroke is a path string,
# optionally with its own pen angle (degrees) for the thin verticals of the capitals.

GLYPHS = {
    " ": (2.4, []),
    "a": (4.9, ["M 0.9 4.3 C 1.5 4.9 2.2 5.0 2.7 5.0 C 3.5 5.0 3.9 4.5 3.9 3.6 L 3.9 0.7 C 3.9 0.2 4.2 0.0 4.6 0.2",
                "M 3.9 2.9 C 2.6 2.9 0.5 2.6 0.5 1.2 C 0.5 0.4 1.1 0.0 1.8 0.0 C 2.7 0.0 3.4 0.5 3.9 1.2"]),
    "e": (4.8, ["M 0.5 2.6 L 4.3 2.6 C 4.3 4.0 3.5 5.0 2.4 5.0 C 1.1 5.0 0.3 3.8 0.3 2.5 "
                "C 0.3 1.1 1.2 0.0 2.5 0.0 C 3.3 0.0 3.9 0.3 4.4 0.9"]),
    "h": (4.6, ["M 0.1 7.3 L 0.7 7.6 L 0.7 0.0",
                "M 0.7 3.6 C 1.0 4.6 1.7 5.0 2.3 5.0 C 3.0 5.0 3.5 4.5 3.5 3.6 L 3.5 0.7 C 3.5 0.2 3.8 0.0 4.2 0.2"]),
    "l": (1.9, ["M 0.1 7.3 L 0.7 7.6 L 0.7 0.7 C 0.7 0.2 1.0 0.0 1.4 0.2"]),
    "m": (7.0, ["M 0.2 4.6 L 0.7 5.0 L 0.7 0.0",
                "M 0.7 3.6 C 1.0 4.6 1.6 5.0 2.2 5.0 C 2.9 5.0 3.3 4.5 3.3 3.6 L 3.3 0.0",
                "M 3.3 3.6 C 3.6 4.6 4.2 5.0 4.8 5.0 C 5.5 5.0 5.9 4.5 5.9 3.6 L 5.9 0.7 C 5.9 0.2 6.2 0.0 6.6 0.2"]),
    "n": (4.6, ["M 0.2 4.6 L 0.7 5.0 L 0.7 0.0",
                "M 0.7 3.6 C 1.0 4.6 1.7 5.0 2.3 5.0 C 3.0 5.0 3.5 4.5 3.5 3.6 L 3.5 0.7 C 3.5 0.2 3.8 0.0 4.2 0.2"]),
    "o": (5.2, ["M 2.6 5.0 C 1.1 5.0 0.3 3.8 0.3 2.5 C 0.3 1.1 1.2 0.0 2.6 0.0 "
                "C 4.0 0.0 4.9 1.1 4.9 2.5 C 4.9 3.9 4.0 5.0 2.6 5.0"]),
    "r": (3.5, ["M 0.2 4.6 L 0.7 5.0 L 0.7 0.0",
                "M 0.7 3.6 C 1.0 4.6 1.7 5.0 2.4 5.0 C 2.8 5.0 3.1 4.9 3.3 4.6"]),
    "s": (4.3, ["M 3.7 4.6 C 3.3 4.9 2.8 5.0 2.2 5.0 C 1.2 5.0 0.6 4.5 0.6 3.8 C 0.6 2.9 1.5 2.7 2.3 2.5 "
                "C 3.2 2.3 3.9 2.0 3.9 1.2 C 3.9 0.4 3.1 0.0 2.1 0.0 C 1.4 0.0 0.8 0.2 0.3 0.5"]),
    "t": (3.1, ["M 1.1 6.3 L 1.1 0.7 C 1.1 0.2 1.5 0.0 1.9 0.0 C 2.3 0.0 2.6 0.2 2.8 0.4",
                "M 0.1 5.0 L 2.7 5.0"]),
    "u": (4.6, ["M 0.2 4.6 L 0.7 5.0 L 0.7 1.4 C 0.7 0.5 1.2 0.0 1.9 0.0 C 2.6 0.0 3.2 0.5 3.5 1.4",
                "M 3.5 5.0 L 3.5 0.7 C 3.5 0.2 3.8 0.0 4.2 0.2"]),
    "w": (5.6, ["M 0.0 5.0 L 1.4 0.0 L 2.7 4.0 L 4.0 0.0 L 5.4 5.0"]),
    "y": (4.6, ["M 0.1 5.0 L 2.3 0.3",
                "M 4.4 5.0 L 2.0 -1.4 C 1.6 -2.3 1.1 -2.6 0.3 -2.5"]),
    "G": (6.1, ["M 5.0 6.1 C 4.5 6.8 3.7 7.1 3.0 7.1 C 1.3 7.1 0.3 5.5 0.3 3.5 C 0.3 1.4 1.4 0.0 3.1 0.0 "
                "C 3.9 0.0 4.6 0.3 5.1 0.8 L 5.1 2.9",
                "M 3.8 2.9 L 5.8 2.9"]),
    "N": (6.3, [("M 0.7 0.0 L 0.7 7.0", 75), "M 0.7 7.0 L 5.3 0.0", ("M 5.3 0.0 L 5.3 7.0", 75),
                "M 0.0 0.0 L 1.4 0.0", "M 4.6 7.0 L 6.0 7.0", "M 0.0 7.0 L 0.9 7.0"]),
    "S": (5.0, ["M 4.4 6.4 C 3.9 6.9 3.2 7.1 2.5 7.1 C 1.3 7.1 0.6 6.4 0.6 5.4 C 0.6 4.2 1.8 3.9 2.7 3.6 "
                "C 3.8 3.2 4.6 2.7 4.6 1.6 C 4.6 0.6 3.7 0.0 2.4 0.0 C 1.6 0.0 0.8 0.2 0.2 0.7"]),
}


def text_width(text, scale, spacing):
    return sum(GLYPHS[ch][0] + spacing for ch in text) * scale - spacing * scale


def letter(mask, text, left, baseline, scale, pen, spacing=0.35, slant=0.0):
    """Letters text with its left edge at x = left and its baseline at y = baseline (pixels)."""
    x = 0.0
    for ch in text:
        advance, strokes = GLYPHS[ch]
        for item in strokes:
            path, angle = (item, None) if isinstance(item, str) else item
            use = pen.with_angle(angle) if angle is not None else pen
            ox = x

            def transform(q, ox=ox):
                return (left + (ox + q[0] + q[1] * slant) * scale, baseline - q[1] * scale)

            for piece in parse_path(path):
                stroke(mask, piece, use, transform)
        x += advance + spacing


def letter_mask(text, centre_x, baseline, scale, pen, spacing=0.35, slant=0.0):
    width = text_width(text, scale, spacing)
    left = centre_x - width / 2.0
    pad = pen.a * 2 + 4
    mask = StrokeMask(left - pad, baseline - 7.8 * scale - pad,
                      left + width + 2.6 * scale * abs(slant) + 7.8 * scale * abs(slant) + pad,
                      baseline + 2.8 * scale + pad)
    letter(mask, text, left, baseline, scale, pen, spacing, slant)
    return mask, left, left + width


# ---------------------------------------------------------------------------------------------
# Picture.

def inside(rect, x, y, margin=0):
    return rect[0] - margin <= x < rect[2] + margin and rect[1] - margin <= y < rect[3] + margin


KEEP_CLEAR = [(NAME_BOX, CLEAR_MARGIN), (SEARCH_BUTTON, CLEAR_MARGIN), (CLEAR_BUTTON, CLEAR_MARGIN),
              (HELP_BUTTON, CLEAR_MARGIN), (QUIT_BUTTON, CLEAR_MARGIN), (ANSWER_RUN_ON, ANSWER_MARGIN)]


def kept_clear(x, y, extra=0):
    return any(inside(rect, x, y, margin + extra) for rect, margin in KEEP_CLEAR)


def value_noise(rng, cell, width, height):
    """Smooth noise in -1..1: random values on a grid of the given cell size, blended bicubically."""
    gw, gh = width // cell + 3, height // cell + 3
    grid = [[rng.next() * 2.0 - 1.0 for _ in range(gw)] for _ in range(gh)]
    out = []
    for y in range(height):
        fy = y / cell
        iy = int(fy)
        ty = fy - iy
        sy = ty * ty * (3 - 2 * ty)
        r0, r1 = grid[iy], grid[iy + 1]
        row = []
        for x in range(width):
            fx = x / cell
            ix = int(fx)
            tx = fx - ix
            sx = tx * tx * (3 - 2 * tx)
            top = r0[ix] + (r0[ix + 1] - r0[ix]) * sx
            bottom = r1[ix] + (r1[ix + 1] - r1[ix]) * sx
            row.append(top + (bottom - top) * sy)
        out.append(row)
    return out


def soft_rect_weight(rect, x, y, feather):
    """1 inside rect, falling smoothly to 0 at feather pixels outside it."""
    dx = max(rect[0] - x, 0, x - (rect[2] - 1))
    dy = max(rect[1] - y, 0, y - (rect[3] - 1))
    d = math.hypot(dx, dy)
    if d >= feather:
        return 0.0
    t = 1.0 - d / feather
    return t * t * (3 - 2 * t)


def paper(rng):
    """The paper ground: cream with a gentle light centre, faint grain and a few fibres,
    and a lighter, smoother panel where the answer is drawn."""
    coarse = value_noise(rng, 48, WIDTH, HEIGHT)
    fine = value_noise(rng, 7, WIDTH, HEIGHT)
    panel = (CARD[0] + 1, CARD[1] + 1, CARD[2] - 1, CARD[3] - 1)
    pixels = []
    cx, cy = WIDTH / 2.0, HEIGHT * 0.46
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            # Light in the middle, a little deeper towards the edges.
            d = math.hypot((x - cx) / (WIDTH * 0.62), (y - cy) / (HEIGHT * 0.62))
            shade = -10.0 * d * d
            grain = coarse[y][x] * 2.2 + fine[y][x] * 1.6 + (rng.next() - 0.5) * 1.6
            w = soft_rect_weight(panel, x, y, 1.5)
            base = [PAPER[i] + (PAPER_LIGHT[i] - PAPER[i]) * w for i in range(3)]
            amount = shade * (1.0 - w) + grain * (1.0 - 0.85 * w)
            # Deeper tones lean a little towards brown, as old paper does.
            row.append((base[0] + amount, base[1] + amount * 1.05, base[2] + amount * 1.25))
        pixels.append(row)
    # A few long, faint fibres, kept away from the places of the controls and the answer.
    for _ in range(70):
        x, y = rng.next() * WIDTH, rng.next() * HEIGHT
        heading = rng.next() * math.pi * 2
        length = 10 + rng.next() * 30
        tone = -5.0 if rng.next() < 0.6 else 3.5
        for k in range(int(length)):
            heading += (rng.next() - 0.5) * 0.25
            x += math.cos(heading)
            y += math.sin(heading)
            ix, iy = int(x), int(y)
            if 0 <= ix < WIDTH and 0 <= iy < HEIGHT and not kept_clear(ix, iy, 8):
                r, g, b = pixels[iy][ix]
                pixels[iy][ix] = (r + tone, g + tone, b + tone * 1.2)
    return pixels


def composite(pixels, cover, colour, opacity=1.0):
    for (x, y), a in cover.items():
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            if kept_clear(x, y):
                raise AssertionError("artwork drawn inside a place kept clear at (%d, %d)" % (x, y))
            a *= opacity
            r, g, b = pixels[y][x]
            pixels[y][x] = (r + (colour[0] - r) * a, g + (colour[1] - g) * a, b + (colour[2] - b) * a)


def hline(mask, x0, x1, y, thickness):
    mask.polygon([(x0, y), (x1, y), (x1, y + thickness), (x0, y + thickness)])


def vline(mask, x, y0, y1, thickness):
    mask.polygon([(x, y0), (x + thickness, y0), (x + thickness, y1), (x, y1)])


def diamond(mask, cx, cy, rx, ry):
    mask.polygon([(cx, cy - ry), (cx + rx, cy), (cx, cy + ry), (cx - rx, cy)])


def frame(pixels):
    """Double rule around the picture with an ornament in each corner. The bottom rules part
    around the Help and Quit buttons and end there in small diamonds."""
    rules = StrokeMask(0, 0, WIDTH, HEIGHT)
    outer, inner = 7, 13           # insets of the outer (2 px) and inner (1 px) rules
    gap = (HELP_BUTTON[0] - 18, QUIT_BUTTON[2] + 18)
    right, bottom = WIDTH - outer, HEIGHT - outer
    for a, b in ((outer, gap[0]), (gap[1], right)):
        hline(rules, a, b, bottom - 2, 2)
    for a, b in ((inner, gap[0] - 8), (gap[1] + 8, WIDTH - inner)):
        hline(rules, a, b, HEIGHT - inner - 1, 1)
    hline(rules, outer, right, outer, 2)
    hline(rules, inner, WIDTH - inner, inner, 1)
    vline(rules, outer, outer, bottom, 2)
    vline(rules, right - 2, outer, bottom, 2)
    vline(rules, inner, inner, HEIGHT - inner, 1)
    vline(rules, WIDTH - inner - 1, inner, HEIGHT - inner, 1)
    composite(pixels, rules.coverage(), RULE_INK)

    ends = StrokeMask(0, HEIGHT - 24, WIDTH, HEIGHT)
    for x in (gap[0] + 3, gap[1] - 3):
        diamond(ends, x, bottom - 1, 3.2, 3.2)
    composite(pixels, ends.coverage(), ACCENT_INK)

    # Corner ornaments: a quarter-round arc with a dot at each end, a diamond in the corner and
    # a leaf pointing into the picture.
    orn = StrokeMask(0, 0, WIDTH, HEIGHT)
    pen = Pen(0.85, 0.85, 0)
    for sx, sy, ox, oy in ((1, 1, inner, inner), (-1, 1, WIDTH - inner - 1, inner),
                           (1, -1, inner, HEIGHT - inner - 1), (-1, -1, WIDTH - inner - 1, HEIGHT - inner - 1)):
        def tr(q, sx=sx, sy=sy, ox=ox, oy=oy):
            return (ox + sx * q[0], oy + sy * q[1])
        for path in ("M 5 25 C 5 14 14 5 25 5",
                     "M 11 11 C 15 11.5 19 14 21.5 21.5 C 14 19 11.5 15 11 11"):
            for piece in parse_path(path):
                stroke(orn, piece, pen, tr)
        diamond(orn, ox + sx * 6, oy + sy * 6, 2.6, 2.6)
        for qx, qy in ((28, 5), (5, 28)):
            orn.ellipse(ox + sx * qx + 0.5, oy + sy * qy + 0.5, 1.5, 1.5, 0)
    composite(pixels, orn.coverage(), ACCENT_INK)


def divider(pixels, cx, y, half, ink=RULE_INK, accent=ACCENT_INK):
    """A rule that thins towards both ends, with a diamond and two dots at its middle."""
    mask = StrokeMask(cx - half - 2, y - 6, cx + half + 2, y + 7)
    pen = Pen(0.85, 0.85, 0)
    for a, b in ((cx - half, cx - 12), (cx + 12, cx + half)):
        seg = [((a, y), (a, y), (b, y), (b, y))]
        if a < cx:
            stroke(mask, seg, pen, lambda q: q, taper=lambda t: 0.25 + 0.75 * t)
        else:
            stroke(mask, seg, pen, lambda q: q, taper=lambda t: 1.0 - 0.75 * t)
    composite(pixels, mask.coverage(), ink)
    dots = StrokeMask(cx - 20, y - 8, cx + 20, y + 9)
    diamond(dots, cx, y + 0.5, 5.0, 4.2)
    dots.ellipse(cx - 8.5, y + 0.5, 1.5, 1.5, 0)
    dots.ellipse(cx + 8.5, y + 0.5, 1.5, 1.5, 0)
    composite(pixels, dots.coverage(), accent)


def card(pixels):
    """A hairline border round the light card that holds the answer, broken at the top by a
    small ornament."""
    left, top, right, bottom = CARD
    cx = WIDTH / 2.0
    mask = StrokeMask(left - 1, top - 1, right + 1, bottom + 1)
    hline(mask, left, cx - 26, top, 1)
    hline(mask, cx + 26, right, top, 1)
    hline(mask, left, right, bottom - 1, 1)
    vline(mask, left, top, bottom, 1)
    vline(mask, right - 1, top, bottom, 1)
    composite(pixels, mask.coverage(), RULE_INK, 0.7)
    dots = StrokeMask(cx - 24, top - 8, cx + 24, top + 9)
    diamond(dots, cx, top + 0.5, 5.0, 4.2)
    dots.ellipse(cx - 9, top + 0.5, 1.5, 1.5, 0)
    dots.ellipse(cx + 9, top + 0.5, 1.5, 1.5, 0)
    dots.ellipse(cx - 16, top + 0.5, 1.0, 1.0, 0)
    dots.ellipse(cx + 16, top + 0.5, 1.0, 1.0, 0)
    composite(pixels, dots.coverage(), ACCENT_INK)


def backdrop():
    rng = Rng(20240615)
    pixels = paper(rng)
    frame(pixels)

    centre = WIDTH / 2.0
    # Title.
    title_pen = Pen(2.9, 0.45, 32)
    mask, left, right = letter_mask("Names Glossary", centre, 92, 6.2, title_pen, spacing=0.55)
    composite(pixels, mask.coverage(), TITLE_INK)
    # Subtitle, a lighter slanted hand.
    sub_pen = Pen(1.25, 0.38, 32)
    mask, _, _ = letter_mask("what our surnames mean", centre, 131, 2.7, sub_pen, spacing=0.5, slant=0.12)
    composite(pixels, mask.coverage(), RULE_INK)
    divider(pixels, centre, 160, 150)

    # The label in front of the name box.
    label_pen = Pen(1.05, 0.42, 32)
    width = text_width("Surname", 2.15, 0.45)
    mask = StrokeMask(NAME_BOX[0] - 20 - width - 8, NAME_BOX[1] - 8, NAME_BOX[0] - CLEAR_MARGIN - 2, NAME_BOX[3] + 8)
    letter(mask, "Surname", NAME_BOX[0] - 18 - width, NAME_BOX[1] + 18, 2.15, label_pen, spacing=0.45)
    composite(pixels, mask.coverage(), LABEL_INK)

    card(pixels)
    return pixels


# ---------------------------------------------------------------------------------------------
# Colour table and file writers.

def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(v + 0.5)


def build_palette():
    """256 colours: a fine ramp of paper tones, and ramps from paper to each ink."""
    entries = []
    dark = (PAPER[0] - 26, PAPER[1] - 28, PAPER[2] - 34)
    light = (255, 253, 246)
    for i in range(112):
        t = i / 111.0
        entries.append(tuple(clamp(dark[k] + (light[k] - dark[k]) * t) for k in range(3)))
    for ink, count in ((TITLE_INK, 48), (RULE_INK, 40), (ACCENT_INK, 36), (LABEL_INK, 16)):
        for i in range(1, count + 1):
            t = i / float(count)
            entries.append(tuple(clamp(PAPER[k] + (ink[k] - PAPER[k]) * t) for k in range(3)))
    for ink in ((0, 0, 0), (255, 255, 255), (15, 25, 8), (128, 128, 128)):
        entries.append(ink)
    while len(entries) < 256:
        entries.append((0, 0, 0))
    return entries[:256]


def quantise(pixels, palette):
    """Maps each pixel to its nearest colour of the table (cached on 6-bit channels)."""
    cache = {}
    out = []
    for row in pixels:
        line = bytearray(len(row))
        for x, (r, g, b) in enumerate(row):
            r, g, b = clamp(r), clamp(g), clamp(b)
            key = (r >> 1, g >> 1, b >> 1)
            index = cache.get(key)
            if index is None:
                best, index = None, 0
                for i, (pr, pg, pb) in enumerate(palette):
                    d = (pr - r) * (pr - r) * 3 + (pg - g) * (pg - g) * 4 + (pb - b) * (pb - b) * 2
                    if best is None or d < best:
                        best, index = d, i
                cache[key] = index
            line[x] = index
        out.append(line)
    return out


def bmp_bytes(indices, palette):
    """An uncompressed 8-bit BMP: file header, 40-byte info header, 256 RGBQUADs, bottom-up rows."""
    height, width = len(indices), len(indices[0])
    stride = (width + 3) & ~3
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    image = b"".join(bytes(row) + b"\0" * (stride - width) for row in reversed(indices))
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(image), 2835, 2835, 256, 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    return head + info + table + image


def png_bytes(rgb_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    height, width = len(rgb_rows), len(rgb_rows[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rgb_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ---------------------------------------------------------------------------------------------
# Icon: an open book in a green binding with a red ribbon, and an "N" on its right-hand page.

ICON_PALETTE = [
    (0, 0, 0),          # 0 transparent (with the AND mask) and black
    (24, 48, 30),       # 1 binding, dark
    (46, 92, 58),       # 2 binding
    (84, 134, 92),      # 3 binding, light edge
    (255, 252, 240),    # 4 page
    (236, 226, 200),    # 5 page shade
    (200, 186, 152),    # 6 page edge / gutter
    (150, 122, 80),     # 7 sepia lines
    (176, 40, 36),      # 8 ribbon
    (120, 24, 24),      # 9 ribbon shade
    (30, 40, 24),       # 10 letter ink
    (212, 170, 70),     # 11 gold
    (255, 255, 255),    # 12 white
    (128, 128, 128),    # 13 grey
    (96, 72, 44),       # 14 dark sepia
    (64, 64, 64),       # 15 dark grey
]


def icon_pixels():
    """Returns 32 rows of 32 palette indices, or None for a transparent pixel. Drawn pixel by
    pixel: at this size crisp single-pixel lines read better than smoothed ones."""
    size = 32
    grid = [[None] * size for _ in range(size)]

    def put(x, y, index):
        if 0 <= x < size and 0 <= y < size:
            grid[y][x] = index

    def top(x):
        """Top edge of the pages: a gentle wave, low at the gutter and at the outer edges."""
        d = 15 - x if x <= 15 else x - 16
        return 6 - int(round(2.0 * math.sin(math.pi * d / 14.0)))

    height = 19
    # Binding: shows one pixel beyond the pages at the sides and two rows below them.
    for x in range(1, 31):
        edge = 2 if x in (1, 30) else 0
        for y in range(top(min(max(x, 3), 28)) + 2 + edge, top(min(max(x, 3), 28)) + height + 4):
            put(x, y, 2)
    for x in range(1, 31):
        t = top(min(max(x, 3), 28))
        put(x, t + height + 4, 1)                      # bottom outline
        if x in (1, 30):
            for y in range(t + 4, t + height + 4):
                put(x, y, 1)                           # side outline
        elif 2 <= x <= 29:
            put(x, t + height + 3, 3)                  # a light edge along the binding
    # Page block: the edges of the leaves beneath the open pages.
    for x in range(2, 30):
        t = top(min(max(x, 3), 28))
        for y in range(t + 2 if x in (2, 29) else t + height, t + height + 2):
            put(x, y, 6)
    # The two open pages.
    for x in range(3, 29):
        t = top(x)
        d = 15 - x if x <= 15 else x - 16
        for y in range(t, t + height):
            put(x, y, 5 if d <= 1 else 4)
        put(x, t, 7)                                   # top edge of the leaf
    for y in range(top(3), top(3) + height):
        put(3, y, 7)
        put(28, y, 7)
    for y in range(top(15) + 1, top(15) + height + 1):
        put(15, y, 7)                                  # gutter
        put(16, y, 6)
    # Lines of writing on the left page.
    for row, last in enumerate((12, 13, 12, 13, 10)):
        for x in range(5, last + 1):
            put(x, 9 + row * 3, 7)
    # The letter N on the right page.
    letter_n = ("XX...XX",
                "XXX..XX",
                "XXX..XX",
                "XX.X.XX",
                "XX.X.XX",
                "XX.X.XX",
                "XX..XXX",
                "XX..XXX",
                "XX...XX")
    for dy, line in enumerate(letter_n):
        for dx, ch in enumerate(line):
            if ch == "X":
                put(19 + dx, 8 + dy, 10)
    # Ribbon: from the gutter down over the binding, with a notched end.
    for y in range(top(16) + height - 3, 31):
        put(17, y, 8)
        put(18, y, 8)
        put(19, y, 9)
    put(17, 31, 8)
    put(19, 31, 9)
    return grid


def ico_bytes(grid):
    """ICO with one 32 x 32, 4-bit image: header, directory entry, BITMAPINFOHEADER with the
    doubled height, 16-colour table, XOR image and AND mask (both bottom-up)."""
    size = 32
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in ICON_PALETTE)
    xor = bytearray()
    mask = bytearray()
    for row in reversed(grid):
        for x in range(0, size, 2):
            hi = row[x] if row[x] is not None else 0
            lo = row[x + 1] if row[x + 1] is not None else 0
            xor.append((hi << 4) | lo)
        bits = 0
        for x in range(size):
            bits = (bits << 1) | (1 if row[x] is None else 0)
        mask += struct.pack(">I", bits)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = info + table + bytes(xor) + bytes(mask)
    head = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    return head + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Draws the backdrop picture and the icon.")
    parser.add_argument("--out", default=os.path.join(here, "..", "shell", "resources"))
    parser.add_argument("--preview", default=None)
    args = parser.parse_args()

    palette = build_palette()
    pixels = backdrop()
    indices = quantise(pixels, palette)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "backdrop.bmp"), "wb") as f:
        f.write(bmp_bytes(indices, palette))

    grid = icon_pixels()
    with open(os.path.join(args.out, "glossary.ico"), "wb") as f:
        f.write(ico_bytes(grid))

    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
        rows = [[palette[i] for i in row] for row in indices]
        with open(os.path.join(args.preview, "backdrop.png"), "wb") as f:
            f.write(png_bytes(rows))
        big = []
        for row in grid:
            line = []
            for i in row:
                line += [ICON_PALETTE[i] if i is not None else (200, 200, 210)] * 8
            big += [line] * 8
        with open(os.path.join(args.preview, "glossary.png"), "wb") as f:
            f.write(png_bytes(big))


if __name__ == "__main__":
    main()
