#!/usr/bin/python3
"""Draws contact sheets of an asset folder: every picture with its name.

Usage: /usr/bin/python3 tools/gen_assets/contact_sheet.py [ASSETS] [OUTPREFIX]

Writes OUTPREFIX.png (screens, buttons, captions), OUTPREFIX_figures.png (card
figure parts), OUTPREFIX_figures_composed.png (each figure as drawn on the
card, two frames), OUTPREFIX_screens.png (every screen mocked up at the
game's positions) and OUTPREFIX_puzzles.png (puzzle boards and pieces, spelling,
balloons), by default under docs/. Transparent areas show as a light checker
so the shapes of the pictures can be seen.
"""

import os
import re
import sys

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from animals import FIGURES, family  # noqa: E402

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
CELL, LABEL, COLS = 170, 30, 10

GROUPS = [
    ("", lambda n: not re.match(r"animal_lev|main_text_|Main_in_penal|splling_|animal_\d|balloon|bollon", n)),
    ("_figures", lambda n: n.startswith("animal_lev")),
    ("_puzzles", lambda n: re.match(r"main_text_|Main_in_penal|splling_|animal_\d|balloon|bollon", n)),
]


def save_sheet(img, out):
    """Writes a sheet as a 256-colour PNG to keep the docs folder small."""
    img.convert("RGB").quantize(256, method=Image.Quantize.MEDIANCUT,
                                dither=Image.Dither.FLOYDSTEINBERG).save(out, optimize=True)


def natural(name):
    return [int(t) if t.isdigit() else t for t in re.split(r"(\d+)", name)]


def checker(w, h):
    img = Image.new("RGBA", (w, h), (235, 235, 235, 255))
    d = ImageDraw.Draw(img)
    for y in range(0, h, 12):
        for x in range(0, w, 12):
            if (x // 12 + y // 12) % 2:
                d.rectangle((x, y, x + 11, y + 11), fill=(205, 205, 205, 255))
    return img


def sheet(folder, names, out):
    rows = (len(names) + COLS - 1) // COLS
    img = Image.new("RGBA", (COLS * CELL, rows * (CELL + LABEL)), (255, 255, 255, 255))
    font = ImageFont.truetype(FONT, 12)
    d = ImageDraw.Draw(img)
    for i, name in enumerate(names):
        x, y = (i % COLS) * CELL, (i // COLS) * (CELL + LABEL)
        pic = Image.open(os.path.join(folder, name)).convert("RGBA")
        w, h = pic.size
        k = min((CELL - 10) / w, (CELL - 10) / h, 1.0)
        pic = pic.resize((max(1, int(w * k)), max(1, int(h * k))), Image.LANCZOS)
        bg = checker(pic.width, pic.height)
        bg.alpha_composite(pic)
        img.paste(bg, (x + (CELL - pic.width) // 2, y + (CELL - pic.height) // 2))
        label = name[:-4] if len(name) <= 28 else name[:26] + ".."
        d.text((x + CELL // 2, y + CELL + 4), label, fill=(0, 0, 0), font=font, anchor="ma")
        d.text((x + CELL // 2, y + CELL + 17), "%dx%d" % (w, h), fill=(90, 90, 90), font=font,
               anchor="ma")
    save_sheet(img, out)


def compose_figure(folder, k, frame):
    """Animal k's card figure with every cycling part on its frame-th picture."""
    body_name = family(k) + "%d.png" % k
    body = Image.open(os.path.join(folder, body_name)).convert("RGBA")
    pad = 170
    out = Image.new("RGBA", (body.width + 2 * pad, body.height + 2 * pad), (0, 0, 0, 0))
    parts = FIGURES[k]

    def put(num, pos):
        pic = Image.open(os.path.join(folder, family(k) + "%d_%d.png" % (k, num))).convert("RGBA")
        cx, cy = pad + pos[0], pad + body.height - pos[1]
        out.alpha_composite(pic, (cx - pic.width // 2, cy - pic.height // 2))

    def shown(frames, num):
        if frames == "blink":
            return num if frame % 2 else None
        if frames is None:
            return num
        return frames[frame % len(frames)]

    for num, pos, z, frames, _t in parts:
        if z < 0 and shown(frames, num):
            put(shown(frames, num), pos)
    out.alpha_composite(body, (pad, pad))
    for num, pos, z, frames, _t in parts:
        if z >= 0 and shown(frames, num):
            put(shown(frames, num), pos)
    return out


def figure_sheet(folder, out):
    """Each card figure composed as on the card, in two frames of its cycles."""
    w = 330
    img = Image.new("RGBA", (6 * w, 6 * (w + 24)), (150, 215, 255, 255))
    d = ImageDraw.Draw(img)
    font = ImageFont.truetype(FONT, 16)
    for k in range(1, 19):
        for frame in range(2):
            fig = compose_figure(folder, k, frame)
            fig = fig.resize((w, w * fig.height // fig.width), Image.LANCZOS)
            i = (k - 1) * 2 + frame
            x, y = (i % 6) * w, (i // 6) * (w + 24)
            img.alpha_composite(fig, (x, y + (w - fig.height) // 2))
            d.text((x + w // 2, y + w + 2), "animal %d, frame %d" % (k, frame + 1), fill=(0, 0, 0),
                   font=font, anchor="ma")
    save_sheet(img, out)


def screen_sheet(folder, out):
    """Every screen mocked up from the pack at the game's positions, at half size."""
    import screens
    w, h = 384, 512
    img = Image.new("RGBA", (5 * w, 2 * (h + 28)), (255, 255, 255, 255))
    d = ImageDraw.Draw(img)
    font = ImageFont.truetype(FONT, 18)
    for i, (title, build) in enumerate(screens.SCREENS):
        shot = build(folder).resize((w - 8, h - 8), Image.LANCZOS)
        x, y = (i % 5) * w, (i // 5) * (h + 28)
        img.alpha_composite(shot, (x + 4, y + 4))
        d.text((x + w // 2, y + h + 3), title, fill=(0, 0, 0), font=font, anchor="ma")
    save_sheet(img, out)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    folder = argv[0] if argv else os.path.join(here, "..", "..", "assets")
    prefix = argv[1] if len(argv) > 1 else os.path.join(here, "..", "..", "docs", "contact_sheet")
    pngs = sorted((n for n in os.listdir(folder) if n.endswith(".png")), key=natural)
    for suffix, wanted in GROUPS:
        names = [n for n in pngs if wanted(n)]
        sheet(folder, names, prefix + suffix + ".png")
    figure_sheet(folder, prefix + "_figures_composed.png")
    screen_sheet(folder, prefix + "_screens.png")


if __name__ == "__main__":
    main(sys.argv[1:])
