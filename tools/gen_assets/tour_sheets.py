#!/usr/bin/python3
"""Plays the scripted tour in each language and draws its screenshots into one sheet each.

Usage: /usr/bin/python3 tools/gen_assets/tour_sheets.py [CODE ...]

Needs the game built (build/app/bramble-tots). Writes docs/tour_<code>.png for each code given,
by default English and every pack under assets/lang/.
"""

import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
GAME = os.path.join(ROOT, "build", "app", "bramble-tots")
SCRIPT = os.path.join(ROOT, "tools", "tour", "tour.script")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
THUMB_W, THUMB_H, LABEL, COLS = 192, 256, 22, 5


def tour(code, out):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    subprocess.run([GAME, "--headless", "--lang", code, "--script", SCRIPT, "--seed", "7",
                    "--shots", out, "--store", os.path.join(out, "store")], check=True, env=env)
    return sorted(n for n in os.listdir(out) if n.endswith(".png"))


def sheet(code, folder, shots):
    rows = (len(shots) + COLS - 1) // COLS
    img = Image.new("RGB", (COLS * THUMB_W, rows * (THUMB_H + LABEL)), (255, 255, 255))
    d = ImageDraw.Draw(img)
    font = ImageFont.truetype(FONT, 12)
    for i, name in enumerate(shots):
        x, y = (i % COLS) * THUMB_W, (i // COLS) * (THUMB_H + LABEL)
        shot = Image.open(os.path.join(folder, name)).convert("RGB")
        img.paste(shot.resize((THUMB_W - 4, THUMB_H - 4), Image.LANCZOS), (x + 2, y + 2))
        d.text((x + THUMB_W / 2, y + THUMB_H + LABEL / 2), name[:-4], fill=(40, 40, 40), font=font,
               anchor="mm")
    out = os.path.join(ROOT, "docs", "tour_%s.png" % code)
    img.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.FLOYDSTEINBERG).save(
        out, optimize=True)
    print("wrote", os.path.relpath(out, ROOT))


def main(argv):
    codes = argv or ["en"] + sorted(os.listdir(os.path.join(ROOT, "assets", "lang")))
    for code in codes:
        with tempfile.TemporaryDirectory() as tmp:
            sheet(code, tmp, tour(code, tmp))


if __name__ == "__main__":
    main(sys.argv[1:])
