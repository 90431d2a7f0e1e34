#!/usr/bin/python3
"""Writes the language packs: assets/lang/<code>/ for each pack of lang_packs.py.

Usage: /usr/bin/python3 tools/gen_assets/gen_lang.py [--assets DIR] [--no-sounds] [CODE ...]

With no CODE every pack is written. A pack holds only what differs from the base pack in
DIR (default: the repository's assets/, which must be up to date with gen_assets.py): the
base generator draws every picture again with the pack's words, and each picture that comes
out different from the base pack's (captions, menu labels, titles, letter tiles) goes into the
pack; the spoken names (sound_1_k), the tiles of the pack's extra letters and its own
GetData.plist are written too. Everything else falls through to the base pack, the animals'
calls (sound_2_k) too, which are the same in every language. Two runs give byte-identical
files. Needs what gen_assets.py needs, espeak-ng, and tuxpaint-stamps-default for the human
recordings.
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
    """The base animals with the pack's words: [(caption, emoji, colour, said, spelling,
    recording)], in the base pack's order."""
    out = []
    for name, emoji, colour, _call in animals.ANIMALS:
        if name not in pack["animals"]:
            raise SystemExit("gen_lang: pack %s has no words for the base animal %s" % (code, name))
        caption, said, spelling, recording = pack["animals"][name]
        spelling = spelling or caption
        letters = alphabet(pack)
        if len(spelling) > MAX_SLOTS:
            raise SystemExit("gen_lang: %s: %s has %d letters, more than %d slots"
                             % (code, spelling, len(spelling), MAX_SLOTS))
        missing = [c for c in spelling if c not in letters]
        if missing:
            raise SystemExit("gen_lang: %s: %s needs tiles for %s" % (code, spelling, "".join(missing)))
        out.append((caption, emoji, colour, said, spelling, recording))
    return out


def draw_pictures(pack, words, tmp):
    """Runs the base generator's picture steps into `tmp` with the pack's words; returns the
    names written."""
    saved = (gen_assets.ANIMALS, gen_assets.TEXTS, gen_assets.ALPHABET, gen_assets.figure)
    gen_assets.OUT, gen_assets.WRITTEN = tmp, []
    base = animals.ANIMALS
    try:
        gen_assets.TEXTS = pack["texts"]
        gen_assets.ALPHABET = alphabet(pack)
        gen_assets.figure = lambda k, ch: None  # the card figures carry no words
        # The main screen and the menus pick animals by their base names; only their words
        # change.
        gen_assets.main_screen()
        gen_assets.menus()
        gen_assets.ANIMALS = [a._replace(name=w[0]) for a, w in zip(base, words)]
        gen_assets.card_screen()
        levels = gen_assets.puzzles()
        gen_assets.spelling()
        # The level data spells the spelling words.
        gen_assets.ANIMALS = [a._replace(name=w[4]) for a, w in zip(base, words)]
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
    """A human recording trimmed, resampled and levelled like the base pack's names."""
    shaped = os.path.join(tmp, "shaped.wav")
    # Headroom first: some recordings sit at full scale and would clip in the resampling.
    sounds.run(sounds.SOX + [path] + sounds.MONO + [shaped, "gain", "-6", "silence", "1", "0.02",
                                                    "0.5%", "reverse", "silence", "1", "0.02",
                                                    "0.5%", "reverse", "pad", "0.03", "0.05"])
    if sounds.duration(shaped) > sounds.MAX_RECORDING_S:
        raise SystemExit("gen_lang: recording too long: " + path)
    sounds.level(shaped, wav, sounds.SPEECH_RMS_DB)


def speak(voice, text, wav, tmp):
    """Says `text` in the espeak-ng `voice`, faster until it fits, levelled like the base pack's
    names (Debian's festival voices speak English only)."""
    raw = os.path.join(tmp, "raw.wav")
    shaped = os.path.join(tmp, "shaped.wav")
    for speed in (140, 155, 170, 185, 200):
        sounds.run(["espeak-ng", "-v", voice, "-s", str(speed), "-p", "65", "-w", raw, text])
        sounds.run(sounds.SOX + [raw] + sounds.MONO + [shaped, "silence", "1", "0.02", "0.5%",
                                                       "reverse", "silence", "1", "0.02", "0.5%",
                                                       "reverse", "pad", "0.03", "0.05"])
        if sounds.duration(shaped) <= sounds.MAX_RECORDING_S:
            sounds.level(shaped, wav, sounds.SPEECH_RMS_DB)
            return
    raise SystemExit("gen_lang: recording too long: %r" % text)


def write_sounds(code, pack, words, out):
    """sound_1_k, the spoken name, for every animal (the calls, sound_2_k, are the base
    pack's); returns the animals whose names are human recordings."""
    human = []
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "voice.wav")
        for k, (_caption, _e, _c, said, _s, recording) in enumerate(words, 1):
            found = human_recording(code, recording)
            if found:
                record(found, wav, tmp)
                human.append(k)
            else:
                speak(pack["voice"], said, wav, tmp)
            sounds.to_mp3(wav, os.path.join(out, "sound_1_%d.mp3" % k))
    return human


def voice_note(pack, human):
    voice = "espeak-ng `%s`" % pack["voice"]
    if not human:
        return ("Voice: %s for every name (Debian has no human recordings of these words in "
                "this language). The animals' calls are the base pack's." % voice)
    return ("Voice: the spoken names of animals %s are human recordings from Debian's "
            "`tuxpaint-stamps-default` (GPL-2+); the other names are %s. The animals' calls are "
            "the base pack's." % (", ".join(str(k) for k in human), voice))


def notes(code, pack, words, human, letters):
    lines = ["# %s (%s)" % (pack["name"], code), "",
             "Written by `tools/gen_assets/gen_lang.py %s` from `tools/gen_assets/lang_packs.py`;" % code,
             "every file the pack lacks comes from the base pack in `assets/`.", "",
             voice_note(pack, human), "",
             "Letter tiles: codes 1 to %d, %s." % (
                 len(letters),
                 "the pack's own alphabet" if "alphabet" in pack else
                 "1 to 26 the base pack's A to Z, from 27 on %s" % " ".join(pack["extra"])), "",
             "| # | card | spelling | said |", "|---|---|---|---|"]
    for k, (caption, _e, _c, said, spelling, _r) in enumerate(words, 1):
        lines.append("| %d | %s | %s | %s |" % (k, caption, spelling, said))
    lines += ["", "Where a word was forced:", ""]
    base_names = [a[0] for a in animals.ANIMALS]
    forced = sorted((base_names.index(n) + 1, n, why)
                    for n, why in pack.get("forced", {}).items() if n in base_names)
    for k, name, why in forced:
        lines.append("- animal %d (%s): %s" % (k, name.lower(), why))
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
