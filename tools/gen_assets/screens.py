"""Mock-ups of the game's screens built from the pack at the positions the
screens use (design space 768 x 1024, y up, pictures placed by their centre).
Used by contact_sheet.py to show how the pictures fit together."""

import os

from PIL import Image

from animals import FIGURES, family


class Screen:
    def __init__(self, folder):
        self.folder = folder
        self.img = Image.new("RGBA", (768, 1024), (0, 0, 0, 255))

    def pic(self, name):
        return Image.open(os.path.join(self.folder, name)).convert("RGBA")

    def put(self, name, x, y, sx=1.0, sy=None, into=None, alpha=255):
        p = self.pic(name) if isinstance(name, str) else name
        sy = sx if sy is None else sy
        if sx != 1.0 or sy != 1.0:
            p = p.resize((max(1, round(p.width * sx)), max(1, round(p.height * sy))), Image.LANCZOS)
        if alpha != 255:
            p.putalpha(p.getchannel("A").point(lambda v: v * alpha // 255))
        target = self.img if into is None else into
        target.alpha_composite(p, (round(x - p.width / 2), round(target.height - y - p.height / 2)))
        return p


def figure_image(s, k):
    body = s.pic(family(k) + "%d.png" % k)
    pad = 170
    out = Image.new("RGBA", (body.width + 2 * pad, body.height + 2 * pad), (0, 0, 0, 0))
    for front in (False, True):
        if front:
            out.alpha_composite(body, (pad, pad))
        for num, pos, z, frames, _t in FIGURES[k]:
            if (z >= 0) != front or frames == "blink":
                continue
            p = s.pic(family(k) + "%d_%d.png" % (k, num))
            out.alpha_composite(p, (pad + pos[0] - p.width // 2, pad + body.height - pos[1] - p.height // 2))
    return out


def main_screen(f):
    s = Screen(f)
    s.put("main_bg_ipad.png", 384, 512)
    s.put("animals.png", 378, 361)
    board = s.pic("main_board.png")
    t2, t1 = s.pic("title_2.png"), s.pic("title_1.png")
    board.alpha_composite(t2, (312 - t2.width // 2, board.height - 144 - t2.height // 2))
    board.alpha_composite(t1, (316 - t1.width // 2, board.height - 57 - t1.height // 2))
    s.put(board, 372, 872)
    s.put("paly button.png", 380, 455)
    s.put("video.png", 85, 555, 0.8)
    s.put("moreapps.png", 710, 555, 0.8)
    return s.img


def mode_chooser(f):
    s = Screen(f)
    s.put("main_bg_ipad.png", 384, 512)
    s.put("levle_board.png", 389, 491)
    for i, (x, y) in enumerate([(387, 775), (396, 607), (390, 435), (398, 272), (374, 98)], 1):
        s.put("level_%d.png" % i, x, y)
        if i == 2:
            shade = s.pic("level_2.png")
            black = Image.new("RGBA", shade.size, (0, 0, 0, 255))
            black.putalpha(shade.getchannel("A").point(lambda v: v * 150 // 255))
            s.put(black, x, y)
            s.put("LS_Video.png", x, y)
    s.put("Setting_2.png", 72, 850)
    return s.img


def settings(s, open_=True):
    if open_:
        s.put("Setting_3.png", 60, 680)
        s.put("Setting_2.png", 60, 780)
    s.put("Setting_1.png", 60, 880)


def card_screen(f, k=1):
    s = Screen(f)
    s.put("card_bg_ipad.png", 384, 512)
    s.put("card_panel_objects.png", 396, 556)
    s.put("card_sury1.png", 236, 799)
    sun = s.pic("card_sury.png")
    s.put("card_sun_eye.png", 41, 47, into=sun)
    s.put(sun, 236, 799)
    s.put("card_paly button.png", 213, 291)
    s.put("next button.png", 690, 85)
    s.put("card_text_%d.png" % k, 367, 89)
    s.put("back button.png", 72, 85, alpha=150)
    s.put(figure_image(s, k), 426, 510)
    settings(s, False)
    return s.img


def puzzle(f, k=2, placed=2):
    s = Screen(f)
    s.put("puzzle_bg_ipad.png", 384, 512)
    s.put("Main_txt_in_penal_%d.png" % k, 376, 833)
    s.put("Main_in_penal_%d.png" % k, 405, 443)
    import xml.etree.ElementTree as ET
    root = ET.parse(os.path.join(f, "GetData.plist")).getroot()[0]

    def d(node):
        it = list(node)
        return {it[i].text: it[i + 1] for i in range(0, len(it), 2)}
    level = d(d(d(root)["Image"])["level_%d_main" % k])
    n = len(level)
    xs = {4: [115, 295, 475, 655], 5: [80, 240, 400, 560, 720], 6: [80, 200, 320, 440, 560, 680]}[n]
    for p in range(1, n + 1):
        pd = d(level[str(p)])
        if p <= placed:
            s.put("main_text_%d_%d.png" % (k, p), int(pd["X"].text), int(pd["Y"].text))
        else:
            s.put("main_text_%d_%d.png" % (k, p), xs[n - p], 67, 0.4)
    s.put("next button.png", 588, 828)
    s.put("back button.png", 159, 828)
    settings(s, False)
    return s.img


def spelling(f, k=1):
    s = Screen(f)
    s.put("selling_bg_ipad.png", 384, 512)
    s.put("animal_%d_1.png" % k, 171, 670)
    s.put("animal_%d_2.png" % k, 174, 270)
    s.put("next button.png", 552, 865)
    s.put("back button.png", 239, 865, alpha=150)
    for x, y, name in ((700, 565, "spalling_sound_btn.png"), (625, 565, "spalling_sound_btn1.png"),
                       (700, 150, "spalling_sound_btn.png"), (625, 150, "spalling_sound_btn1.png")):
        s.put(name, x, y)
    words = ("LION", "COW")
    up = [(380, 740), (490, 740), (600, 740), (710, 740), (365, 635), (475, 635), (585, 635)]
    lo = [(365, 365), (475, 365), (585, 365), (695, 365), (435, 240), (545, 240), (655, 240)]
    for row, (word, homes, y) in enumerate(((words[0], up, 475), (words[1], lo, 65))):
        for j in range(7):
            if j < len(word):
                s.put("spalling_box.png", 60 + 110 * j, y)
        for j, ch in enumerate(word):
            code = ord(ch) - 64
            if j == 0:
                s.put("splling_%d.png" % code, 60, y, 0.8)
            else:
                s.put("splling_%d.png" % code, *homes[(j * 3) % 7])
    settings(s, True)
    return s.img


def chooser(f, k=3):
    s = Screen(f)
    s.put("play_bg_ipad.png", 384, 512)
    s.put("card_panel_objects.png", 396, 556)
    s.put("card_text_%d.png" % k, 367, 89)
    s.put("play_item_%d.png" % k, 426, 510)
    s.put("next button.png", 690, 85)
    s.put("back button.png", 72, 85)
    s.put("card_paly button.png", 417, 449)
    settings(s, False)
    return s.img


def balloon_game(f):
    s = Screen(f)
    s.put("play_area_bg_ipad.png", 384, 512)
    for i, (x, y, a, frame) in enumerate(((150, 300, 4, 1), (420, 620, 9, 1), (620, 420, 4, 3),
                                          (300, 820, 12, 1))):
        b = s.pic("bollon_%d.png" % frame)
        item = s.pic("play_item_%d.png" % a).resize((96, 96), Image.LANCZOS)
        b.alpha_composite(item, (50 - 48, b.height - 50 - 48))
        s.put(b, x, y)
    s.put("balloon1.png", 560, 160)
    s.put("balloon1_3.png", 690, 700)
    settings(s, False)
    return s.img


def quiz(f, k=5):
    s = Screen(f)
    s.put("quiz_bg_ipad.png", 384, 512)
    s.put("card_text_%d.png" % k, 388, 458)
    s.put("next button.png", 552, 865)
    s.put("back button.png", 239, 865)
    for (x, y), a in zip([(204, 684), (604, 671), (163, 230), (601, 220)], (k, 2, 9, 14)):
        s.put("play_item_%d.png" % a, x, y, 0.7)
    s.put("Right_2.png", 604, 671)
    settings(s, False)
    return s.img


def exit_popup(f):
    s = Screen(f)
    s.img = card_screen(f, 7)
    s.put("Loading_Potrait_bachkground.png", 384, 512)
    s.put("Loading_Potrait_bachkground.png", 384, 512, 1.5)
    s.put("exit_title_3_2.png", 400, 684)
    s.put("exit_no.png", 536, 484)
    s.put("exit_more.png", 357, 484)
    s.put("exit_yes.png", 165, 484)
    return s.img


SCREENS = [("main screen", main_screen), ("mode chooser", mode_chooser), ("animal card", card_screen),
           ("exit popup", exit_popup), ("puzzle", puzzle), ("spelling", spelling),
           ("play item chooser", chooser), ("balloon game", balloon_game), ("quiz", quiz)]
