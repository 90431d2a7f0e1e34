#!/usr/bin/python3
"""Writes the language packs: assets/lang/<code>/ for each pack of lang_packs.py.

Usage: /usr/bin/python3 tools/gen_assets/gen_lang.py [--assets DIR] [--no-sounds] [CODE ...]

With no CODE every pack is written. A pack holds only what differs from the base pack in
DIR (default: the repository's assets/, which must be up to date with gen_assets.py): the
base generator draws every picture again with the pack's words, and each picture that comes
out different from the base pack's (captions, menu labels, titles, letter tiles) goes into the
pack; the spoken names and sentences, the tiles of the pack's extra letters and its own
GetData.plist are written too. Everything else falls through to the base pack. Two runs give
byte-identical files. Needs what gen_assets.py needs, and tuxpaint-stamps-default for the
human recordings.
"""

import filecmp
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import animals  # noqa: E402
import gen_assets  # noqa: E402
import sounds  # noqa: E402
from lang_packs import PACKS, STAMPS  # noqa: E402

MAX_SLOTS = 7  # the spelling game's slots per word


def alphabet(pack):
    """The tiles' letters in code order: code k is the k-th letter."""
    return pack.get("alphabet") or (BASE_ALPHABET + pack["extra"])


BASE_ALPHABET = gen_assets.ALPHABET


def pack_animals(code, pack):
    """The base animals with the pack's words: [(caption, emoji, colour, sentence, spelling,
    recording)], in the base pack's order."""
    out = []
    for name, emoji, colour, _says in animals.ANIMALS:
        if name not in pack["animals"]:
            raise SystemExit("gen_lang: pack %s has no words for the base animal %s" % (code, name))
        caption, sentence, spelling, recording = pack["animals"][name]
        spelling = spelling or caption
        letters = alphabet(pack)
        if len(spelling) > MAX_SLOTS:
            raise SystemExit("gen_lang: %s: %s has %d letters, more than %d slots"
                             % (code, spelling, len(spelling), MAX_SLOTS))
        missing = [c for c in spelling if c not in letters]
        if missing:
            raise SystemExit("gen_lang: %s: %s needs tiles for %s" % (code, spelling, "".join(missing)))
        out.append((caption, emoji, colour, sentence, spelling, recording))
    return out


def draw_pictures(pack, words, tmp):
    """Runs the base generator's picture steps into `tmp` with the pack's words; returns the
    names written."""
    saved = (gen_assets.ANIMALS, gen_assets.TEXTS, gen_assets.ALPHABET, gen_assets.figure)
    gen_assets.OUT, gen_assets.WRITTEN = tmp, []
    try:
        gen_assets.TEXTS = pack["texts"]
        gen_assets.ALPHABET = alphabet(pack)
        gen_assets.figure = lambda k, ch: None  # the card figures carry no words
        gen_assets.ANIMALS = [(w[0], w[1], w[2], w[3]) for w in words]
        gen_assets.main_screen()
        gen_assets.menus()
        gen_assets.card_screen()
        levels = gen_assets.puzzles()
        gen_assets.spelling()
        # The level data spells the spelling words.
        gen_assets.ANIMALS = [(w[4], w[1], w[2], w[3]) for w in words]
        gen_assets.level_data(levels)
    finally:
        gen_assets.ANIMALS, gen_assets.TEXTS, gen_assets.ALPHABET, gen_assets.figure = saved
    return list(gen_assets.WRITTEN)


def human_recording(code, recording):
    if not recording:
        return None
    path = os.path.join(STAMPS, recording + "_desc_" + code + ".ogg")
    return path if os.path.isfile(path) else None


def record(path, wav, tmp):
    """A recording trimmed, resampled and normalised like the synthetic voice."""
    # Headroom first: some recordings sit at full scale and would clip in the resampling.
    sounds.run(sounds.SOX + [path, "-b", "16", wav, "gain", "-6", "remix", "-", "rate",
                             str(sounds.RATE), "silence", "1", "0.02", "0.5%", "reverse", "silence", "1", "0.02",
                             "0.5%", "reverse", "pad", "0.03", "0.05", "norm",
                             str(sounds.VOICE_PEAK_DB)])
    if sounds.duration(wav) >= sounds.MAX_VOICE_S:
        raise SystemExit("gen_lang: recording too long: " + path)


def write_sounds(code, pack, words, out):
    """sound_1_k (the name) and sound_2_k (the sentence) for every animal; returns the names
    that are human recordings."""
    human = []
    saved = sounds.VOICE
    sounds.VOICE = pack["voice"]
    try:
        with tempfile.TemporaryDirectory() as tmp:
            wav = os.path.join(tmp, "voice.wav")
            for k, (caption, _e, _c, sentence, _s, recording) in enumerate(words, 1):
                found = human_recording(code, recording)
                if found:
                    record(found, wav, tmp)
                    human.append(k)
                else:
                    sounds.speak(caption.capitalize() + "!", wav, tmp)
                sounds.to_mp3(wav, os.path.join(out, "sound_1_%d.mp3" % k))
                sounds.speak(sentence, wav, tmp)
                sounds.to_mp3(wav, os.path.join(out, "sound_2_%d.mp3" % k))
    finally:
        sounds.VOICE = saved
    return human


def voice_note(pack, human):
    voice = "espeak-ng `%s`" % pack["voice"]
    if not human:
        return ("Voice: %s for every name and sentence (Debian has no human recordings of these "
                "words in this language)." % voice)
    return ("Voice: the spoken names of animals %s are human recordings from Debian's\n"
            "`tuxpaint-stamps-default` (GPL-2+); the other names and every sentence are %s."
            % (", ".join(str(k) for k in human), voice))


def notes(code, pack, words, human, letters):
    lines = ["# %s (%s)" % (pack["name"], code), "",
             "Written by `tools/gen_assets/gen_lang.py %s` from `tools/gen_assets/lang_packs.py`;" % code,
             "every file the pack lacks comes from the base pack in `assets/`.", "",
             voice_note(pack, human), "",
             "Letter tiles: codes 1 to %d, %s." % (
                 len(letters),
                 "the pack's own alphabet" if "alphabet" in pack else
                 "1 to 26 the base pack's A to Z, from 27 on %s" % " ".join(pack["extra"])), "",
             "| # | card | spelling | sentence |", "|---|---|---|---|"]
    for k, (caption, _e, _c, sentence, spelling, _r) in enumerate(words, 1):
        lines.append("| %d | %s | %s | %s |" % (k, caption, spelling, sentence))
    lines += ["", "Where a word was forced:", ""]
    base_names = [a[0] for a in animals.ANIMALS]
    for name, why in pack.get("forced", {}).items():
        if name in base_names:
            lines.append("- animal %d (%s): %s" % (base_names.index(name) + 1, name.lower(), why))
    if not pack.get("forced"):
        lines.append("- nowhere: every everyday word fits the 7 slots.")
    return "\n".join(lines) + "\n"


def build(code, base, with_sounds):
    pack = PACKS[code]
    words = pack_animals(code, pack)
    out = os.path.join(base, "lang", code)
    # A fresh folder, so no file of an earlier run stays behind; --no-sounds keeps the
    # recordings there are.
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        if with_sounds or not name.endswith(".mp3"):
            os.remove(os.path.join(out, name))
    with tempfile.TemporaryDirectory() as tmp:
        for name in draw_pictures(pack, words, tmp):
            mine = os.path.join(tmp, name)
            theirs = os.path.join(base, name)
            if name == "LICENSES.md":
                continue
            if not os.path.isfile(theirs) or not filecmp.cmp(mine, theirs, shallow=False):
                shutil.copyfile(mine, os.path.join(out, name))
    if with_sounds:
        human = write_sounds(code, pack, words, out)
    else:
        human = [k for k, w in enumerate(words, 1) if human_recording(code, w[5])]
    with open(os.path.join(out, "NOTES.md"), "w", encoding="utf-8", newline="\n") as f:
        f.write(notes(code, pack, words, human, alphabet(pack)))
    print("%s: %d files in %s" % (code, len(os.listdir(out)), os.path.normpath(out)))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    base = os.path.join(here, "..", "..", "assets")
    codes, with_sounds = [], True
    i = 0
    while i < len(argv):
        if argv[i] == "--assets" and i + 1 < len(argv):
            base = argv[i + 1]
            i += 1
        elif argv[i] == "--no-sounds":
            with_sounds = False
        elif argv[i] in PACKS:
            codes.append(argv[i])
        else:
            raise SystemExit("gen_lang: unknown pack or option %r (packs: %s)"
                             % (argv[i], " ".join(sorted(PACKS))))
        i += 1
    for code in codes or sorted(PACKS):
        build(code, base, with_sounds)


if __name__ == "__main__":
    main(sys.argv[1:])
