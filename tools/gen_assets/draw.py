"""Drawing helpers for the asset generator.

Everything is drawn supersampled (SS times larger) and scaled down with a
Lanczos filter, which gives smooth edges without relying on anti-aliasing in
ImageDraw. Coordinates given to the helpers are in final pixels, origin at the
top-left (Pillow's convention); callers that think in the game's y-up space
convert with `flip`.
"""

import functools
import io
import math
import os
import subprocess

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SS = 3  # supersampling factor

# Twemoji's vector pictures, installed next to the generator by npm (see package.json).
TWEMOJI_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "@twemoji", "svg")
TEXT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

WHITE = (255, 255, 255, 255)
INK = (40, 40, 70, 255)


def rgba(c, a=255):
    """A colour tuple with alpha (accepts RGB or RGBA)."""
    return (c[0], c[1], c[2], c[3] if len(c) > 3 else a)


def darker(c, f=0.72):
    return (int(c[0] * f), int(c[1] * f), int(c[2] * f), c[3] if len(c) > 3 else 255)


def lighter(c, f=0.45):
    return tuple(int(v + (255 - v) * f) for v in c[:3]) + ((c[3] if len(c) > 3 else 255),)


class Canvas:
    """An RGBA picture drawn at SS times its size; `image()` gives the result."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.big = Image.new("RGBA", (w * SS, h * SS), fill)
        self.d = ImageDraw.Draw(self.big)

    def s(self, v):
        return int(round(v * SS))

    def box(self, x0, y0, x1, y1):
        return [self.s(x0), self.s(y0), self.s(x1), self.s(y1)]

    def ellipse(self, box, fill=None, outline=None, width=0):
        self.d.ellipse(self.box(*box), fill=fill, outline=outline, width=self.s(width))

    def circle(self, cx, cy, r, fill=None, outline=None, width=0):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), fill, outline, width)

    def rrect(self, box, r, fill=None, outline=None, width=0):
        self.d.rounded_rectangle(self.box(*box), radius=self.s(r), fill=fill, outline=outline,
                                 width=self.s(width))

    def rect(self, box, fill=None):
        self.d.rectangle(self.box(*box), fill=fill)

    def poly(self, pts, fill=None, outline=None, width=0):
        p = [(self.s(x), self.s(y)) for x, y in pts]
        self.d.polygon(p, fill=fill)
        if outline and width:
            self.d.line(p + [p[0]], fill=outline, width=self.s(width), joint="curve")

    def line(self, pts, fill, width):
        p = [(self.s(x), self.s(y)) for x, y in pts]
        self.d.line(p, fill=fill, width=self.s(width), joint="curve")
        r = self.s(width) / 2
        for x, y in (p[0], p[-1]):
            self.d.ellipse([x - r, y - r, x + r, y + r], fill=fill)

    def arc(self, box, start, end, fill, width):
        self.d.arc(self.box(*box), start, end, fill=fill, width=self.s(width))

    def emoji(self, ch, cx, cy, size):
        """Draws emoji `ch` centred at (cx, cy), `size` pixels on its larger side, rendered
        at the canvas's own resolution."""
        big = emoji(ch, size * SS)
        self.big.alpha_composite(big, (self.s(cx) - big.width // 2, self.s(cy) - big.height // 2))

    def paste(self, img, cx, cy):
        """Composites a final-size picture centred at (cx, cy)."""
        big = img.resize((img.width * SS, img.height * SS), Image.LANCZOS)
        self.big.alpha_composite(big, (self.s(cx) - big.width // 2, self.s(cy) - big.height // 2))

    def text(self, cx, cy, s, size, fill=WHITE, stroke=INK, stroke_w=0, font=TEXT_FONT):
        f = ImageFont.truetype(font, self.s(size))
        self.d.text((self.s(cx), self.s(cy)), s, font=f, fill=fill, anchor="mm",
                    stroke_width=self.s(stroke_w), stroke_fill=stroke)

    def image(self):
        return self.big.resize((self.w, self.h), Image.LANCZOS)


def text_width(s, size, font=TEXT_FONT):
    f = ImageFont.truetype(font, size)
    b = f.getbbox(s)
    return b[2] - b[0]


def fit_text_size(s, max_w, max_size, font=TEXT_FONT, stroke=0):
    size = max_size
    while size > 10 and text_width(s, size, font) + 2 * stroke > max_w:
        size -= 1
    return size


def _svg_path(ch):
    """The Twemoji file of emoji `ch` (its code points in hex, without variation selectors)."""
    name = "-".join("%x" % ord(c) for c in ch if ord(c) != 0xFE0F)
    path = os.path.join(TWEMOJI_DIR, name + ".svg")
    if not os.path.isfile(path):
        raise FileNotFoundError("%s: no such picture; run BT_REGENERATE_ASSETS=1 tools/setup.sh"
                                % path)
    return path


@functools.lru_cache(maxsize=None)
def _render_svg(ch, px):
    """Emoji `ch` drawn by librsvg on a px x px square."""
    png = subprocess.run(["rsvg-convert", "-w", str(px), "-h", str(px), "-f", "png", _svg_path(ch)],
                         check=True, capture_output=True).stdout
    img = Image.open(io.BytesIO(png)).convert("RGBA")
    img.load()
    return img


@functools.lru_cache(maxsize=None)
def _coverage(ch):
    """How much of its square emoji `ch` fills, along its longer side (0..1]."""
    img = _render_svg(ch, 720)
    b = img.getbbox()
    return max(b[2] - b[0], b[3] - b[1]) / 720


def emoji(ch, size, rotate=0.0):
    """Emoji `ch` drawn from its vector source so its larger side is `size` pixels."""
    img = _render_svg(ch, max(1, round(size / _coverage(ch))))
    img = img.crop(img.getbbox())
    if rotate:
        img = img.rotate(rotate, resample=Image.BICUBIC, expand=True)
    return img


def soft_shadow(img, offset=(0, 6), blur=6, alpha=90):
    """`img` over a blurred dark copy of its own outline."""
    pad = blur * 3 + max(abs(offset[0]), abs(offset[1]))
    out = Image.new("RGBA", (img.width + 2 * pad, img.height + 2 * pad), (0, 0, 0, 0))
    a = img.getchannel("A").point(lambda v: v * alpha // 255)
    sh = Image.new("RGBA", img.size, (20, 20, 50, 255))
    sh.putalpha(a)
    out.alpha_composite(sh, (pad + offset[0], pad + offset[1]))
    out = out.filter(ImageFilter.GaussianBlur(blur))
    out.alpha_composite(img, (pad, pad))
    return out


def fit_into(img, w, h):
    """`img` centred on a transparent w x h picture (cropped if larger)."""
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    x, y = (w - img.width) // 2, (h - img.height) // 2
    sx, sy = max(0, -x), max(0, -y)
    part = img.crop((sx, sy, sx + min(w, img.width), sy + min(h, img.height)))
    out.alpha_composite(part, (max(0, x), max(0, y)))
    return out


def vgradient(w, h, top, bottom):
    """A vertical colour gradient from `top` to `bottom`."""
    col = Image.new("RGBA", (1, h))
    for y in range(h):
        t = y / max(1, h - 1)
        col.putpixel((0, y), tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,))
    return col.resize((w, h), Image.NEAREST)


def star_points(cx, cy, r_out, r_in, n=5, rot=-90.0):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts
