#!/usr/bin/python3
"""Writes the game's bundled asset pack (pictures, sounds, data files).

Usage: /usr/bin/python3 tools/gen_assets/gen_assets.py [OUTDIR] [--no-sounds]

OUTDIR defaults to the repository's assets/. The output is deterministic:
running the script twice gives byte-identical files. Needs what
`BT_REGENERATE_ASSETS=1 tools/setup.sh` installs: the Debian packages python3-pil,
fonts-dejavu-core, librsvg2-bin, festival, festvox-us-slt-hts,
tuxpaint-stamps-default, sox, lame, and the npm package @twemoji/svg in
tools/gen_assets/node_modules.

Coordinates in comments are the game's: design space 768 x 1024, origin at the
bottom-left, y up. Pictures are placed by their centre.
"""

import io
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from animals import ANIMALS, FIGURES, PART_LOOKS, family, part_pictures  # noqa: E402
from draw import (WHITE, INK, Canvas, darker, emoji, fit_into, fit_text_size,  # noqa: E402
                  lighter, rgba, soft_shadow, star_points, vgradient)
import sounds  # noqa: E402

OUT = None
WRITTEN = []

# Bright colours shared by buttons and tiles.
RED, ORANGE, YELLOW = (235, 70, 60), (245, 140, 30), (250, 200, 30)
GREEN, BLUE, PURPLE = (60, 180, 75), (40, 140, 230), (150, 80, 210)
PINK, TEAL = (235, 90, 160), (20, 170, 170)
RAINBOW = [RED, ORANGE, YELLOW, GREEN, BLUE, PURPLE, PINK, TEAL]

# Words drawn into pictures, and the letters of the tiles (letter code k is ALPHABET[k - 1]).
# A language pack replaces them (gen_lang.py).
TEXTS = {
    "tagline": "Learn the animals!",  # title_1.png
    "leave": "Leave the game?",  # exit_title_3_2.png
    "modes": ["CARDS", "PUZZLE", "SPELL", "BALLOONS", "QUIZ"],  # level_1..5.png
    "abc": "ABC",  # the spelling mode's icon
}
ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
# The animals of each spelling item (upper, lower): item k asks for animals 2k - 1 and 2k,
# unless a pack gives another animal a place whose own word does not fit the slots.
ITEMS = [(2 * k - 1, 2 * k) for k in range(1, 10)]


# [SECTION] Output

def save(name, img, palette=True):
    """Writes `img` as assets/name, optimised, without metadata."""
    img = img.convert("RGBA")
    data = io.BytesIO()
    img.save(data, "PNG", optimize=True)
    best = data.getvalue()
    if palette:
        q = img.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.FLOYDSTEINBERG)
        pdata = io.BytesIO()
        q.save(pdata, "PNG", optimize=True)
        if len(pdata.getvalue()) < len(best):
            best = pdata.getvalue()
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(best)
    WRITTEN.append(name)
    return img


def write_text(name, text):
    with open(os.path.join(OUT, name), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    WRITTEN.append(name)


# [SECTION] Shared pieces

def glossy_circle(c, cx, cy, r, fill):
    """A round button face: dark rim, body, top highlight."""
    c.circle(cx, cy + 3, r, fill=darker(rgba(fill), 0.55))
    c.circle(cx, cy, r, fill=WHITE)
    c.circle(cx, cy, r - 5, fill=rgba(fill))
    c.ellipse((cx - r * 0.62, cy - r * 0.82, cx + r * 0.62, cy - r * 0.22),
              fill=rgba(lighter(fill, 0.5), 110))


def round_button(size, fill, icon):
    """A round button of `size` pixels with a white icon drawn by icon(c, cx, cy, r)."""
    c = Canvas(size, size)
    r = size / 2 - 4
    glossy_circle(c, size / 2, size / 2 - 2, r, fill)
    icon(c, size / 2, size / 2 - 2, r * 0.62)
    return c.image()


def icon_play(c, cx, cy, r):
    c.poly([(cx - r * 0.55, cy - r * 0.85), (cx - r * 0.55, cy + r * 0.85), (cx + r * 0.95, cy)],
           fill=WHITE, outline=WHITE, width=r * 0.12)


def icon_arrow(direction):
    def draw(c, cx, cy, r):
        s = direction
        pts = [(-0.9, -0.32), (0.1, -0.32), (0.1, -0.85), (0.95, 0), (0.1, 0.85), (0.1, 0.32),
               (-0.9, 0.32)]
        c.poly([(cx + s * x * r, cy + y * r) for x, y in pts], fill=WHITE, outline=WHITE,
               width=r * 0.1)
    return draw


def icon_gear(c, cx, cy, r):
    for i in range(8):
        a = math.radians(i * 45)
        ca, sa = math.cos(a), math.sin(a)
        pts = []
        for u, v in ((0.5, -0.2), (1.0, -0.17), (1.0, 0.17), (0.5, 0.2)):
            pts.append((cx + r * (u * ca - v * sa), cy + r * (u * sa + v * ca)))
        c.poly(pts, fill=WHITE)
    c.circle(cx, cy, r * 0.74, fill=WHITE)
    c.circle(cx, cy, r * 0.3, fill=(0, 0, 0, 0))


def icon_home(c, cx, cy, r):
    c.poly([(cx - r, cy - r * 0.05), (cx, cy - r * 0.95), (cx + r, cy - r * 0.05)], fill=WHITE,
           outline=WHITE, width=r * 0.12)
    c.rect((cx - r * 0.68, cy - r * 0.1, cx + r * 0.68, cy + r * 0.85), fill=WHITE)


def icon_exit(c, cx, cy, r):
    c.rrect((cx - r * 0.85, cy - r * 0.9, cx + r * 0.2, cy + r * 0.9), r * 0.12, outline=WHITE,
            width=r * 0.2)
    icon_arrow(1)(c, cx + r * 0.3, cy, r * 0.68)


def icon_speaker(c, cx, cy, r):
    c.poly([(cx - r * 0.9, cy - r * 0.3), (cx - r * 0.45, cy - r * 0.3), (cx + r * 0.1, cy - r * 0.8),
            (cx + r * 0.1, cy + r * 0.8), (cx - r * 0.45, cy + r * 0.3), (cx - r * 0.9, cy + r * 0.3)],
           fill=WHITE)
    for k in (0.55, 0.95):
        rr = r * k
        c.arc((cx + 0.1 * r - rr, cy - rr, cx + 0.1 * r + rr, cy + rr), -50, 50, WHITE, r * 0.16)


def icon_note(c, cx, cy, r):
    c.line([(cx - r * 0.35, cy + r * 0.55), (cx - r * 0.35, cy - r * 0.8), (cx + r * 0.6, cy - r * 0.95),
            (cx + r * 0.6, cy + r * 0.35)], WHITE, r * 0.2)
    c.ellipse((cx - r * 0.85, cy + r * 0.3, cx - r * 0.25, cy + r * 0.8), fill=WHITE)
    c.ellipse((cx + r * 0.1, cy + r * 0.1, cx + r * 0.7, cy + r * 0.6), fill=WHITE)


def icon_grid(c, cx, cy, r):
    s = r * 0.8
    for dx in (-1, 1):
        for dy in (-1, 1):
            x, y = cx + dx * s * 0.55, cy + dy * s * 0.55
            c.rrect((x - s * 0.42, y - s * 0.42, x + s * 0.42, y + s * 0.42), s * 0.12, fill=WHITE)


def icon_video(c, cx, cy, r):
    c.rrect((cx - r, cy - r * 0.6, cx + r * 0.35, cy + r * 0.6), r * 0.18, fill=WHITE)
    c.poly([(cx + r * 0.3, cy), (cx + r, cy - r * 0.55), (cx + r, cy + r * 0.55)], fill=WHITE)


def icon_check(c, cx, cy, r):
    c.line([(cx - r * 0.75, cy + r * 0.05), (cx - r * 0.2, cy + r * 0.6), (cx + r * 0.8, cy - r * 0.6)],
           WHITE, r * 0.32)


def icon_cross(c, cx, cy, r):
    c.line([(cx - r * 0.65, cy - r * 0.65), (cx + r * 0.65, cy + r * 0.65)], WHITE, r * 0.32)
    c.line([(cx - r * 0.65, cy + r * 0.65), (cx + r * 0.65, cy - r * 0.65)], WHITE, r * 0.32)


def caption(w, h, word, colour, max_font):
    """A name plate: bright pill, white border, the word in big white letters."""
    c = Canvas(w, h)
    c.rrect((4, 8, w - 4, h - 2), h / 2 - 6, fill=darker(rgba(colour), 0.55))
    c.rrect((4, 4, w - 4, h - 6), h / 2 - 6, fill=WHITE)
    c.rrect((10, 10, w - 10, h - 12), h / 2 - 12, fill=rgba(colour))
    size = fit_text_size(word, w - 60, max_font, stroke=5)
    c.text(w / 2, h / 2 - 3, word, size, fill=WHITE, stroke=darker(rgba(colour), 0.45), stroke_w=5)
    return c.image()


# The ring of every animal badge. Captions carry the animals' theme colours; a ring in the
# same colour would point the quiz's right answer out, so all rings share this one.
BADGE_RING = (96, 112, 140)


def badge(size, ch):
    """The animal on a white disc with a slate ring."""
    c = Canvas(size, size)
    r = size / 2 - 3
    c.circle(size / 2, size / 2 + 3, r, fill=darker(rgba(BADGE_RING), 0.6))
    c.circle(size / 2, size / 2, r, fill=rgba(BADGE_RING))
    c.circle(size / 2, size / 2, r - size * 0.05, fill=WHITE)
    c.emoji(ch, size / 2, size / 2, int(size * 0.72))
    return c.image()


def dots_background(top, bottom, dot, seed, count=46, shapes="dots"):
    """A soft vertical gradient sprinkled with pale dots or stars."""
    img = vgradient(768, 1024, top, bottom)
    c = Canvas(768, 1024)
    rnd = seed
    for i in range(count):
        rnd = (rnd * 1103515245 + 12345) & 0x7FFFFFFF
        x = rnd % 768
        rnd = (rnd * 1103515245 + 12345) & 0x7FFFFFFF
        y = rnd % 1024
        rnd = (rnd * 1103515245 + 12345) & 0x7FFFFFFF
        r = 8 + rnd % 18
        col = rgba(dot, 70)
        if shapes == "stars":
            c.poly(star_points(x, y, r * 1.3, r * 0.55), fill=col)
        else:
            c.circle(x, y, r, fill=col)
    img.alpha_composite(c.image())
    return img


def hills(img, y_top, colours):
    """Rolling hills across the bottom of a 768 x 1024 picture (y from the top)."""
    c = Canvas(768, 1024)
    for i, col in enumerate(colours):
        base = y_top + i * 70
        pts = [(0, 1024)]
        for x in range(0, 769, 16):
            pts.append((x, base + 28 * math.sin(x / 120.0 + i * 1.7) + 14 * math.sin(x / 47.0 + i)))
        pts.append((768, 1024))
        c.poly(pts, fill=rgba(col))
    img.alpha_composite(c.image())
    return img


def clouds(img, spots):
    c = Canvas(img.width, img.height)
    for x, y, s in spots:
        for dx, dy, r in ((0, 0, 1.0), (-0.9, 0.25, 0.7), (0.9, 0.25, 0.75), (0.4, -0.35, 0.7)):
            c.circle(x + dx * s, y + dy * s, r * s, fill=(255, 255, 255, 235))
    img.alpha_composite(c.image())
    return img


# [SECTION] Backgrounds (768 x 1024)

def backgrounds():
    # Kept as full colour: the soft gradients band when reduced to a palette.
    sky = vgradient(768, 1024, (110, 200, 255), (200, 240, 255))
    clouds(sky, [(130, 150, 40), (600, 250, 34), (420, 90, 28)])
    hills(sky, 640, [(150, 220, 110), (110, 200, 90), (80, 180, 80)])
    save("main_bg_ipad.png", sky, palette=False)

    white = (255, 255, 255)
    pictures = {
        "card_bg_ipad.png": dots_background((255, 236, 170), (255, 200, 150), white, 7),
        "puzzle_bg_ipad.png": dots_background((215, 200, 255), (180, 225, 255), white, 11, shapes="stars"),
        "selling_bg_ipad.png": dots_background((200, 245, 215), (170, 225, 250), white, 3),
        "quiz_bg_ipad.png": dots_background((255, 215, 160), (255, 175, 175), white, 5, shapes="stars"),
    }
    for name, img in pictures.items():
        save(name, img, palette=False)
    play = vgradient(768, 1024, (255, 210, 235), (255, 240, 200))
    clouds(play, [(120, 120, 34), (640, 200, 30)])
    hills(play, 800, [(170, 225, 120), (130, 205, 100)])
    save("play_bg_ipad.png", play, palette=False)
    area = vgradient(768, 1024, (90, 180, 250), (190, 235, 255))
    clouds(area, [(110, 220, 38), (560, 120, 32), (640, 520, 36), (200, 640, 30)])
    hills(area, 900, [(140, 215, 110), (100, 195, 90)])
    score_plate(area)
    save("play_area_bg_ipad.png", area, palette=False)


# The balloon game writes its score in this colour, centred at (730, 850), in letters about
# 36 px tall: a pale plate behind it keeps the digits readable (contrast at least 4.5 : 1).
SCORE_COLOUR = (120, 91, 16)
SCORE_PLATE = (255, 248, 228)


def luminance(c):
    def lin(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    return 0.2126 * lin(c[0]) + 0.7152 * lin(c[1]) + 0.0722 * lin(c[2])


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def score_plate(img):
    """A plate centred under the score, whole inside the window: the score stands 38 px from the
    right edge, so the plate is 64 px wide (a digit of the score is about 30)."""
    assert contrast(SCORE_COLOUR, SCORE_PLATE) >= 4.5
    c = Canvas(img.width, img.height)
    cx, cy = 730, 1024 - 850
    c.rrect((cx - 32, cy - 38 + 4, cx + 32, cy + 38 + 4), 24, fill=(60, 110, 170, 90))
    c.rrect((cx - 32, cy - 38, cx + 32, cy + 38), 24, fill=rgba(SCORE_PLATE))
    img.alpha_composite(c.image())


# [SECTION] Main screen

def main_screen():
    # Board at (372, 872) holding title 2 at (312, 144) and title 1 at (316, 57).
    w, h = 632, 212
    c = Canvas(w, h)
    for x in (90, w - 90):  # ropes it hangs from
        c.line([(x, 0), (x, 30)], (150, 100, 50, 255), 10)
    c.rrect((6, 26, w - 6, h - 2), 36, fill=(160, 90, 40, 255))
    c.rrect((6, 20, w - 6, h - 8), 36, fill=(255, 255, 255, 255))
    c.rrect((14, 28, w - 14, h - 16), 30, fill=(255, 170, 40, 255))
    c.rrect((26, 40, w - 26, h - 28), 22, fill=(255, 205, 90, 255))
    save("main_board.png", c.image())

    title = "Bramble Tots"
    c = Canvas(580, 96)
    size = fit_text_size(title, 560, 76, stroke=6)
    x = 290 - (sum(fit_w(ch, size) for ch in title)) / 2
    for i, ch in enumerate(title):
        cw = fit_w(ch, size)
        if ch != " ":
            col = RAINBOW[i % len(RAINBOW)] if RAINBOW[i % len(RAINBOW)] != YELLOW else PURPLE
            c.text(x + cw / 2, 48 + (4 if i % 2 else -4), ch, size, fill=rgba(col), stroke=WHITE,
                   stroke_w=6)
        x += cw
    save("title_2.png", c.image())
    c = Canvas(470, 68)
    c.text(235, 34, TEXTS["tagline"], fit_text_size(TEXTS["tagline"], 450, 40, stroke=5), fill=WHITE,
           stroke=(200, 80, 20, 255), stroke_w=5)
    save("title_1.png", c.image())

    # Animals around the play button (380, 455); empty where the video (85, 555)
    # and more-apps (710, 555) buttons sit, since this picture is drawn over them.
    w, h = 740, 520
    c = Canvas(w, h)
    pts = [(x, 400 + 30 * math.sin(x / 90.0)) for x in range(0, w + 1, 10)]
    c.poly([(0, h)] + pts + [(w, h)], fill=(90, 190, 80, 255))
    img = c.image()
    # The buttons' circles reach 114 px down from the top corners; the animals stay below.
    for ch, x, y, s in [(animal("LION"), 115, 255, 190), (animal("COW"), 630, 265, 185),
                        (animal("HORSE"), 185, 405, 160), (animal("PIG"), 560, 420, 145),
                        (animal("PENGUIN"), 300, 440, 125), (animal("DUCK"), 440, 450, 115),
                        (animal("MONKEY"), 660, 435, 125)]:
        e = soft_shadow(emoji(ch, s))
        img.alpha_composite(e, (int(x - e.width / 2), int(y - e.height / 2)))
    save("animals.png", img)

    save("paly button.png", round_button(200, GREEN, icon_play))
    save("video.png", round_button(120, RED, icon_video))
    save("moreapps.png", round_button(120, PURPLE, icon_grid))


def animal(name):
    """The emoji of the game's animal called `name`."""
    return next(a.emoji for a in ANIMALS if a.name == name)


def fit_w(ch, size):
    from draw import text_width
    return text_width(ch, size) if ch != " " else size * 0.35


# [SECTION] Mode chooser, settings, exit popup

# Where the game puts the mode buttons (x of level_1..level_5) and the board they sit on.
MODE_X = [387, 396, 390, 398, 374]
BOARD_X = 389
MODE_W = 460  # a mode button's own width
MODE_PAD = max(abs(BOARD_X - x) for x in MODE_X)  # room each side to draw it off-centre
MODE_LABEL = (150, 450)  # the label's span across the button, right of the icon disc


def mode_left(i):
    """Left edge of mode button i inside its picture, so it is drawn centred on the board."""
    return MODE_PAD + (BOARD_X - MODE_X[i - 1])


# The exit popup: the game's x of its title and of its leave, more-apps and stay buttons,
# and where they are drawn instead (the title on the window's centre line, the buttons
# in an even row about it, each inside its own picture so no two pictures overlap).
EXIT_TITLE_X = 400
EXIT_BUTTONS = [("exit_yes.png", 165, 206, GREEN, "check"), ("exit_more.png", 357, 384, BLUE, "grid"),
                ("exit_no.png", 536, 562, RED, "cross")]
EXIT_BUTTON = 120  # the drawn buttons' diameter

def menus():
    w, h = 600, 980
    c = Canvas(w, h)
    c.rrect((4, 10, w - 4, h - 2), 48, fill=(120, 70, 30, 255))
    c.rrect((4, 4, w - 4, h - 8), 48, fill=WHITE)
    c.rrect((14, 14, w - 14, h - 18), 40, fill=(255, 190, 70, 255))
    c.rrect((30, 30, w - 30, h - 34), 30, fill=(255, 240, 200, 255))
    save("levle_board.png", c.image())

    modes = [("\U0001F43E", BLUE), ("\U0001F9E9", ORANGE), ("ABC", GREEN), ("\U0001F388", PINK),
             ("\u2753", PURPLE)]
    # The game places the buttons at slightly different x; each button is drawn that much
    # to the side inside a wider picture, so all five line up on the board's centre line.
    w, h = MODE_W + 2 * MODE_PAD, 150
    for i, (label, (ch, col)) in enumerate(zip(TEXTS["modes"], modes), 1):
        c = Canvas(w, h)
        x0 = mode_left(i)
        c.rrect((x0 + 4, 12, x0 + MODE_W - 4, h - 2), 60, fill=darker(rgba(col), 0.55))
        c.rrect((x0 + 4, 4, x0 + MODE_W - 4, h - 10), 60, fill=WHITE)
        c.rrect((x0 + 12, 12, x0 + MODE_W - 12, h - 18), 54, fill=rgba(col))
        c.circle(x0 + 82, 70, 56, fill=WHITE)
        if ch == "ABC":
            for j, (letter, lc) in enumerate(zip(TEXTS["abc"], (RED, BLUE, ORANGE))):
                c.text(x0 + 52 + 30 * j, 72 + (6 if j == 1 else -2), letter, 40, fill=rgba(lc),
                       stroke=WHITE, stroke_w=2)
        else:
            c.emoji(ch, x0 + 82, 70, 84)
        size = fit_text_size(label, MODE_LABEL[1] - MODE_LABEL[0], 60, stroke=5)
        c.text(x0 + sum(MODE_LABEL) / 2, 68, label, size, fill=WHITE,
               stroke=darker(rgba(col), 0.45), stroke_w=5)
        save("level_%d.png" % i, c.image())

    # Lock badge, drawn at the centre of a locked mode's picture (the same size): a padlock
    # with a video mark over the mode's icon disc, clear of its label.
    c = Canvas(w, h)
    cx = (mode_left(2) + mode_left(4)) / 2 + 82
    c.circle(cx, 72, 56, fill=(120, 60, 0, 255))
    c.circle(cx, 70, 56, fill=WHITE)
    c.circle(cx, 70, 50, fill=(255, 185, 20, 255))
    c.arc((cx - 22, 28, cx + 22, 76), 180, 360, (110, 70, 10, 255), 9)
    c.line([(cx - 22, 52), (cx - 22, 62)], (110, 70, 10, 255), 9)
    c.line([(cx + 22, 52), (cx + 22, 62)], (110, 70, 10, 255), 9)
    c.rrect((cx - 32, 58, cx + 32, 108), 10, fill=(110, 70, 10, 255))
    c.poly([(cx - 8, 70), (cx - 8, 98), (cx + 14, 84)], fill=WHITE)
    save("LS_Video.png", c.image())

    save("Setting_1.png", round_button(96, BLUE, icon_gear))
    save("Setting_2.png", round_button(96, GREEN, icon_home))
    save("Setting_3.png", round_button(96, RED, icon_exit))

    # The popup's backdrop: a veil over the screen with a panel that frames the
    # title (y 684) and the button row (y 484). It is drawn twice, once at full
    # screen size and once 1.5 times larger about the centre, so the panel is
    # drawn at 2/3 of its shown size and 52 px above the centre.
    img = Image.new("RGBA", (768, 1024), (30, 20, 60, 95))
    c = Canvas(768, 1024)
    pw, ph, cy = 462, 270, 512 - 52
    c.rrect((384 - pw / 2, cy - ph / 2 + 5, 384 + pw / 2, cy + ph / 2 + 5), 34, fill=(90, 40, 120, 255))
    c.rrect((384 - pw / 2, cy - ph / 2, 384 + pw / 2, cy + ph / 2), 34, fill=WHITE)
    c.rrect((384 - pw / 2 + 7, cy - ph / 2 + 7, 384 + pw / 2 - 7, cy + ph / 2 - 7), 28,
            fill=(170, 110, 230, 255))
    c.rrect((384 - pw / 2 + 16, cy - ph / 2 + 16, 384 + pw / 2 - 16, cy + ph / 2 - 16), 22,
            fill=(245, 235, 255, 255))
    img.alpha_composite(c.image())
    save("Loading_Potrait_bachkground.png", img)

    shift = 384 - EXIT_TITLE_X
    c = Canvas(580 + 2 * abs(shift), 120)
    c.text(c.w / 2 + shift, 60, TEXTS["leave"], fit_text_size(TEXTS["leave"], 590, 60, stroke=6),
           fill=rgba(PURPLE), stroke=WHITE, stroke_w=6)
    save("exit_title_3_2.png", c.image())
    icons = {"check": icon_check, "grid": icon_grid, "cross": icon_cross}
    for name, at, drawn, colour, icon in EXIT_BUTTONS:
        shift = drawn - at
        c = Canvas(EXIT_BUTTON + 2 * abs(shift) + 2, 150)
        r = EXIT_BUTTON / 2 - 2
        glossy_circle(c, c.w / 2 + shift, 73, r, colour)
        icons[icon](c, c.w / 2 + shift, 73, r * 0.62)
        save(name, c.image())


# [SECTION] Card screen and figures

BODY = 300  # body picture size; figure part positions are in its pixels


def card_screen():
    # Panel at (396, 556): a framed meadow the animal stands in.
    w, h = 700, 660
    c = Canvas(w, h)
    c.rrect((4, 12, w - 4, h - 2), 50, fill=(150, 80, 30, 255))
    c.rrect((4, 4, w - 4, h - 10), 50, fill=WHITE)
    c.rrect((16, 16, w - 16, h - 22), 40, fill=(140, 215, 255, 255))
    img = c.image()
    inner = Image.new("L", (w, h), 0)
    ImageDraw.Draw(inner).rounded_rectangle((16, 16, w - 16, h - 22), radius=40, fill=255)
    g = Canvas(w, h)
    pts = [(x, 470 + 22 * math.sin(x / 80.0)) for x in range(0, w + 1, 10)]
    g.poly([(0, h)] + pts + [(w, h)], fill=(120, 205, 90, 255))
    pts = [(x, 540 + 14 * math.sin(x / 55.0 + 1)) for x in range(0, w + 1, 10)]
    g.poly([(0, h)] + pts + [(w, h)], fill=(95, 185, 75, 255))
    for cx, cy, s in ((470, 120, 34), (600, 200, 26)):
        for dx, dy, r in ((0, 0, 1.0), (-0.9, 0.25, 0.7), (0.9, 0.25, 0.75)):
            g.circle(cx + dx * s, cy + dy * s, r * s, fill=(255, 255, 255, 240))
    grass = g.image()
    img.paste(Image.alpha_composite(img, grass), (0, 0), inner)
    for ch, x, y, s in (("\U0001F333", 620, 420, 150), ("\U0001F337", 70, 585, 54),
                        ("\U0001F33C", 640, 600, 50), ("\U0001F344", 560, 600, 46)):
        e = emoji(ch, s)
        img.alpha_composite(e, (int(x - e.width / 2), int(y - e.height / 2)))
    save("card_panel_objects.png", img)

    # The sun: turning rays behind a face whose open eyes blink at (41, 47).
    c = Canvas(170, 170)
    for i in range(12):
        a = math.radians(i * 30)
        a0, a1 = a - 0.16, a + 0.16
        col = (255, 170, 0, 255) if i % 2 else (255, 210, 40, 255)
        c.poly([(85 + 40 * math.cos(a0), 85 + 40 * math.sin(a0)), (85 + 84 * math.cos(a), 85 + 84 * math.sin(a)),
                (85 + 40 * math.cos(a1), 85 + 40 * math.sin(a1))], fill=col)
    save("card_sury1.png", c.image())
    w, h = 82, 84
    c = Canvas(w, h)
    c.circle(41, 42, 39, fill=(255, 150, 0, 255))
    c.circle(41, 42, 35, fill=(255, 215, 40, 255))
    ey = h - 47
    for ex in (29, 53):  # closed, smiling eyes
        c.arc((ex - 7, ey - 6, ex + 7, ey + 6), 200, 340, (120, 60, 0, 255), 3)
    c.arc((27, 40, 55, 64), 20, 160, (200, 60, 40, 255), 4)
    c.circle(20, 54, 6, fill=(255, 140, 120, 180))
    c.circle(62, 54, 6, fill=(255, 140, 120, 180))
    save("card_sury.png", c.image())
    c = Canvas(44, 22)
    for ex in (10, 34):
        c.circle(ex, 11, 10, fill=(255, 215, 40, 255))
        c.ellipse((ex - 5, 4, ex + 5, 18), fill=(60, 30, 10, 255))
        c.circle(ex + 2, 8, 2, fill=WHITE)
    save("card_sun_eye.png", c.image())

    save("card_paly button.png", round_button(124, ORANGE, icon_play))
    save("next button.png", round_button(100, BLUE, icon_arrow(1)))
    save("back button.png", round_button(100, BLUE, icon_arrow(-1)))

    for k, (name, ch, col, _s) in enumerate(ANIMALS, 1):
        save("card_text_%d.png" % k, caption(460, 112, name, col, 84))
        save("play_item_%d.png" % k, badge(240, ch))
        figure(k, ch)


def figure(k, ch):
    body = Canvas(BODY, BODY)
    body.ellipse((50, 268, 250, 296), fill=(40, 80, 30, 70))
    img = body.image()
    e = emoji(ch, 262)
    img.alpha_composite(e, ((BODY - e.width) // 2, BODY - 12 - e.height))
    save(family(k) + "%d.png" % k, img)
    for num, pos, _z, frames, _t in FIGURES[k]:
        look = PART_LOOKS[(k, num)]
        if frames == "blink":
            pics = [num]
            count = 1
        elif frames is None:
            pics = [num]
            count = 1
        else:
            pics = frames
            count = len(frames)
        layers = [part_layer(look, i, count, k) for i in range(count)]
        # Each picture is centred on the part's position, so a frame may be any
        # size; all frames of a cycle share one size so they line up exactly.
        hw = hh = 8
        for layer in layers:
            bb = layer.getbbox()
            if bb:
                x0, y0, x1, y1 = bb[0] - M, M + BODY - bb[3], bb[2] - M, M + BODY - bb[1]
                hw = max(hw, pos[0] - x0, x1 - pos[0])
                hh = max(hh, pos[1] - y0, y1 - pos[1])
        hw, hh = int(math.ceil(hw)) + 1, int(math.ceil(hh)) + 1
        for pic, layer in zip(pics, layers):
            cx, cy = M + pos[0], M + BODY - pos[1]
            save(family(k) + "%d_%d.png" % (k, pic), layer.crop((cx - hw, cy - hh, cx + hw, cy + hh)))


M = 170  # margin of the working canvas of a figure part around the body


class BodyCanvas(Canvas):
    """A canvas in body pixels, y up, with room around the body."""

    def __init__(self):
        super().__init__(BODY + 2 * M, BODY + 2 * M)

    def p(self, x, y):
        return (M + x, M + BODY - y)

    def put(self, img, x, y):
        px, py = self.p(x, y)
        self.paste(img, px, py)


def part_layer(look, frame, count, k):
    c = BodyCanvas()
    kind = look[0]
    if kind == "sparkles" or kind == "stars":
        ch = "\u2728" if kind == "sparkles" else "\u2B50"
        sets = [[(35, 262, 74), (268, 245, 58)], [(258, 292, 78), (25, 196, 56)],
                [(150, 326, 66), (296, 186, 54)]]
        for x, y, s in sets[frame % 3]:
            c.put(emoji(ch, s, rotate=15 * (frame - 0.5)), x, y)
    elif kind == "hearts":
        base = (285, 250) if look[1] == "right" else (150, 300)
        lift = 26 * frame
        c.put(emoji("\u2764\uFE0F", 52 + 18 * frame, rotate=-12 + 24 * frame), base[0], base[1] + lift)
        c.put(emoji("\u2764\uFE0F", 38 + 8 * (1 - frame)), base[0] - 55, base[1] + 50 - lift / 2)
    elif kind == "notes":
        x = 292 if look[1] == "right" else 8
        y = 235 + 28 * frame
        c.put(emoji("\U0001F3B5", 68, rotate=(-18 if frame else 18)), x, y)
        c.put(emoji("\U0001F3B6", 52, rotate=(12 if frame else -12)), x + (-34 if x > 150 else 34),
              y + 55 - 40 * frame)
    elif kind == "waves":
        right = look[1] == "right"
        x0, y0 = (270, 175) if right else (30, 175)
        n = 2 + frame
        for i in range(n):
            r = 28 + 22 * i
            px, py = c.p(x0, y0)
            a0, a1 = (-40, 40) if right else (140, 220)
            c.arc((px - r, py - r, px + r, py + r), a0, a1, rgba(ORANGE if i % 2 else RED), 8)
    elif kind == "grass":
        for i in range(15):
            x = -20 + i * 24
            lean = (1 if frame == 0 else -1) * 16
            h = 44 + (i * 7) % 20
            col = (70, 170, 60, 255) if i % 2 else (100, 195, 70, 255)
            c.poly([c.p(x - 10, -4), c.p(x + lean, h), c.p(x + 10, -4)], fill=col)
    elif kind == "flowers":
        ch = look[1]
        for x, y, s in ((-8, 40, 62), (308, 48, 58)):
            c.put(emoji(ch, s, rotate=(20 if frame == 0 else -20)), x, y + 6 * frame)
    elif kind == "rays":
        col = look[1]
        cx, cy = c.p(150, 145)
        for i in range(14):
            a = math.radians(i * (360 / 14) + frame * (180 / 14))
            a0, a1 = a - 0.11, a + 0.11
            colour = rgba(col, 150) if i % 2 else rgba(lighter(col, 0.4), 150)
            r0, r1 = 60, 205
            c.poly([(cx + r0 * math.cos(a0), cy + r0 * math.sin(a0)),
                    (cx + r1 * math.cos(a - 0.2), cy + r1 * math.sin(a - 0.2)),
                    (cx + r1 * math.cos(a + 0.2), cy + r1 * math.sin(a + 0.2)),
                    (cx + r0 * math.cos(a1), cy + r0 * math.sin(a1))], fill=colour)
    elif kind == "drops":
        pts = [[(25, 70, 40), (285, 95, 34)], [(15, 110, 34), (295, 60, 40)]]
        for x, y, s in pts[frame % 2]:
            c.put(emoji("\U0001F4A7", s), x, y)
    elif kind == "ripples":
        for i in range(2 + frame):
            rx, ry = 120 + 34 * i, 18 + 7 * i
            px, py = c.p(150, 16)
            c.ellipse((px - rx, py - ry, px + rx, py + ry), outline=(60, 150, 230, 200), width=6)
    elif kind == "butterflies":
        spots = [(20, 270), (60, 310), (280, 300)]
        x, y = spots[frame % 3]
        c.put(emoji("\U0001F98B", 56, rotate=(-15 + 15 * frame)), x, y)
    elif kind == "bees":
        spots = [(285, 285), (25, 300)]
        x, y = spots[frame % 2]
        c.put(emoji("\U0001F41D", 52, rotate=(10 if frame else -10)), x, y)
    elif kind == "buzz":
        for side in (-1, 1):
            for i in range(2):
                x = 150 + side * (70 + 22 * i + 10 * frame)
                y = 270 + 14 * frame
                px, py = c.p(x, y)
                c.arc((px - 22, py - 22, px + 22, py + 22), (-60 if side > 0 else 120) - 20 * frame,
                      (60 if side > 0 else 240) - 20 * frame, (90, 90, 120, 230), 5)
    elif kind == "snow":
        spots = [[(10, 250, 66), (300, 200, 56), (30, 60, 48)], [(25, 200, 56), (290, 260, 66),
                                                                 (285, 70, 48)]]
        for x, y, s in spots[frame % 2]:
            flake = emoji("\u2744\uFE0F", s, rotate=20 * frame)
            c.put(soft_shadow(flake, offset=(0, 0), blur=3, alpha=160), x, y)
    elif kind == "still":
        _k, ch, (x, y), s = look
        c.put(emoji(ch, s), x, y)
    elif kind == "light":
        # A twinkling light: a glowing star with a soft halo.
        glow = Canvas(120, 120)
        for r, a in ((54, 40), (40, 70), (28, 110)):
            glow.circle(60, 60, r, fill=(255, 240, 120, a))
        glow.poly(star_points(60, 60, 34, 13, n=4, rot=-90), fill=(255, 255, 255, 255))
        glow.poly(star_points(60, 60, 24, 8, n=4, rot=-90), fill=(255, 220, 40, 255))
        pos = dict((num, pos) for num, pos, *_ in FIGURES[k])[5]
        c.put(glow.image(), pos[0], pos[1])
    else:
        raise ValueError(kind)
    return c.image()


# [SECTION] Puzzle

BOARD = 600  # the board's height; it stands at (405, 443): spans y 143..743, clear of the tray
PUZZLE_X, PUZZLE_Y = 405, 443
# The game's tray: pieces drawn at 0.4 scale, centred at these x for 4, 5 and 6 pieces. A
# piece must stay inside the window at the outer spots.
TRAY_SCALE = 0.4
TRAY_X = {4: [115, 295, 475, 655], 5: [80, 240, 400, 560, 720], 6: [80, 200, 320, 440, 560, 680]}


def max_tray_piece_w(n):
    return 2 * min(TRAY_X[n][0], 768 - TRAY_X[n][-1]) / TRAY_SCALE


def board_width(n):
    # Five pieces cannot cover a 600 px square with none wider than the 5-piece tray allows
    # (240 px: each row would need three pieces, each column two, so six), so that board
    # is narrower.
    return 480 if n == 5 else BOARD


def piece_cells(n):
    """Piece rectangles on the board, in board pixels (x0, y0 from the top, x1, y1)."""
    h = BOARD // 2
    if n == 4:
        return [(c * 300, r * h, c * 300 + 300, r * h + h) for r in range(2) for c in range(2)]
    if n == 5:
        return ([(c * 240, 0, c * 240 + 240, h) for c in range(2)]
                + [(c * 160, h, c * 160 + 160, BOARD) for c in range(3)])
    return [(c * 200, r * h, c * 200 + 200, r * h + h) for r in range(2) for c in range(3)]


def piece_count(level):
    return (4, 5, 6)[(level - 1) % 3]


def puzzle_scene(k, ch, w):
    """The finished puzzle picture: the animal in a little landscape, edge to edge, so every
    piece cut from it is a plain rectangle that covers its place on the board exactly."""
    sky = Image.new("RGBA", (w, BOARD), (170, 225, 255, 255))
    # Flat colours: they stay clean when the picture is reduced to a palette.
    g = Canvas(w, BOARD)
    g.circle(w - 110, 100, 50, fill=(255, 220, 60, 255))
    for cx, cy, s in ((120, 120, 34), (w / 2 + 30, 80, 26)):
        for dx, dy, r in ((0, 0, 1.0), (-0.9, 0.25, 0.7), (0.9, 0.25, 0.75)):
            g.circle(cx + dx * s, cy + dy * s, r * s, fill=(255, 255, 255, 240))
    pts = [(x, 440 + 24 * math.sin(x / 70.0 + k)) for x in range(0, w + 1, 8)]
    g.poly([(0, BOARD)] + pts + [(w, BOARD)], fill=(120, 205, 85, 255))
    pts = [(x, 515 + 16 * math.sin(x / 55.0 + 2 * k)) for x in range(0, w + 1, 8)]
    g.poly([(0, BOARD)] + pts + [(w, BOARD)], fill=(95, 185, 70, 255))
    sky.alpha_composite(g.image())
    e = soft_shadow(emoji(ch, min(420, w - 60)), offset=(0, 10), blur=8, alpha=80)
    sky.alpha_composite(e, ((w - e.width) // 2, BOARD - 20 - e.height + 28))
    return sky


def puzzles():
    levels = {}
    for k, (name, ch, col, _s) in enumerate(ANIMALS, 1):
        n = piece_count(k)
        w = board_width(n)
        left, bottom = PUZZLE_X - w // 2, PUZZLE_Y - BOARD // 2
        done = puzzle_scene(k, ch, w)
        save("Main_in_penal-org_%d.png" % k, done)
        # Unsolved board: a faded picture with each piece's place outlined along its edges,
        # where a placed piece's own white edge covers the outline.
        grey = done.convert("LA").convert("RGBA")
        faded = Image.blend(grey, Image.new("RGBA", done.size, (255, 255, 255, 255)), 0.68)
        c = Canvas(w, BOARD)
        pieces = []
        for p, (x0, y0, x1, y1) in enumerate(piece_cells(n), 1):
            assert x1 - x0 <= max_tray_piece_w(n), (k, p)
            c.rrect((x0, y0, x1, y1), 0, outline=(255, 255, 255, 255), width=5)
            c.rrect((x0 + 5, y0 + 5, x1 - 5, y1 - 5), 0, outline=rgba(col), width=3)
            piece = done.crop((x0, y0, x1, y1))
            edge = Canvas(x1 - x0, y1 - y0)
            edge.rrect((0, 0, x1 - x0, y1 - y0), 0, outline=(255, 255, 255, 255), width=5)
            piece.alpha_composite(edge.image())
            save("main_text_%d_%d.png" % (k, p), piece)
            pieces.append((left + (x0 + x1) // 2, bottom + BOARD - (y0 + y1) // 2))
        faded.alpha_composite(c.image())
        save("Main_in_penal_%d.png" % k, faded)
        save("Main_txt_in_penal_%d.png" % k, caption(330, 100, name, col, 70))
        levels[k] = pieces
    # The drop probe: only its size matters (it is drawn behind the background).
    c = Canvas(60, 60)
    c.circle(30, 30, 28, fill=rgba(RED))
    icon_cross(c, 30, 30, 16)
    save("Close_btn.png", c.image())
    return levels


# [SECTION] Spelling

LETTER_COLOURS = [RED, ORANGE, GREEN, BLUE, PURPLE, PINK, TEAL]
TILE = 72  # a letter tile's drawn size inside its 92 px picture: as large as a finger needs,
           # and small enough at its home spot (y 635) to stay clear of the sound buttons


def spelling():
    for k, pair in enumerate(ITEMS, 1):
        for j, a in enumerate(pair, 1):
            name, ch, col, _s = ANIMALS[a - 1]
            save("animal_%d_%d.png" % (k, j), badge(270, ch))
    # The sound buttons sit between two home spots of the tiles above (bottom at y 599) and
    # the slots of a seven-letter word below (top at y 519 and 109): their circles fill the
    # band between, the tiles and slots are drawn inside their pictures (see TILE).
    save("spalling_sound_btn.png", round_button_wh(72, 84, BLUE, icon_speaker, r=33, cy=45))
    save("spalling_sound_btn1.png", round_button_wh(72, 84, ORANGE, icon_note, r=33, cy=45))
    c = Canvas(100, 100)
    c.rrect((6, 6, 94, 94), 16, fill=(255, 255, 255, 200), outline=(90, 120, 200, 255), width=5)
    c.rrect((16, 78, 84, 84), 3, fill=(90, 120, 200, 160))
    save("spalling_box.png", c.image())
    for code, letter in enumerate(ALPHABET, 1):
        save("splling_%d.png" % code, letter_tile(code, letter))


def letter_tile(code, letter):
    """The tile of letter code `code` showing `letter` (shortened to fit for a wide letter)."""
    col = LETTER_COLOURS[(code - 1) % len(LETTER_COLOURS)]
    c = Canvas(92, 92)
    a, b = 46 - TILE / 2, 46 + TILE / 2
    c.rrect((a, a + 3, b, b), 15, fill=darker(rgba(col), 0.55))
    c.rrect((a, a, b, b - 3), 15, fill=WHITE)
    c.rrect((a + 4, a + 4, b - 4, b - 7), 12, fill=rgba(col))
    c.text(46, 44, letter, fit_text_size(letter, TILE - 8, 50, stroke=4), fill=WHITE,
           stroke=darker(rgba(col), 0.45), stroke_w=4)
    return c.image()


def round_button_wh(w, h, fill, icon, r=None, cy=None):
    """A round button on a w x h picture: radius r (fits the width by default) centred at
    (w / 2, cy) (the middle by default)."""
    c = Canvas(w, h)
    r = w / 2 - 3 if r is None else r
    cy = h / 2 - 2 if cy is None else cy
    glossy_circle(c, w / 2, cy, r, fill)
    icon(c, w / 2, cy, r * 0.62)
    return c.image()


# [SECTION] Balloons, particles, quiz marks

BALLOON_COLOURS = [RED, BLUE, GREEN, YELLOW]


def balloon_shape(c, cx, cy, rx, ry, col):
    c.line([(cx, cy + ry), (cx - 6, cy + ry + 30), (cx + 5, cy + ry + 60)], (120, 120, 140, 255), 3)
    c.poly([(cx - 9, cy + ry + 10), (cx + 9, cy + ry + 10), (cx, cy + ry - 4)], fill=darker(col, 0.8))
    c.ellipse((cx - rx, cy - ry, cx + rx, cy + ry), fill=col)
    c.ellipse((cx - rx * 0.55, cy - ry * 0.75, cx - rx * 0.05, cy - ry * 0.25),
              fill=(255, 255, 255, 120))


def burst_frame(c, cx, cy, rx, ry, col, f):
    """Frame f (1..5) of a pop: a flash, then shreds flying out and fading."""
    if f == 1:
        c.ellipse((cx - rx * 1.08, cy - ry * 1.05, cx + rx * 1.08, cy + ry * 1.05), fill=col)
        c.poly(star_points(cx, cy, rx * 0.9, rx * 0.35, n=8), fill=(255, 255, 255, 230))
        return
    spread = 0.45 + 0.3 * (f - 2)
    alpha = max(60, 255 - 50 * (f - 2))
    for i in range(8):
        a = math.radians(i * 45 + 20 * f)
        x, y = cx + rx * 1.2 * spread * math.cos(a) * 1.6, cy + ry * spread * math.sin(a) * 1.3
        s = max(5, 15 - 2 * f)
        c.poly([(x - s, y - s * 0.5), (x + s, y - s), (x + s * 0.6, y + s), (x - s * 0.8, y + s * 0.6)],
               fill=rgba(col, alpha))
    for i in range(6):
        a = math.radians(i * 60 + 30)
        r0, r1 = rx * (0.3 + 0.25 * f), rx * (0.5 + 0.3 * f)
        c.line([(cx + r0 * math.cos(a), cy + r0 * math.sin(a)), (cx + r1 * math.cos(a), cy + r1 * math.sin(a))],
               (255, 230, 80, alpha), 4)


def balloons():
    w, h = 130, 196
    for i, col in enumerate(BALLOON_COLOURS, 1):
        col = rgba(col)
        c = Canvas(w, h)
        balloon_shape(c, 65, 70, 58, 66, col)
        save("balloon%d.png" % i, c.image())
        for f in range(1, 6):
            c = Canvas(w, h)
            burst_frame(c, 65, 70, 58, 66, col, f)
            save("balloon%d_%d.png" % (i, f), c.image())
    # The balloon game's balloon: 100 px wide, the animal's picture hangs under
    # it at (50, 50) (y up) at 0.4 scale, so the balloon itself is the top part.
    w, h = 100, 262
    col = rgba((255, 110, 170))
    for f in range(1, 6):
        c = Canvas(w, h)
        top = 6
        if f == 1:
            c.line([(50, top + 112), (42, top + 128), (54, top + 144), (50, h - 96)],
                   (120, 120, 140, 255), 3)
            c.poly([(42, top + 122), (58, top + 122), (50, top + 108)], fill=darker(col, 0.8))
            c.ellipse((4, top, 96, top + 114), fill=col)
            c.ellipse((20, top + 14, 46, top + 48), fill=(255, 255, 255, 120))
        else:
            burst_frame(c, 50, top + 57, 44, 55, col, f - 1 if f > 2 else 1)
        save("bollon_%d.png" % f, c.image())

    # Particle texture (white, tinted by the particle colours) and the burst.
    c = Canvas(32, 32)
    c.circle(16, 16, 15, fill=(255, 255, 255, 70))
    c.poly(star_points(16, 16, 15, 6.5), fill=WHITE)
    save("fruit_particle.png", c.image(), palette=False)

    c = Canvas(150, 150)
    c.circle(75, 78, 70, fill=(20, 110, 40, 255))
    c.circle(75, 75, 70, fill=WHITE)
    c.circle(75, 75, 63, fill=rgba(GREEN))
    icon_check(c, 75, 75, 44)
    save("Right_1.png", c.image())
    c = Canvas(150, 150)
    c.circle(75, 78, 70, fill=(130, 20, 20, 255))
    c.circle(75, 75, 70, fill=WHITE)
    c.circle(75, 75, 63, fill=rgba(RED))
    icon_cross(c, 75, 75, 40)
    save("Right_2.png", c.image())


# [SECTION] Data files

PLIST_HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n'
              '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
              '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n<plist version="1.0">\n')


def level_data(levels):
    out = [PLIST_HEAD, "<dict>\n\t<key>Image</key>\n\t<dict>\n"]
    for k in range(1, 19):
        out.append("\t\t<key>level_%d_main</key>\n\t\t<dict>\n" % k)
        for p, (x, y) in enumerate(levels[k], 1):
            out.append("\t\t\t<key>%d</key>\n\t\t\t<dict>\n\t\t\t\t<key>X</key>\n\t\t\t\t<integer>%d"
                       "</integer>\n\t\t\t\t<key>Y</key>\n\t\t\t\t<integer>%d</integer>\n\t\t\t</dict>\n"
                       % (p, x, y))
        out.append("\t\t</dict>\n")
    for k, pair in enumerate(ITEMS, 1):
        out.append("\t\t<key>item_%d</key>\n\t\t<dict>\n" % k)
        for w, a in enumerate(pair, 1):
            word = ANIMALS[a - 1][0]
            out.append("\t\t\t<key>%d</key>\n\t\t\t<dict>\n" % w)
            if a != 2 * k - 2 + w:  # another animal than the item's own
                out.append("\t\t\t\t<key>animal</key>\n\t\t\t\t<integer>%d</integer>\n" % a)
            for slot in range(1, 8):
                code = ALPHABET.index(word[slot - 1]) + 1 if slot <= len(word) else 0
                out.append("\t\t\t\t<key>%d</key>\n\t\t\t\t<integer>%d</integer>\n" % (slot, code))
            out.append("\t\t\t</dict>\n")
        out.append("\t\t</dict>\n")
    out.append("\t</dict>\n</dict>\n</plist>\n")
    write_text("GetData.plist", "".join(out))


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def words_file():
    """Words.plist: the letter of each tile code and each animal's word, the one its card shows,
    its voice says and the spelling game spells (the asset checker reads the spelling data
    back through it)."""
    out = [PLIST_HEAD, "<dict>\n\t<key>alphabet</key>\n\t<string>%s</string>\n" % xml_text(ALPHABET)]
    for k, animal in enumerate(ANIMALS, 1):
        out.append("\t<key>animal_%d</key>\n\t<string>%s</string>\n" % (k, xml_text(animal.name)))
    out.append("</dict>\n</plist>\n")
    write_text("Words.plist", "".join(out))


PARTICLES = [
    ("maxParticles", "integer", 70), ("duration", "real", 0.3),
    ("particleLifespan", "real", 0.8), ("particleLifespanVariance", "real", 0.3),
    ("angle", "real", 90), ("angleVariance", "real", 180),
    ("speed", "real", 260), ("speedVariance", "real", 90),
    ("gravityx", "real", 0), ("gravityy", "real", -420),
    ("radialAcceleration", "real", 0), ("radialAccelVariance", "real", 0),
    ("tangentialAcceleration", "real", 0), ("tangentialAccelVariance", "real", 0),
    ("startParticleSize", "real", 34), ("startParticleSizeVariance", "real", 12),
    ("finishParticleSize", "real", 12), ("finishParticleSizeVariance", "real", 6),
    ("rotationStart", "real", 0), ("rotationStartVariance", "real", 180),
    ("rotationEnd", "real", 360), ("rotationEndVariance", "real", 180),
    ("startColorRed", "real", 1.0), ("startColorGreen", "real", 0.75),
    ("startColorBlue", "real", 0.25), ("startColorAlpha", "real", 1.0),
    ("startColorVarianceRed", "real", 0.0), ("startColorVarianceGreen", "real", 0.25),
    ("startColorVarianceBlue", "real", 0.75), ("startColorVarianceAlpha", "real", 0.0),
    ("finishColorRed", "real", 1.0), ("finishColorGreen", "real", 0.4),
    ("finishColorBlue", "real", 0.8), ("finishColorAlpha", "real", 0.0),
    ("finishColorVarianceRed", "real", 0.0), ("finishColorVarianceGreen", "real", 0.3),
    ("finishColorVarianceBlue", "real", 0.2), ("finishColorVarianceAlpha", "real", 0.0),
    ("sourcePositionx", "real", 0), ("sourcePositiony", "real", 0),
    ("sourcePositionVariancex", "real", 30), ("sourcePositionVariancey", "real", 30),
    ("emitterType", "integer", 0),
    ("maxRadius", "real", 0), ("maxRadiusVariance", "real", 0), ("minRadius", "real", 0),
    ("rotatePerSecond", "real", 0), ("rotatePerSecondVariance", "real", 0),
    ("blendFuncSource", "integer", 770), ("blendFuncDestination", "integer", 1),
    ("textureFileName", "string", "fruit_particle.png"),
]


def particle_file():
    out = [PLIST_HEAD, "<dict>\n"]
    for key, kind, value in PARTICLES:
        text = ("%g" % value) if kind == "real" else str(value)
        out.append("\t<key>%s</key>\n\t<%s>%s</%s>\n" % (key, kind, text, kind))
    out.append("</dict>\n</plist>\n")
    write_text("fruit.plist", "".join(out))


LICENSES = """# Licences of the bundled assets

Every file in this folder is written by `tools/gen_assets/gen_assets.py`
(`/usr/bin/python3 tools/gen_assets/gen_assets.py` regenerates them, byte for
byte) from the sources below. What is not named here is drawn by the generator
itself and is covered by the project's licence (GPL-3.0-or-later, see LICENSE).

## Pictures

* **Twemoji** graphics, Copyright 2019-2024 Twitter, Inc and other
  contributors, licensed under **CC-BY 4.0**
  (https://creativecommons.org/licenses/by/4.0/), from the npm package
  `@twemoji/svg` 15.0.0 (package code MIT, Copyright 2023 Samuel Kopp),
  rendered from their SVG files by librsvg's `rsvg-convert` at the size they
  are shown, and composed with the generator's own shapes. Files that show
  them: the animals and their decorations in `animals.png`,
  `card_panel_objects.png`, `animal_level_*.png`, `animal_levle_*.png`,
  `play_item_*.png`, `animal_*_*.png`, `Main_in_penal_*.png`,
  `Main_in_penal-org_*.png`, `main_text_*_*.png`, and the mode icons in
  `level_1.png` .. `level_5.png`.
* Letters, names and titles are set in **DejaVu Sans Bold** (Bitstream Vera
  licence with public-domain DejaVu changes, Debian's `fonts-dejavu-core`),
  which allows text rendered with it to be used freely: `card_text_*.png`,
  `Main_txt_in_penal_*.png`, `splling_*.png`, `level_*.png`, `title_*.png`,
  `exit_title_3_2.png`.
* All other shapes (buttons, boards, balloons, backgrounds, frames, the sun,
  the lock badge) are drawn by the generator.

## Sounds

* **Animal calls** (`sound_2_1.mp3` .. `sound_2_18.mp3`): cut, faded and
  levelled from the recordings of Debian's `tuxpaint-stamps-default`
  (Tux Paint stamps, Copyright 2002-2022 Bill Kendrick and the Tux Paint
  contributors), licensed under the **GNU GPL, version 2 or later**; these
  files are distributed under GPL-3.0-or-later as part of this project. The
  recording behind each file is named in `tools/gen_assets/animals.py`.
* **Spoken names** (`sound_1_1.mp3` .. `sound_1_18.mp3`): synthesised by the
  **Festival** speech synthesiser with the voice `cmu_us_slt_arctic_hts`
  (Debian's `festvox-us-slt-hts`, Copyright 2003 Carnegie Mellon University,
  2001-2010 Nagoya Institute of Technology; free licences of the EST family
  and BSD-3-clause that allow any use of the voice and of speech made with
  it).
* **Effects** (the other `.mp3` files) are synthesised by **SoX**. All sounds
  are encoded to MP3 by **LAME**. Neither program's licence applies to its
  output.

## Data

* `GetData.plist` (puzzle piece places and spelling words) and `fruit.plist`
  (the particle burst) are written by the generator from its own tables.
"""


def main(argv):
    global OUT
    args = [a for a in argv if not a.startswith("--")]
    here = os.path.dirname(os.path.abspath(__file__))
    OUT = args[0] if args else os.path.join(here, "..", "..", "assets")
    os.makedirs(OUT, exist_ok=True)
    backgrounds()
    main_screen()
    menus()
    card_screen()
    levels = puzzles()
    spelling()
    balloons()
    level_data(levels)
    words_file()
    particle_file()
    write_text("LICENSES.md", LICENSES)
    if "--no-sounds" not in argv:
        WRITTEN.extend(sounds.write_all(OUT, ANIMALS))
    print("wrote %d files to %s" % (len(WRITTEN), os.path.normpath(OUT)))


if __name__ == "__main__":
    main(sys.argv[1:])
