#!/usr/bin/python3
"""Render the artwork bundled with Orvane Studio Launcher.

Usage: /usr/bin/python3 tools/gen_artwork.py [repository_root]

Draws every picture from code with pycairo (python3-cairo) and the Python
standard library only, so the output is fully reproducible: the same script
always writes the same bytes. All PNG files are 8-bit RGBA, non-interlaced.

Written files (relative to the repository root):
  assets/branding/app_icon.png        1024x1024  studio emblem on a rounded square
  assets/branding/app_icon.ico        16..256 px, seven PNG-compressed images
  assets/branding/logo.png            901x264    wordmark, transparent background
  assets/branding/os_windows.png      1024x1024  platform badges (original designs)
  assets/branding/os_macos.png        1024x1024
  assets/branding/os_linux.png        1024x1024
  assets/branding/eu_ai_label.png     512x512    "AI-assisted" disclosure badge
  assets/games/quillmarch/icon.png    1024x1024  Quillmarch game icon
  assets/games/quillmarch/background.png 1344x768 Quillmarch key art
  packaging/icons/hicolor/NxN/apps/orvane-studio-launcher.png
                                      the desktop's icon theme entries, N in
                                      16, 22, 24, 32, 48, 64, 128, 256, 512
"""

import io
import math
import os
import random
import struct
import sys
import zlib

import cairo

FONT = "DejaVu Sans"

ACCENT = (64, 200, 220)
ICON_DARK = (18, 18, 22)
ICO_SIZES = (16, 24, 32, 48, 64, 128, 256)
# Sizes of the hicolor theme entries that the packages install.
THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)


# --------------------------------------------------------------------------
# Small helpers
# --------------------------------------------------------------------------

def col(c, a=1.0):
    """(r, g, b) in 0..255 -> cairo rgba tuple."""
    return (c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, a)


def mix(c1, c2, t):
    return tuple(c1[i] + (c2[i] - c1[i]) * t for i in range(3))


def new_canvas(w, h):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    return surface, cairo.Context(surface)


def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2.0, h / 2.0)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def ellipse(ctx, cx, cy, rx, ry, angle=0.0):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(angle)
    ctx.scale(rx, ry)
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.close_path()
    ctx.restore()


def vgradient(y0, y1, stops):
    g = cairo.LinearGradient(0, y0, 0, y1)
    for off, c, a in stops:
        g.add_color_stop_rgba(off, *col(c, a))
    return g


def _png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _encode_opaque_rgba(surface):
    """PNG (RGBA, 8 bit) of a fully opaque ARGB32 surface; no unpremultiply needed."""
    w, h = surface.get_width(), surface.get_height()
    stride = surface.get_stride()
    data = bytes(surface.get_data())
    raw = bytearray()
    prev = None
    for y in range(h):
        src = data[y * stride:y * stride + w * 4]
        row = bytearray(w * 4)
        # cairo stores native-endian 0xAARRGGBB, i.e. B, G, R, A bytes on little endian
        row[0::4] = src[2::4]
        row[1::4] = src[1::4]
        row[2::4] = src[0::4]
        row[3::4] = src[3::4]
        if prev is None:
            raw.append(0)
            raw += row
        else:
            raw.append(2)  # "Up" filter: vertical gradients compress much better
            raw += bytes((a - b) & 0xFF for a, b in zip(row, prev))
        prev = row
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", ihdr)
            + _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _png_chunk(b"IEND", b""))


def png_bytes(surface):
    """Encodes a surface as an 8-bit RGBA PNG.

    cairo silently switches to plain RGB when every pixel is opaque; the launcher
    expects RGBA everywhere, so opaque pictures are re-encoded here.
    """
    assert sys.byteorder == "little"
    buf = io.BytesIO()
    surface.write_to_png(buf)
    data = buf.getvalue()
    if data[25] == 6:
        return data
    return _encode_opaque_rgba(surface)


def write_file(root, rel, data):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print("wrote %-42s %8d bytes" % (rel, len(data)))


def set_font(ctx, size, bold=False):
    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)


def fit_font_size(ctx, text, bold, max_width, max_size):
    set_font(ctx, 100.0, bold)
    adv = ctx.text_extents(text).x_advance
    return min(max_size, 100.0 * max_width / adv)


def centered_text(ctx, text, cx, baseline, size, bold=True):
    set_font(ctx, size, bold)
    ext = ctx.text_extents(text)
    ctx.move_to(cx - ext.x_bearing - ext.width / 2.0, baseline)
    ctx.show_text(text)


def four_point_star(ctx, cx, cy, r, waist=0.22):
    """A sparkle: four long points joined by concave curves."""
    ctx.new_sub_path()
    ctx.move_to(cx, cy - r)
    pts = [(cx + r, cy), (cx, cy + r), (cx - r, cy), (cx, cy - r)]
    prev = (cx, cy - r)
    for p in pts:
        # control point pulled towards the centre gives the pinched look
        mx = (prev[0] + p[0]) / 2.0
        my = (prev[1] + p[1]) / 2.0
        kx = cx + (mx - cx) * waist
        ky = cy + (my - cy) * waist
        ctx.curve_to(kx, ky, kx, ky, p[0], p[1])
        prev = p
    ctx.close_path()


# --------------------------------------------------------------------------
# Studio emblem: a ring ("O") crossed by a tilted orbit with a small satellite
# --------------------------------------------------------------------------

def draw_emblem(ctx, cx, cy, R, min_px=0.0, color=ACCENT, simple=False):
    """Draws the Orvane emblem centred on (cx, cy); R is the orbit's half length.

    min_px keeps strokes readable when the emblem is rendered very small;
    simple drops the gaps and the satellite, which only blur at favicon sizes.
    """
    tilt = math.radians(-28)
    orbit_rx, orbit_ry = R, R * 0.34
    ring_r = R * 0.60
    w_orbit = max(R * 0.075, min_px * 0.9)
    w_ring = max(R * 0.21, min_px * 1.5)
    gap = 0.0 if simple else max(R * 0.045, min_px * 0.45)
    if simple:
        w_ring = R * 0.26
    light = mix(color, (255, 255, 255), 0.45)

    ring_paint = cairo.LinearGradient(cx - R * 0.6, cy - R * 0.6, cx + R * 0.6, cy + R * 0.6)
    ring_paint.add_color_stop_rgba(0, *col(light))
    ring_paint.add_color_stop_rgba(1, *col(color))

    ctx.push_group()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)

    # back half of the orbit (the whole ellipse, partly hidden later)
    ellipse(ctx, cx, cy, orbit_rx, orbit_ry, tilt)
    ctx.set_source_rgba(*col(color, 0.85))
    ctx.set_line_width(w_orbit)
    ctx.stroke()

    # ring, cut out from the orbit behind it
    ctx.new_sub_path()
    ctx.arc(cx, cy, ring_r, 0, 2 * math.pi)
    ctx.set_operator(cairo.OPERATOR_CLEAR)
    ctx.set_line_width(w_ring + 2 * gap)
    ctx.stroke_preserve()
    ctx.set_operator(cairo.OPERATOR_OVER)
    ctx.set_source(ring_paint)
    ctx.set_line_width(w_ring)
    ctx.stroke()

    # front half of the orbit, passing over the ring
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(tilt)
    ctx.rectangle(-2 * R, 0, 4 * R, 2 * R)
    ctx.restore()
    ctx.save()
    ctx.clip()
    ellipse(ctx, cx, cy, orbit_rx, orbit_ry, tilt)
    ctx.set_operator(cairo.OPERATOR_CLEAR)
    ctx.set_line_width(w_orbit + 2 * gap)
    ctx.stroke_preserve()
    ctx.set_operator(cairo.OPERATOR_OVER)
    ctx.set_source_rgba(*col(light))
    ctx.set_line_width(w_orbit)
    ctx.stroke()
    ctx.restore()

    if simple:
        ctx.pop_group_to_source()
        ctx.paint()
        return

    # satellite riding the front of the orbit
    a = math.radians(62)
    lx, ly = orbit_rx * math.cos(a), orbit_ry * math.sin(a)
    sx = cx + lx * math.cos(tilt) - ly * math.sin(tilt)
    sy = cy + lx * math.sin(tilt) + ly * math.cos(tilt)
    dot = max(R * 0.11, min_px * 1.2)
    ctx.new_sub_path()
    ctx.arc(sx, sy, dot + gap, 0, 2 * math.pi)
    ctx.set_operator(cairo.OPERATOR_CLEAR)
    ctx.fill()
    ctx.set_operator(cairo.OPERATOR_OVER)
    ctx.new_sub_path()
    ctx.arc(sx, sy, dot, 0, 2 * math.pi)
    ctx.set_source_rgba(*col((235, 252, 255)))
    ctx.fill()

    ctx.pop_group_to_source()
    ctx.paint()


def render_app_icon(size):
    surface, ctx = new_canvas(size, size)
    s = float(size)
    small = size <= 32
    margin = s * (0.02 if small else 0.055)
    radius = s * 0.22
    box = s - 2 * margin

    rounded_rect(ctx, margin, margin, box, box, radius)
    ctx.set_source(vgradient(margin, margin + box, [
        (0.0, (30, 31, 38), 1.0),
        (0.55, ICON_DARK, 1.0),
        (1.0, (12, 12, 15), 1.0),
    ]))
    ctx.fill_preserve()

    # soft accent glow behind the emblem
    glow = cairo.RadialGradient(s / 2, s / 2, 0, s / 2, s / 2, box * 0.5)
    glow.add_color_stop_rgba(0.0, *col(ACCENT, 0.20))
    glow.add_color_stop_rgba(1.0, *col(ACCENT, 0.0))
    ctx.set_source(glow)
    ctx.fill_preserve()

    if size >= 48:
        ctx.set_line_width(max(1.0, s * 0.006))
        ctx.set_source_rgba(*col(ACCENT, 0.28))
        ctx.stroke()
    else:
        ctx.new_path()

    emblem_r = s * (0.43 if small else 0.37)
    draw_emblem(ctx, s / 2, s / 2, emblem_r, min_px=(1.1 if size < 64 else 0.0),
                simple=size <= 24)
    return surface


def build_ico(images):
    """images: list of (size, png_bytes) -> bytes of a .ico container."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    payload = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        payload += data
    return header + entries + payload


# --------------------------------------------------------------------------
# Wordmark
# --------------------------------------------------------------------------

def render_logo():
    W, H = 901, 264
    surface, ctx = new_canvas(W, H)
    cy = H / 2.0
    draw_emblem(ctx, 128, cy, 112)

    text_x = 262
    max_w = W - text_x - 18
    word1, word2 = "Orvane", " Studio"
    # fit both words on one line
    set_font(ctx, 100, True)
    w1 = ctx.text_extents(word1).x_advance
    set_font(ctx, 100, False)
    w2 = ctx.text_extents(word2).x_advance
    size = min(118.0, 100.0 * max_w / (w1 + w2))

    set_font(ctx, size, True)
    cap = ctx.text_extents("O").height
    baseline = cy + cap / 2.0
    ctx.move_to(text_x, baseline)
    ctx.set_source_rgba(*col((238, 241, 245)))
    ctx.show_text(word1)
    x_after = text_x + ctx.text_extents(word1).x_advance
    set_font(ctx, size, False)
    ctx.move_to(x_after, baseline)
    ctx.set_source_rgba(*col(mix(ACCENT, (255, 255, 255), 0.25)))
    ctx.show_text(word2)
    return surface


# --------------------------------------------------------------------------
# Platform badges (original pictograms, not vendor marks)
# --------------------------------------------------------------------------

def badge_base(ctx, size, top, bottom):
    m = size * 0.045
    box = size - 2 * m
    r = size * 0.2
    rounded_rect(ctx, m, m, box, box, r)
    ctx.set_source(vgradient(m, m + box, [(0.0, top, 1.0), (1.0, bottom, 1.0)]))
    ctx.fill_preserve()
    ctx.set_source(vgradient(m, m + box * 0.55, [
        (0.0, (255, 255, 255), 0.16), (1.0, (255, 255, 255), 0.0)]))
    ctx.fill_preserve()
    ctx.set_line_width(size * 0.008)
    ctx.set_source_rgba(1, 1, 1, 0.22)
    ctx.stroke()


def badge_label(ctx, size, text):
    fs = fit_font_size(ctx, text, True, size * 0.70, size * 0.15)
    ctx.set_source_rgba(0, 0, 0, 0.22)
    centered_text(ctx, text, size / 2 + size * 0.004, size * 0.858, fs)
    ctx.set_source_rgba(1, 1, 1, 1)
    centered_text(ctx, text, size / 2, size * 0.852, fs)


def soft_shadow(ctx, draw_path, dx, dy, alpha=0.18, steps=5, spread=6.0):
    for i in range(steps, 0, -1):
        ctx.save()
        ctx.translate(dx, dy)
        draw_path(i * spread)
        ctx.set_source_rgba(0, 0, 0, alpha / steps)
        ctx.fill()
        ctx.restore()


def render_os_windows():
    S = 1024
    surface, ctx = new_canvas(S, S)
    blue_top, blue_bottom = (52, 142, 240), (22, 76, 178)
    badge_base(ctx, S, blue_top, blue_bottom)

    def window(x, y, w, h, fill_alpha):
        r = 34
        soft_shadow(ctx, lambda g: rounded_rect(ctx, x - g, y - g, w + 2 * g, h + 2 * g, r + g),
                    0, 16)
        rounded_rect(ctx, x, y, w, h, r)
        ctx.set_source_rgba(1, 1, 1, fill_alpha)
        ctx.fill()
        # title bar
        ctx.save()
        rounded_rect(ctx, x, y, w, h, r)
        ctx.clip()
        ctx.rectangle(x, y, w, 78)
        ctx.set_source_rgba(*col((226, 238, 255)))
        ctx.fill()
        ctx.restore()
        # caption buttons: minimise, maximise, close
        bx = x + w - 46
        by = y + 39
        ctx.set_line_width(9)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_source_rgba(*col(blue_bottom))
        ctx.move_to(bx - 14, by - 14)
        ctx.line_to(bx + 14, by + 14)
        ctx.move_to(bx + 14, by - 14)
        ctx.line_to(bx - 14, by + 14)
        ctx.stroke()
        ctx.rectangle(bx - 76, by - 13, 26, 26)
        ctx.stroke()
        ctx.move_to(bx - 140, by + 12)
        ctx.line_to(bx - 112, by + 12)
        ctx.stroke()
        # small title text stand-in
        ctx.set_source_rgba(*col(blue_bottom, 0.55))
        rounded_rect(ctx, x + 34, by - 9, 130, 18, 9)
        ctx.fill()
        return x, y + 78

    # window behind
    window(330, 168, 470, 330, 0.55)
    # front window with content
    x, y = 224, 262
    w, h = 520, 370
    cx, cy = window(x, y, w, h, 1.0)
    ctx.set_source_rgba(*col(blue_top, 0.9))
    rounded_rect(ctx, cx + 34, cy + 34, 150, 224, 18)
    ctx.fill()
    ctx.set_source_rgba(*col(blue_bottom, 0.45))
    for i, frac in enumerate((0.92, 0.78, 0.86, 0.55)):
        rounded_rect(ctx, cx + 214, cy + 42 + i * 56, (w - 250) * frac, 22, 11)
        ctx.fill()
    badge_label(ctx, S, "Windows")
    return surface


def render_os_macos():
    S = 1024
    surface, ctx = new_canvas(S, S)
    top, bottom = (176, 122, 236), (92, 54, 178)
    badge_base(ctx, S, top, bottom)

    # monitor
    x, y, w, h = 222, 170, 580, 390
    soft_shadow(ctx, lambda g: rounded_rect(ctx, x - g, y - g, w + 2 * g, h + 2 * g, 40 + g), 0, 16)
    rounded_rect(ctx, x, y, w, h, 40)
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.fill()
    # screen
    sx, sy, sw, sh = x + 24, y + 24, w - 48, h - 48
    rounded_rect(ctx, sx, sy, sw, sh, 20)
    ctx.set_source(vgradient(sy, sy + sh, [(0.0, (66, 50, 132), 1.0),
                                           (1.0, (34, 26, 82), 1.0)]))
    ctx.fill()
    # a soft hill "wallpaper"
    ctx.save()
    rounded_rect(ctx, sx, sy, sw, sh, 20)
    ctx.clip()
    ctx.move_to(sx, sy + sh * 0.70)
    ctx.curve_to(sx + sw * 0.3, sy + sh * 0.45, sx + sw * 0.6, sy + sh * 0.85, sx + sw, sy + sh * 0.55)
    ctx.line_to(sx + sw, sy + sh)
    ctx.line_to(sx, sy + sh)
    ctx.close_path()
    ctx.set_source_rgba(*col((140, 100, 220), 0.55))
    ctx.fill()
    # menu bar
    ctx.rectangle(sx, sy, sw, 34)
    ctx.set_source_rgba(1, 1, 1, 0.85)
    ctx.fill()
    ctx.set_source_rgba(*col(bottom, 0.6))
    for i, bw in enumerate((40, 70, 56, 64)):
        rounded_rect(ctx, sx + 24 + sum((40, 70, 56, 64)[:i]) + i * 22, sy + 11, bw, 12, 6)
        ctx.fill()
    ctx.restore()
    # dock with app tiles
    dock_w, dock_h = 330, 64
    dx, dy = x + (w - dock_w) / 2, sy + sh - dock_h - 16
    rounded_rect(ctx, dx, dy, dock_w, dock_h, 22)
    ctx.set_source_rgba(1, 1, 1, 0.30)
    ctx.fill()
    tiles = [(255, 120, 110), (255, 200, 90), (110, 220, 150), (90, 180, 255), (235, 235, 245)]
    for i, tc in enumerate(tiles):
        rounded_rect(ctx, dx + 17 + i * 61, dy + 10, 44, 44, 12)
        ctx.set_source_rgba(*col(tc))
        ctx.fill()
    # stand
    ctx.move_to(x + w / 2 - 50, y + h)
    ctx.line_to(x + w / 2 + 50, y + h)
    ctx.line_to(x + w / 2 + 70, y + h + 70)
    ctx.line_to(x + w / 2 - 70, y + h + 70)
    ctx.close_path()
    ctx.set_source_rgba(*col((236, 230, 250)))
    ctx.fill()
    rounded_rect(ctx, x + w / 2 - 140, y + h + 62, 280, 26, 13)
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.fill()
    badge_label(ctx, S, "macOS")
    return surface


def render_os_linux():
    S = 1024
    surface, ctx = new_canvas(S, S)
    top, bottom = (250, 168, 52), (214, 92, 26)
    badge_base(ctx, S, top, bottom)

    x, y, w, h = 212, 190, 600, 420
    soft_shadow(ctx, lambda g: rounded_rect(ctx, x - g, y - g, w + 2 * g, h + 2 * g, 36 + g), 0, 16)
    rounded_rect(ctx, x, y, w, h, 36)
    ctx.set_source_rgba(*col((34, 30, 38)))
    ctx.fill()
    # title strip
    ctx.save()
    rounded_rect(ctx, x, y, w, h, 36)
    ctx.clip()
    ctx.rectangle(x, y, w, 62)
    ctx.set_source_rgba(*col((62, 56, 66)))
    ctx.fill()
    ctx.restore()
    for i in range(3):
        ctx.new_sub_path()
        ctx.arc(x + w - 48 - i * 40, y + 31, 11, 0, 2 * math.pi)
        ctx.set_source_rgba(*col((255, 200, 120), 0.35 + 0.2 * i))
        ctx.fill()
    rounded_rect(ctx, x, y, w, h, 36)
    ctx.set_line_width(8)
    ctx.set_source_rgba(1, 1, 1, 0.9)
    ctx.stroke()

    # prompt: chevron and cursor
    green = (150, 240, 140)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(38)
    ctx.set_source_rgba(*col(green))
    ctx.move_to(x + 90, y + 150)
    ctx.line_to(x + 190, y + 232)
    ctx.line_to(x + 90, y + 314)
    ctx.stroke()
    rounded_rect(ctx, x + 240, y + 296, 150, 38, 12)
    ctx.fill()
    # faint output lines
    ctx.set_source_rgba(1, 1, 1, 0.22)
    for i, lw in enumerate((210, 120)):
        rounded_rect(ctx, x + 300, y + 120 + i * 44, lw, 20, 10)
        ctx.fill()
    badge_label(ctx, S, "Linux")
    return surface


# --------------------------------------------------------------------------
# AI disclosure label
# --------------------------------------------------------------------------

def render_ai_label():
    S = 512
    surface, ctx = new_canvas(S, S)
    m = 10
    rounded_rect(ctx, m, m, S - 2 * m, S - 2 * m, 118)
    ctx.set_source(vgradient(m, S - m, [(0.0, (112, 92, 246), 1.0), (1.0, (58, 36, 170), 1.0)]))
    ctx.fill_preserve()
    ctx.set_line_width(10)
    ctx.set_source_rgba(1, 1, 1, 0.9)
    ctx.stroke()

    # "AI", big and centred a little above the middle
    ctx.set_source_rgba(1, 1, 1, 1)
    centered_text(ctx, "AI", S / 2 - 14, 318, 250, bold=True)
    # spark
    ctx.set_source_rgba(*col((255, 214, 92)))
    four_point_star(ctx, 396, 122, 62)
    ctx.fill()
    four_point_star(ctx, 430, 210, 24)
    ctx.fill()
    # "assisted"
    ctx.set_source_rgba(1, 1, 1, 0.92)
    centered_text(ctx, "assisted", S / 2, 438, 66, bold=False)
    return surface


# --------------------------------------------------------------------------
# Quillmarch: shared drawing pieces
# --------------------------------------------------------------------------

def draw_quill(ctx, x0, y0, x1, y1, width, vane_top, vane_bottom, shaft, alpha=1.0,
               barbs=True, notches=True, outline=None):
    """A writing quill from the nib at (x0, y0) to the feather tip at (x1, y1)."""
    L = math.hypot(x1 - x0, y1 - y0)
    ang = math.atan2(y1 - y0, x1 - x0)
    w = width
    ctx.save()
    ctx.push_group()
    ctx.translate(x0, y0)
    ctx.rotate(ang)

    def vane_path():
        ctx.move_to(0.20 * L, 0)
        ctx.curve_to(0.30 * L, -0.55 * w, 0.62 * L, -0.66 * w, L, -0.04 * w)
        ctx.curve_to(0.80 * L, 0.40 * w, 0.45 * L, 0.44 * w, 0.20 * L, 0)
        ctx.close_path()

    vane_path()
    g = cairo.LinearGradient(0, -0.6 * w, 0, 0.45 * w)
    g.add_color_stop_rgba(0.0, *col(vane_top, alpha))
    g.add_color_stop_rgba(1.0, *col(vane_bottom, alpha))
    ctx.set_source(g)
    ctx.fill()

    if barbs:
        ctx.save()
        vane_path()
        ctx.clip()
        ctx.set_line_width(max(1.0, w * 0.018))
        ctx.set_source_rgba(*col(shaft, 0.35 * alpha))
        n = 26
        for i in range(n):
            t = 0.22 + 0.76 * i / n
            bx = t * L
            ctx.move_to(bx, 0)
            ctx.line_to(bx + 0.16 * L, -0.75 * w)
            ctx.move_to(bx, 0)
            ctx.line_to(bx + 0.14 * L, 0.55 * w)
        ctx.stroke()
        ctx.restore()

    if outline is not None:
        vane_path()
        ctx.set_line_width(max(1.0, w * 0.02))
        ctx.set_source_rgba(*outline)
        ctx.stroke()

    if notches:
        # two splits in the vane, cut back to the background
        ctx.save()
        ctx.set_operator(cairo.OPERATOR_DEST_OUT)
        for t, side, depth in ((0.52, -1, 0.50), (0.70, 1, 0.30)):
            bx = t * L
            ctx.move_to(bx + 0.02 * L, side * 0.03 * w)
            ctx.line_to(bx + 0.10 * L, side * (depth + 0.2) * w)
            ctx.line_to(bx + 0.13 * L, side * (depth + 0.2) * w)
            ctx.close_path()
        ctx.set_source_rgba(0, 0, 0, 1)
        ctx.fill()
        ctx.restore()

    # shaft (rachis), tapering towards the tip
    ctx.move_to(0.06 * L, -0.022 * w)
    ctx.line_to(0.98 * L, -0.005 * w)
    ctx.line_to(0.06 * L, 0.022 * w + 0.01 * w)
    ctx.close_path()
    ctx.set_source_rgba(*col(shaft, alpha))
    ctx.fill()

    # nib
    ctx.move_to(0, 0)
    ctx.line_to(0.09 * L, -0.045 * w)
    ctx.line_to(0.11 * L, 0)
    ctx.line_to(0.09 * L, 0.045 * w)
    ctx.close_path()
    ctx.set_source_rgba(*col(mix(shaft, (0, 0, 0), 0.35), alpha))
    ctx.fill()
    ctx.set_line_width(max(1.0, w * 0.012))
    ctx.move_to(0.005 * L, 0)
    ctx.line_to(0.07 * L, 0)
    ctx.set_source_rgba(*col(vane_top, 0.8 * alpha))
    ctx.stroke()
    ctx.pop_group_to_source()
    ctx.paint()
    ctx.restore()


def draw_marcher(ctx, x, feet, h, color, stride=0.0, banner=None, torch=False, glow=None):
    """A small cloaked figure seen from behind, carrying a spear (and a banner)."""
    ctx.set_source_rgba(*color)
    # legs
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_width(max(0.6, h * 0.09))
    ctx.move_to(x - h * 0.05, feet - h * 0.35)
    ctx.line_to(x - h * (0.07 + stride), feet)
    ctx.move_to(x + h * 0.05, feet - h * 0.35)
    ctx.line_to(x + h * (0.07 + stride * 0.4), feet)
    ctx.stroke()
    # cloak
    ctx.move_to(x - h * 0.12, feet - h * 0.80)
    ctx.curve_to(x - h * 0.20, feet - h * 0.55, x - h * 0.20, feet - h * 0.40,
                 x - h * 0.17, feet - h * 0.26)
    ctx.line_to(x + h * 0.17, feet - h * 0.26)
    ctx.curve_to(x + h * 0.20, feet - h * 0.40, x + h * 0.20, feet - h * 0.55,
                 x + h * 0.12, feet - h * 0.80)
    ctx.close_path()
    ctx.fill()
    # head / hood
    ctx.new_sub_path()
    ctx.arc(x, feet - h * 0.88, h * 0.095, 0, 2 * math.pi)
    ctx.fill()
    # spear
    sx = x + h * 0.16
    ctx.set_line_width(max(0.5, h * 0.035))
    ctx.move_to(sx, feet - h * 0.15)
    ctx.line_to(sx + h * 0.02, feet - h * 1.45)
    ctx.stroke()
    ctx.move_to(sx + h * 0.02, feet - h * 1.58)
    ctx.line_to(sx + h * 0.055, feet - h * 1.43)
    ctx.line_to(sx - h * 0.015, feet - h * 1.43)
    ctx.close_path()
    ctx.fill()
    if banner is not None:
        top = feet - h * 1.40
        fx = sx + h * 0.02
        ctx.move_to(fx, top)
        ctx.curve_to(fx - h * 0.15, top - h * 0.04, fx - h * 0.28, top + h * 0.03, fx - h * 0.40, top)
        ctx.line_to(fx - h * 0.32, top + h * 0.13)
        ctx.line_to(fx - h * 0.40, top + h * 0.26)
        ctx.curve_to(fx - h * 0.28, top + h * 0.29, fx - h * 0.15, top + h * 0.22, fx, top + h * 0.26)
        ctx.close_path()
        ctx.set_source_rgba(*banner)
        ctx.fill()
    if torch:
        tx, ty = x - h * 0.22, feet - h * 1.05
        ctx.set_source_rgba(*color)
        ctx.set_line_width(max(0.5, h * 0.04))
        ctx.move_to(x - h * 0.14, feet - h * 0.62)
        ctx.line_to(tx, ty)
        ctx.stroke()
        g = cairo.RadialGradient(tx, ty, 0, tx, ty, h * 0.55)
        g.add_color_stop_rgba(0.0, *col((255, 214, 140), 0.95))
        g.add_color_stop_rgba(0.25, *col((255, 150, 70), 0.45))
        g.add_color_stop_rgba(1.0, *col((255, 120, 40), 0.0))
        ctx.set_source(g)
        ctx.new_sub_path()
        ctx.arc(tx, ty, h * 0.55, 0, 2 * math.pi)
        ctx.fill()


# --------------------------------------------------------------------------
# Quillmarch icon
# --------------------------------------------------------------------------

def render_quillmarch_icon():
    S = 1024
    surface, ctx = new_canvas(S, S)
    ctx.rectangle(0, 0, S, S)
    ctx.set_source(vgradient(0, S, [(0.0, (24, 26, 52), 1.0), (0.62, (52, 36, 62), 1.0),
                                    (1.0, (88, 46, 40), 1.0)]))
    ctx.fill()
    glow = cairo.RadialGradient(512, 560, 40, 512, 560, 560)
    glow.add_color_stop_rgba(0.0, *col((255, 190, 110), 0.38))
    glow.add_color_stop_rgba(1.0, *col((255, 170, 90), 0.0))
    ctx.rectangle(0, 0, S, S)
    ctx.set_source(glow)
    ctx.fill()

    rng = random.Random(1701)
    for _ in range(70):
        x, y = rng.uniform(0, S), rng.uniform(0, 420)
        ctx.new_sub_path()
        ctx.arc(x, y, rng.uniform(1.2, 3.2), 0, 2 * math.pi)
        ctx.set_source_rgba(1, 0.95, 0.85, rng.uniform(0.25, 0.7) * (1 - y / 520))
        ctx.fill()

    gold, gold_dark = (232, 186, 92), (160, 112, 44)

    # staff
    ctx.set_source(vgradient(60, S, [(0.0, gold, 1.0), (1.0, (90, 60, 30), 1.0)]))
    ctx.rectangle(503, 96, 18, S - 96)
    ctx.fill()
    ctx.move_to(512, 34)
    ctx.line_to(540, 100)
    ctx.line_to(512, 118)
    ctx.line_to(484, 100)
    ctx.close_path()
    ctx.set_source_rgba(*col(gold))
    ctx.fill()

    # crossbar with finials
    rounded_rect(ctx, 238, 146, 548, 24, 12)
    ctx.set_source_rgba(*col(gold))
    ctx.fill()
    for fx in (238, 786):
        ctx.new_sub_path()
        ctx.arc(fx, 158, 24, 0, 2 * math.pi)
        ctx.fill()

    # banner cloth with swallowtail
    def banner_path(inset=0.0):
        l, r = 290 + inset, 734 - inset
        top = 170 + inset * 0.3
        bottom = 800 - inset * 1.2
        notch = 672 + inset * 0.9
        ctx.move_to(l, top)
        ctx.line_to(r, top)
        ctx.line_to(r, bottom)
        ctx.line_to(512, notch)
        ctx.line_to(l, bottom)
        ctx.close_path()

    soft_shadow(ctx, lambda g: banner_path(-g), 6, 12, alpha=0.28, steps=5, spread=5)
    banner_path()
    cloth = cairo.LinearGradient(290, 0, 734, 0)
    for off, c in ((0.0, (118, 20, 34)), (0.22, (170, 36, 48)), (0.45, (138, 26, 40)),
                   (0.7, (176, 40, 52)), (1.0, (112, 18, 30))):
        cloth.add_color_stop_rgba(off, *col(c))
    ctx.set_source(cloth)
    ctx.fill()
    banner_path(26)
    ctx.set_line_width(10)
    ctx.set_line_join(cairo.LINE_JOIN_MITER)
    ctx.set_source_rgba(*col(gold, 0.95))
    ctx.stroke()
    # hanging loops
    for i in range(5):
        lx = 318 + i * 97
        rounded_rect(ctx, lx, 140, 34, 50, 12)
        ctx.set_source_rgba(*col((128, 22, 34)))
        ctx.fill()

    # quill emblem on the banner
    draw_quill(ctx, 392, 610, 650, 232, 150, (252, 240, 214), (222, 184, 120), gold_dark)
    # ink line written by the quill
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_width(9)
    ctx.set_source_rgba(*col(gold, 0.9))
    ctx.move_to(392, 612)
    ctx.curve_to(420, 640, 450, 600, 480, 628)
    ctx.curve_to(510, 654, 540, 612, 590, 630)
    ctx.stroke()

    # ground and the marching column
    g0, g1, g2, g3 = (0, 880), (260, 850), (700, 860), (S, 890)
    ctx.move_to(*g0)
    ctx.curve_to(*(g1 + g2 + g3))
    ctx.line_to(S, S)
    ctx.line_to(0, S)
    ctx.close_path()
    ctx.set_source_rgba(*col((20, 14, 22)))
    ctx.fill()
    ground = [bezier(g0, g1, g2, g3, k / 200.0) for k in range(201)]
    sil = col((20, 14, 22))
    for i, x in enumerate((70, 170, 270, 370, 654, 754, 854, 954)):
        gy = min(ground, key=lambda p: abs(p[0] - x))[1]
        draw_marcher(ctx, x, gy + 6, 96, sil, stride=0.05 * (1 if i % 2 else -1),
                     banner=col((150, 30, 42)) if i in (1, 6) else None)
    return surface


# --------------------------------------------------------------------------
# Quillmarch key art
# --------------------------------------------------------------------------

def ridge_points(rng, width, base, amp, levels=8, rough=0.55, dips=()):
    n = 2 ** levels
    ys = [0.0] * (n + 1)
    ys[0] = rng.uniform(-1, 1)
    ys[n] = rng.uniform(-1, 1)
    step, scale = n, 1.0
    while step > 1:
        half = step // 2
        for i in range(half, n, step):
            ys[i] = (ys[i - half] + ys[i + half]) / 2.0 + rng.uniform(-1, 1) * scale
        scale *= rough
        step = half
    pts = []
    for i, v in enumerate(ys):
        x = width * i / float(n)
        y = base - v * amp
        for dx, depth, spread in dips:
            y += depth * math.exp(-((x - dx) / spread) ** 2)
        pts.append((x, y))
    return pts


def peak_ridge(rng, width, base, count, hmin, hmax, smin, smax, noise=6.0, dips=()):
    """A jagged mountain line: overlapping triangular peaks plus fine roughness."""
    peaks = []
    for k in range(count):
        px = (k + rng.uniform(0.1, 0.9)) * width / float(count)
        peaks.append((px, rng.uniform(hmin, hmax), rng.uniform(smin, smax), rng.uniform(smin, smax)))
    rough = ridge_points(rng, width, 0.0, noise, levels=9, rough=0.62)
    pts = []
    for x, dy in rough:
        top = 0.0
        for px, ph, sl, sr in peaks:
            d = px - x
            top = max(top, ph - (d * sl if d > 0 else -d * sr))
        y = base - top + dy
        for dx, depth, spread in dips:
            y += depth * math.exp(-((x - dx) / spread) ** 2)
        pts.append((x, y))
    return pts


def fill_ridge(ctx, pts, bottom, paint):
    ctx.move_to(pts[0][0] - 2, bottom)
    for x, y in pts:
        ctx.line_to(x, y)
    ctx.line_to(pts[-1][0] + 2, bottom)
    ctx.close_path()
    ctx.set_source(paint)
    ctx.fill()


def bezier(p0, p1, p2, p3, t):
    u = 1 - t
    return (u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
            u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1])


def render_quillmarch_background():
    W, H = 1344, 768
    surface, ctx = new_canvas(W, H)
    rng = random.Random(20240611)

    # sky
    ctx.rectangle(0, 0, W, H)
    ctx.set_source(vgradient(0, H, [
        (0.00, (12, 15, 32), 1.0),
        (0.30, (27, 29, 57), 1.0),
        (0.46, (56, 46, 80), 1.0),
        (0.58, (118, 80, 94), 1.0),
        (0.66, (164, 110, 98), 1.0),
        (1.00, (60, 44, 52), 1.0),
    ]))
    ctx.fill()

    # stars
    for _ in range(230):
        x, y = rng.uniform(0, W), rng.uniform(0, 380)
        fade = max(0.0, 1.0 - y / 400.0)
        ctx.new_sub_path()
        ctx.arc(x, y, rng.uniform(0.5, 1.6), 0, 2 * math.pi)
        ctx.set_source_rgba(1, 0.96, 0.9, rng.uniform(0.2, 0.75) * fade)
        ctx.fill()

    # pale moon glow low on the right
    moon = cairo.RadialGradient(1010, 300, 0, 1010, 300, 420)
    moon.add_color_stop_rgba(0.0, *col((255, 222, 180), 0.28))
    moon.add_color_stop_rgba(0.35, *col((240, 180, 150), 0.10))
    moon.add_color_stop_rgba(1.0, *col((200, 140, 140), 0.0))
    ctx.rectangle(0, 0, W, H)
    ctx.set_source(moon)
    ctx.fill()

    # the great quill drifting in the sky, like a constellation made of light
    qx0, qy0, qx1, qy1 = 800, 500, 1296, 52
    halo = cairo.RadialGradient(1090, 250, 0, 1090, 250, 330)
    halo.add_color_stop_rgba(0.0, *col((200, 190, 255), 0.10))
    halo.add_color_stop_rgba(1.0, *col((200, 190, 255), 0.0))
    ctx.rectangle(0, 0, W, H)
    ctx.set_source(halo)
    ctx.fill()
    ctx.save()
    ctx.push_group()
    draw_quill(ctx, qx0, qy0, qx1, qy1, 230, (236, 228, 255), (150, 140, 210), (255, 240, 210),
               outline=col((250, 244, 255), 0.9))
    ctx.pop_group_to_source()
    ctx.paint_with_alpha(0.17)
    ctx.restore()
    # stars strung along its shaft
    ang = math.atan2(qy1 - qy0, qx1 - qx0)
    L = math.hypot(qx1 - qx0, qy1 - qy0)
    prev = None
    ctx.set_line_width(1.2)
    for t in (0.10, 0.26, 0.41, 0.57, 0.72, 0.87, 0.97):
        px = qx0 + math.cos(ang) * L * t
        py = qy0 + math.sin(ang) * L * t
        if prev is not None:
            ctx.move_to(*prev)
            ctx.line_to(px, py)
            ctx.set_source_rgba(1, 0.95, 0.85, 0.22)
            ctx.stroke()
        g = cairo.RadialGradient(px, py, 0, px, py, 12)
        g.add_color_stop_rgba(0, 1, 0.97, 0.9, 0.85)
        g.add_color_stop_rgba(0.3, 1, 0.93, 0.85, 0.3)
        g.add_color_stop_rgba(1, 1, 0.9, 0.8, 0.0)
        ctx.set_source(g)
        ctx.new_sub_path()
        ctx.arc(px, py, 12, 0, 2 * math.pi)
        ctx.fill()
        prev = (px, py)

    # mountain ranges, far to near
    distant = peak_ridge(rng, W, 430, 11, 50, 150, 0.35, 0.85, noise=11.0)
    fill_ridge(ctx, distant, H, vgradient(280, 500, [(0.0, (64, 54, 88), 1.0),
                                                     (1.0, (108, 80, 102), 1.0)]))
    ctx.rectangle(0, 400, W, 120)
    ctx.set_source(vgradient(400, 500, [(0.0, (150, 108, 112), 0.0), (1.0, (158, 112, 110), 0.45)]))
    ctx.fill()

    far = peak_ridge(rng, W, 478, 14, 20, 70, 0.25, 0.55, noise=7.0, dips=((690, 36, 110),))
    fill_ridge(ctx, far, H, vgradient(330, 540, [(0.0, (70, 60, 96), 1.0), (1.0, (96, 74, 98), 1.0)]))
    ctx.rectangle(0, 440, W, 100)
    ctx.set_source(vgradient(440, 530, [(0.0, (150, 104, 104), 0.0), (1.0, (140, 96, 98), 0.40)]))
    ctx.fill()

    mid = ridge_points(rng, W, 486, 34, levels=8, rough=0.5, dips=((690, 30, 60),))
    fill_ridge(ctx, mid, H, vgradient(430, 560, [(0.0, (52, 44, 70), 1.0), (1.0, (62, 50, 72), 1.0)]))

    # valley floor
    plain = [(x, 512 + 6 * math.sin(x / 97.0) + 4 * math.sin(x / 31.0)) for x in range(0, W + 9, 8)]
    fill_ridge(ctx, plain, H, vgradient(505, H, [(0.0, (66, 52, 70), 1.0), (0.4, (40, 32, 48), 1.0),
                                                  (1.0, (20, 17, 26), 1.0)]))

    # the road, winding from the foreground up to the pass
    p0, p1, p2, p3 = (760, 800), (520, 660), (860, 575), (690, 508)
    left, right = [], []
    samples = 80
    for i in range(samples + 1):
        t = i / float(samples)
        cx, cy = bezier(p0, p1, p2, p3, t)
        w = 420 * (1 - t) ** 1.7 + 3
        left.append((cx - w / 2, cy))
        right.append((cx + w / 2, cy))
    ctx.move_to(*left[0])
    for p in left[1:]:
        ctx.line_to(*p)
    for p in reversed(right):
        ctx.line_to(*p)
    ctx.close_path()
    ctx.set_source(vgradient(505, H, [(0.0, (136, 100, 98), 1.0), (0.3, (82, 64, 74), 1.0),
                                       (1.0, (38, 31, 40), 1.0)]))
    ctx.fill()

    # the marching host, drawn far to near: single file in the distance, two abreast close by
    host = []
    t = 0.96
    i = 0
    while t > 0.10:
        host.append((t, i))
        t -= 0.028 + 0.07 * (1 - t) ** 2
        i += 1
    sil = col((18, 14, 22))
    for t, i in host:
        cx, cy = bezier(p0, p1, p2, p3, t)
        w = 420 * (1 - t) ** 1.7 + 3
        h = 3.0 + 78 * (1 - t) ** 1.7
        sides = (0,) if t > 0.55 else (-1, 1)
        for side in sides:
            x = cx + side * w * 0.16
            banner = col((138, 34, 44)) if (i + (side > 0)) % 3 == 0 else None
            torch = (i + (side < 0)) % 4 == 2
            draw_marcher(ctx, x, cy + h * 0.05, h, sil, stride=0.05 * (side or 1) * (-1) ** i,
                         banner=banner, torch=torch)

    # dark foreground slopes framing the picture
    fg_left = ridge_points(rng, 520, 610, 40, levels=6, rough=0.5)
    fg_left = [(x, y + (x / 520.0) ** 2 * 200) for x, y in fg_left]
    fill_ridge(ctx, fg_left, H, vgradient(560, H, [(0.0, (30, 24, 36), 1.0), (1.0, (12, 10, 16), 1.0)]))
    fg_right = ridge_points(rng, 560, 590, 40, levels=6, rough=0.5)
    fg_right = [(W - x, y + (x / 560.0) ** 2 * 210) for x, y in fg_right]
    fg_right.reverse()
    fill_ridge(ctx, fg_right, H, vgradient(560, H, [(0.0, (30, 24, 36), 1.0), (1.0, (12, 10, 16), 1.0)]))

    # a few pines on the slopes
    def pine(x, base, h):
        ctx.move_to(x, base - h)
        for k in range(4):
            y = base - h + h * (k + 1) * 0.22
            ww = h * (0.12 + 0.07 * k)
            ctx.line_to(x + ww, y)
            ctx.line_to(x + ww * 0.45, y - h * 0.05)
        ctx.line_to(x + h * 0.04, base)
        ctx.line_to(x - h * 0.04, base)
        for k in range(3, -1, -1):
            y = base - h + h * (k + 1) * 0.22
            ww = h * (0.12 + 0.07 * k)
            ctx.line_to(x - ww * 0.45, y - h * 0.05)
            ctx.line_to(x - ww, y)
        ctx.close_path()
        ctx.set_source_rgba(*col((12, 10, 16)))
        ctx.fill()

    def slope_y(pts, x):
        best = min(pts, key=lambda p: abs(p[0] - x))
        return best[1]

    for x in (40, 95, 150, 230, 330):
        pine(x, slope_y(fg_left, x) + 10, 90 + rng.uniform(0, 70))
    for x in (1060, 1140, 1210, 1290):
        pine(x, slope_y(fg_right, x) + 10, 90 + rng.uniform(0, 70))

    # vignette
    vig = cairo.RadialGradient(W * 0.55, H * 0.45, H * 0.35, W * 0.55, H * 0.45, W * 0.78)
    vig.add_color_stop_rgba(0.0, 0, 0, 0, 0.0)
    vig.add_color_stop_rgba(1.0, 0, 0, 0, 0.55)
    ctx.rectangle(0, 0, W, H)
    ctx.set_source(vig)
    ctx.fill()
    return surface


# --------------------------------------------------------------------------

def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))

    write_file(root, "assets/branding/app_icon.png", png_bytes(render_app_icon(1024)))
    write_file(root, "assets/branding/app_icon.ico",
               build_ico([(s, png_bytes(render_app_icon(s))) for s in ICO_SIZES]))
    write_file(root, "assets/branding/logo.png", png_bytes(render_logo()))
    write_file(root, "assets/branding/os_windows.png", png_bytes(render_os_windows()))
    write_file(root, "assets/branding/os_macos.png", png_bytes(render_os_macos()))
    write_file(root, "assets/branding/os_linux.png", png_bytes(render_os_linux()))
    write_file(root, "assets/branding/eu_ai_label.png", png_bytes(render_ai_label()))
    write_file(root, "assets/games/quillmarch/icon.png", png_bytes(render_quillmarch_icon()))
    write_file(root, "assets/games/quillmarch/background.png",
               png_bytes(render_quillmarch_background()))
    # Each theme size is drawn at that size (the small emblem stays legible),
    # never scaled down from the large picture.
    for s in THEME_SIZES:
        write_file(root, "packaging/icons/hicolor/%dx%d/apps/orvane-studio-launcher.png" % (s, s),
                   png_bytes(render_app_icon(s)))


if __name__ == "__main__":
    main()
