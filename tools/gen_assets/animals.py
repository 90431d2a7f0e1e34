"""The 18 animals and the layered card figures.

Animal k (1..18) is ANIMALS[k - 1]: its name (at most 7 letters, so it fits the
spelling game's seven slots), the emoji whose picture is drawn for it, a bright
theme colour used on its captions, and the recording of its call. Spelling item
k asks for animals 2k - 1 and 2k, so the letters of the level data follow this
order. A pack in another language keeps the order and replaces the names and
spoken words (see sounds.py).
"""

from collections import namedtuple

# call: a recording in Debian's tuxpaint-stamps-default (under CALLS_DIR), and the
# part of it that is used: (start, length) in seconds.
Animal = namedtuple("Animal", "name emoji colour call")

CALLS_DIR = "/usr/share/tuxpaint/stamps/animals"

ANIMALS = [
    Animal("LION", "\U0001F981", (242, 153, 0), ("mammals/cats/lion.ogg", 0.0, 1.9)),
    Animal("COW", "\U0001F404", (60, 150, 230), ("mammals/bovines/cow.ogg", 0.0, 1.2)),
    Animal("DOG", "\U0001F415", (226, 92, 60), ("mammals/dogs/dog.ogg", 0.0, 1.0)),
    Animal("DOLPHIN", "\U0001F42C", (30, 150, 200), ("mammals/aquatic/dolphin.ogg", 0.0, 2.1)),
    Animal("DUCK", "\U0001F986", (40, 170, 110), ("birds/duck.ogg", 0.0, 2.1)),
    Animal("PIG", "\U0001F416", (230, 90, 140), ("mammals/pig.ogg", 0.0, 0.6)),
    Animal("SHEEP", "\U0001F411", (120, 110, 220), ("mammals/bovines/sheep.ogg", 0.0, 1.2)),
    Animal("HORSE", "\U0001F40E", (200, 120, 40), ("mammals/equines/horse.ogg", 0.0, 2.1)),
    Animal("FROG", "\U0001F438", (70, 170, 40), ("amphibians/frog.ogg", 0.0, 1.6)),
    Animal("OWL", "\U0001F989", (150, 90, 200), ("birds/owl.ogg", 0.0, 1.3)),
    Animal("MONKEY", "\U0001F412", (220, 130, 30), ("mammals/apes/chimp.ogg", 0.0, 2.1)),
    Animal("TIGER", "\U0001F405", (240, 110, 20), ("mammals/cats/tiger.ogg", 0.0, 2.1)),
    Animal("ROOSTER", "\U0001F413", (220, 60, 60), ("birds/rooster.ogg", 0.0, 1.9)),
    Animal("BEE", "\U0001F41D", (230, 170, 0), ("insects/bee.ogg", 0.0, 2.1)),
    Animal("DONKEY", "\U0001FACF", (130, 120, 160), ("mammals/equines/donkey.ogg", 0.0, 2.1)),
    Animal("MOUSE", "\U0001F401", (110, 130, 200), ("mammals/rodents/mouse.ogg", 0.0, 1.4)),
    Animal("BEAR", "\U0001F43B", (170, 100, 60), ("mammals/bears/bear.ogg", 0.0, 2.1)),
    Animal("PENGUIN", "\U0001F427", (40, 120, 200), ("birds/penguin.ogg", 0.0, 2.1)),
]

assert len(ANIMALS) == 18 and all(len(a.name) <= 7 for a in ANIMALS)

# Animals whose card figure pictures use the "animal_levle_" family.
LEVLE_FAMILY = {1, 3, 5, 8, 18}


def family(k):
    return "animal_levle_" if k in LEVLE_FAMILY else "animal_level_"


# Card figure parts, in back-to-front order: (picture number, position in body
# pixels from the body's lower-left corner, z, frames, seconds per frame).
# frames is None for a still part and "blink" for a blinking one.
FIGURES = {
    1: [(3, (136, 207), 2, [3, 4], 0.9), (1, (145, 204), 2, [1, 2], 0.6)],
    2: [(1, (213, 170), -2, [1, 2], 0.6), (3, (222, 166), -2, [3, 4], 0.6),
        (5, (70, 271), 2, "blink", 0)],
    3: [(1, (234, 148), -2, [1, 2], 0.6), (3, (226, 149), 2, [3, 4], 0.9)],
    4: [(3, (184, 163), -2, [3, 4], 0.6), (1, (183, 155), 2, [1, 2], 0.6),
        (5, (103, 272), 2, "blink", 0)],
    5: [(3, (206, 139), 2, [3, 4], 0.9), (1, (176, 138), 2, [1, 2], 0.6)],
    6: [(1, (213, 170), -2, [1, 2], 0.6), (3, (222, 166), -2, [3, 4], 0.5),
        (7, (215, 172), -2, [7, 8, 9], 0.3), (5, (215, 172), 2, [5, 6], 0.8)],
    7: [(3, (37, 117), -2, None, 0), (6, (104, 146), -2, None, 0),
        (1, (94, 134), 2, [1, 2], 0.6), (4, (79, 118), 2, [4, 5], 0.5)],
    8: [(1, (176, 138), -2, [1, 2], 0.6), (3, (187, 158), 2, [3, 4], 0.9)],
    9: [(4, (198, 108), -2, [4, 5], 0.5), (1, (144, 130), 2, [1, 2], 0.6),
        (6, (173, 152), 2, None, 0), (3, (176, 154), 2, None, 0)],
    10: [(2, (106, 135), -2, [2, 3], 0.6), (1, (104, 146), 2, None, 0),
         (4, (94, 134), 2, [4, 5], 0.5), (8, (104, 135), 2, None, 0),
         (6, (108, 146), 2, [6, 7], 0.8)],
    11: [(9, (167, 156), -2, [9, 10], 0.8), (11, (168, 158), -2, [11, 12], 0.8),
         (1, (159, 146), 2, [1, 2], 0.6), (3, (160, 154), 2, None, 0),
         (4, (160, 150), 2, [4, 5], 0.5), (6, (166, 159), 2, [6, 7], 0.8),
         (8, (167, 162), 2, None, 0)],
    12: [(7, (120, 144), -2, [7, 8], 0.8), (1, (103, 158), 1, [1, 2], 0.6),
         (3, (100, 172), 2, [3, 4], 0.5), (5, (94, 134), 2, [5, 6], 0.8)],
    13: [(1, (194, 180), 1, [1, 2], 0.6), (3, (192, 178), 2, [3, 4], 0.5),
         (5, (200, 175), 2, [5, 6], 0.8), (7, (189, 175), 2, [7, 8], 0.8)],
    14: [(5, (123, 158), -2, [5, 6], 0.8), (1, (136, 155), 1, [1, 2], 0.6),
         (3, (128, 164), 2, [3, 4], 0.5), (7, (129, 164), 2, None, 0)],
    15: [(1, (136, 155), 1, [1, 2], 0.6), (3, (128, 164), 2, [3, 4], 0.5),
         (5, (123, 158), 2, [5, 6, 8], 0.3), (7, (129, 164), 2, None, 0)],
    16: [(7, (144, 138), -2, None, 0), (3, (173, 130), -2, [3, 4], 0.5),
         (1, (106, 152), 1, [1, 2], 0.6), (5, (144, 138), 2, [5, 6, 8], 0.3)],
    17: [(7, (129, 164), -2, None, 0), (5, (178, 198), -2, [5, 6], 0.8),
         (1, (180, 193), 1, [1, 2], 0.6), (3, (182, 199), 2, [3, 4], 0.5)],
    18: [(1, (125, 167), -2, [1, 2], 0.6), (3, (142, 177), 2, [3, 4, 5], 0.9)],
}

# What each part shows, keyed by (animal, picture number of the part's first
# frame): an effect name and its parameters (see figure effects in
# gen_assets.py). Parts behind the body (z < 0) only show where they stick out
# around the animal, so they are placed around it or at its feet.
PART_LOOKS = {
    (1, 3): ("sparkles", "top"), (1, 1): ("waves", "right"),
    (2, 1): ("grass",), (2, 3): ("flowers", "\U0001F33C"), (2, 5): ("light",),
    (3, 1): ("rays", (255, 200, 40)), (3, 3): ("hearts", "right"),
    (4, 3): ("grass",), (4, 1): ("notes", "right"), (4, 5): ("light",),
    (5, 3): ("drops",), (5, 1): ("notes", "left"),
    (6, 1): ("rays", (255, 150, 190)), (6, 3): ("grass",),
    (6, 7): ("butterflies",), (6, 5): ("hearts", "right"),
    (7, 3): ("still", "\U0001F33C", (-10, 40), 70), (7, 6): ("still", "\U0001F33F", (300, 45), 80),
    (7, 1): ("notes", "right"), (7, 4): ("waves", "left"),
    (8, 1): ("grass",), (8, 3): ("sparkles", "top"),
    (9, 4): ("ripples",), (9, 1): ("drops",),
    (9, 6): ("still", "\U0001F338", (25, 30), 60), (9, 3): ("still", "\U0001F340", (275, 30), 60),
    (10, 2): ("rays", (150, 190, 255)), (10, 1): ("still", "\U0001F33F", (40, 25), 70),
    (10, 4): ("stars",), (10, 8): ("still", "\U0001F344", (270, 30), 62),
    (10, 6): ("sparkles", "top"),
    (11, 9): ("rays", (255, 220, 80)), (11, 11): ("flowers", "\U0001F33F"),
    (11, 1): ("notes", "right"), (11, 3): ("still", "\U0001F34C", (40, 30), 70),
    (11, 4): ("waves", "left"), (11, 6): ("hearts", "top"),
    (11, 8): ("still", "\U0001F338", (275, 25), 55),
    (12, 7): ("grass",), (12, 1): ("waves", "left"), (12, 3): ("sparkles", "top"),
    (12, 5): ("butterflies",),
    (13, 1): ("notes", "right"), (13, 3): ("waves", "left"), (13, 5): ("sparkles", "top"),
    (13, 7): ("flowers", "\U0001F33B"),
    (14, 5): ("flowers", "\U0001F33B"), (14, 1): ("buzz",), (14, 3): ("sparkles", "top"),
    (14, 7): ("still", "\U0001F337", (275, 30), 65),
    (15, 1): ("waves", "right"), (15, 3): ("sparkles", "top"), (15, 5): ("stars",),
    (15, 7): ("still", "\U0001F344", (30, 30), 60),
    (16, 7): ("still", "\U0001F9C0", (300, 40), 80), (16, 3): ("grass",),
    (16, 1): ("notes", "left"), (16, 5): ("sparkles", "top"),
    (17, 7): ("still", "\U0001F332", (-20, 110), 150), (17, 5): ("rays", (255, 190, 90)),
    (17, 1): ("hearts", "right"), (17, 3): ("bees",),
    (18, 1): ("snow",), (18, 3): ("sparkles", "top"),
}


def part_pictures(k):
    """Every picture number animal k's figure names, sorted."""
    nums = set()
    for num, _pos, _z, frames, _t in FIGURES[k]:
        nums.add(num)
        if isinstance(frames, list):
            nums.update(frames)
    return sorted(nums)
