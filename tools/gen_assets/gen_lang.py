#!/usr/bin/python3
"""Writes the language packs: assets/lang/<code>/ for each pack of lang_packs.py.

Usage: /usr/bin/python3 tools/gen_assets/gen_lang.py [--assets DIR] [--no-sounds | --texts-only]
                                                     [CODE ...]

With no CODE every pack is written. A pack holds only what differs from the base pack in
DIR (default: the repository's assets/, which must be up to date with gen_assets.py): the
base generator draws every picture again with the pack's words, and each picture that comes
out different from the base pack's (captions, menu labels, titles, letter tiles) goes into the
pack; the spoken names (sound_1_k), the tiles of the pack's extra letters, its own
GetData.plist and Words.plist (the words of its spelling items and cards), and Texts.plist
(every text of the base pack's Texts.plist, from lang_texts.py; --texts-only writes only
these) are written too. Everything else falls through to the base pack, the animals' calls
(sound_2_k) too, which are the same in every language. Two runs give byte-identical files.
Needs what gen_assets.py needs, espeak-ng, hunspell with the packs' dictionaries, and
tuxpaint-stamps-default for the human recordings.
"""

import filecmp
import os
import plistlib
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import animals  # noqa: E402
import gen_assets  # noqa: E402
import sounds  # noqa: E402
from lang_packs import PACKS, STAMP_OF, STAMPS  # noqa: E402
from lang_texts import TEXTS  # noqa: E402

MAX_SLOTS = 7  # the spelling game's slots per word


def alphabet(pack):
    """The tiles' letters in code order: code k is the k-th letter."""
    return pack.get("alphabet") or (BASE_ALPHABET + pack["extra"])


BASE_ALPHABET = gen_assets.ALPHABET


def pack_animals(code, pack):
    """The base animals with the pack's words: [(word, emoji, colour, said, recording)], in the
    base pack's order."""
    out = []
    letters = alphabet(pack)
    for name, emoji, colour, _call in animals.ANIMALS:
        if name not in pack["animals"]:
            raise SystemExit("gen_lang: pack %s has no words for the base animal %s" % (code, name))
        word, said, recording = pack["animals"][name]
        if fits(word):
            missing = [c for c in word if c not in letters]
            if missing:
                raise SystemExit("gen_lang: %s: %s needs tiles for %s" % (code, word, "".join(missing)))
        if plain(word) not in plain(said):
            raise SystemExit("gen_lang: %s: the voice's %r does not say %s" % (code, said, word))
        out.append((word, emoji, colour, said, recording))
    return out


def fits(word):
    return len(word) <= MAX_SLOTS


def plain(text):
    """`text` for comparing words: lower case, without accents (Greek capitals have none)."""
    decomposed = unicodedata.normalize("NFD", text.casefold())
    return "".join(c for c in decomposed if not unicodedata.combining(c))


def plan_items(words):
    """The animals of the nine spelling items: item k asks for animals 2k - 1 and 2k, and the
    place of an animal whose word does not fit the slots goes to a spellable animal asked for
    least so far; of those, one that is not in the items either side and does not make a pair
    another item has, then the first in the base order. Never the item's other animal."""
    spellable = [k for k, w in enumerate(words, 1) if fits(w[0])]
    if len(spellable) < 2:
        raise SystemExit("gen_lang: fewer than two words fit the spelling slots")
    asked = {k: 1 for k in spellable}
    own = [(2 * k - 1, 2 * k) for k in range(1, 10)]
    items = []
    for k in range(1, 10):
        pair = list(own[k - 1])
        for i in (0, 1):
            if pair[i] in asked:
                continue
            other = pair[1 - i]
            near = set(items[-1] if items else ()) | set(own[k] if k < 9 else ())
            pairs = {frozenset(p) for p in items + own}

            def cost(a):
                return (asked[a], (a in near) + (frozenset((a, other)) in pairs), a)

            choice = min((a for a in spellable if a != other), key=cost)
            asked[choice] += 1
            pair[i] = choice
        items.append(tuple(pair))
    return items


def check_spelling(pack, words):
    """Every sentence the voice says, against the language's hunspell dictionary (Debian's
    hunspell-<language>); stops the run on a word it does not know. Each sentence holds its
    card's word (pack_animals checks that), written as the language writes it in a sentence."""
    text = "\n".join(w[3] for w in words)
    out = subprocess.run(["hunspell", "-d", pack["dictionary"], "-l"], input=text, check=True,
                         capture_output=True, text=True).stdout.split()
    out = [w for w in out if w not in pack.get("not_in_dictionary", {})]
    if out:
        raise SystemExit("gen_lang: hunspell %s does not know: %s" % (pack["dictionary"], " ".join(out)))


def draw_pictures(pack, words, items, tmp):
    """Runs the base generator's picture steps into `tmp` with the pack's words; returns the
    names written."""
    saved = (gen_assets.ANIMALS, gen_assets.TEXTS, gen_assets.ALPHABET, gen_assets.figure,
             gen_assets.ITEMS)
    gen_assets.OUT, gen_assets.WRITTEN = tmp, []
    base = animals.ANIMALS
    try:
        gen_assets.TEXTS = pack["texts"]
        gen_assets.ALPHABET = alphabet(pack)
        gen_assets.ITEMS = items
        gen_assets.figure = lambda k, ch: None  # the card figures carry no words
        # The main screen and the menus pick animals by their base names; only their words
        # change.
        gen_assets.main_screen()
        gen_assets.menus()
        gen_assets.ANIMALS = [a._replace(name=w[0]) for a, w in zip(base, words)]
        gen_assets.card_screen()
        levels = gen_assets.puzzles()
        gen_assets.spelling()
        gen_assets.level_data(levels)
        gen_assets.words_file()
    finally:
        (gen_assets.ANIMALS, gen_assets.TEXTS, gen_assets.ALPHABET, gen_assets.figure,
         gen_assets.ITEMS) = saved
    return list(gen_assets.WRITTEN)


def human_recording(code, recording):
    if not recording:
        return None
    path = os.path.join(STAMPS, recording + "_desc_" + code + ".ogg")
    return path if os.path.isfile(path) else None


def transcript(code, recording):
    """What the stamp's recording in `code` says, from the stamp's .txt file ("Un lleó.")."""
    with open(os.path.join(STAMPS, recording + ".txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(code + ".utf8="):
                return line.split("=", 1)[1].strip()
    return None


def stamp_language(code):
    return "pt_BR" if code == "pt" else code


def stamp_differences(code, pack, words):
    """[(k, word, transcript, reason)] for each word that is not the translation of its
    animal's stamp name; stops on a difference the pack does not explain, or an explanation of
    none."""
    reasons = pack.get("stamps_differ", {})
    out = []
    for k, (animal, w) in enumerate(zip(animals.ANIMALS, words), 1):
        said = transcript(stamp_language(code), STAMP_OF[animal.name])
        same = said is not None and plain(w[0]) in plain(said).replace(".", " ").split()
        if same and animal.name in reasons:
            raise SystemExit("gen_lang: %s: %s is the stamp's word; drop its stamps_differ" % (code, w[0]))
        if not same:
            if animal.name not in reasons:
                raise SystemExit("gen_lang: %s: %s, but the stamp says %r: say why in stamps_differ"
                                 % (code, w[0], said))
            out.append((k, w[0], said, reasons[animal.name]))
    return out


def check_recording(code, word, recording):
    """A recording is used only where its transcript says the card's word."""
    said = transcript(code, recording)
    if said is None or plain(word) not in plain(said).replace(".", " ").split():
        raise SystemExit("gen_lang: %s: the recording %s says %r, not %s" % (code, recording, said, word))
    return said


# The silence before a name goes as in the base pack (sounds.LEAD_TRIM); the silence after it
# down to 20 ms below 0.5 % of full scale, then 50 ms stay.
TRIM = sounds.LEAD_TRIM[:4] + ["reverse", "silence", "1", "0.02", "0.5%", "reverse", "pad", "0.01",
                               "0.05"]


# Where a name starts, as the asset checker finds it, and how much is kept before that.
START = ["silence", "1", "0.005", "-45d"]
PRE_ROLL_S = 0.03


def record(path, wav, tmp):
    """A human recording trimmed, resampled and levelled like the base pack's names."""
    shaped = os.path.join(tmp, "shaped.wav")
    # Headroom first: some recordings sit at full scale and would clip in the resampling.
    sounds.run(sounds.SOX + [path] + sounds.MONO + [shaped, "gain", "-6"] + TRIM)
    if sounds.duration(shaped) > sounds.MAX_RECORDING_S:
        raise SystemExit("gen_lang: recording too long: " + path)
    level_and_start(shaped, wav, tmp)


def level_and_start(shaped, wav, tmp):
    """Levels `shaped` into `wav` like the base pack's names, then starts it 30 ms before the
    name itself starts at its final level (as sox's `silence 1 0.005 -45d` finds it): a
    recording's quiet room noise before the word, raised with the level, would otherwise sound
    as silence before the name, and the 30 ms keep a soft first sound whole."""
    levelled = os.path.join(tmp, "levelled.wav")
    sounds.level(shaped, levelled, sounds.SPEECH_RMS_DB)
    rest = os.path.join(tmp, "rest.wav")
    sounds.run(sounds.SOX + [levelled, rest] + START)
    start = max(0.0, sounds.duration(levelled) - sounds.duration(rest) - PRE_ROLL_S)
    sounds.run(sounds.SOX + [levelled, wav, "trim", "%.5f" % start])


def speak(voice, text, wav, tmp):
    """Says `text` in the espeak-ng `voice`, faster until it fits, levelled like the base pack's
    names (Debian's festival voices speak English only)."""
    raw = os.path.join(tmp, "raw.wav")
    shaped = os.path.join(tmp, "shaped.wav")
    for speed in (140, 155, 170, 185, 200):
        sounds.run(["espeak-ng", "-v", voice, "-s", str(speed), "-p", "65", "-w", raw, text])
        sounds.run(sounds.SOX + [raw] + sounds.MONO + [shaped] + TRIM)
        if sounds.duration(shaped) <= sounds.MAX_RECORDING_S:
            level_and_start(shaped, wav, tmp)
            return
    raise SystemExit("gen_lang: recording too long: %r" % text)


def write_sounds(code, pack, words, out):
    """sound_1_k, the spoken name, for every animal (the calls, sound_2_k, are the base
    pack's)."""
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "voice.wav")
        for k, (_word, _e, _c, said, recording) in enumerate(words, 1):
            found = human_recording(code, recording)
            if found:
                record(found, wav, tmp)
            else:
                speak(pack["voice"], said, wav, tmp)
            sounds.to_mp3(wav, os.path.join(out, "sound_1_%d.mp3" % k))


def voice_note(pack, human):
    voice = "espeak-ng's `%s` voice" % pack["voice"]
    if not human:
        return ("Voice: %s for every name (Debian has no human recordings of these words in "
                "this language). The animals' calls are the base pack's." % voice)
    synthetic = [k for k in range(1, len(animals.ANIMALS) + 1) if k not in human]
    return ("Voice: %d of %d names are human recordings, one speaker, from Debian's "
            "`tuxpaint-stamps-default` (GPL-2+); the names of animals %s, whose stamps' "
            "recordings say another word, are %s, the one closest to that speaker. The animals' "
            "calls are the base pack's." % (len(human), len(animals.ANIMALS),
                                             ", ".join(str(k) for k in synthetic), voice))


# The Debian package of each hunspell dictionary the packs use.
DICTIONARY_PACKAGES = {"es_ES": "hunspell-es", "fr_FR": "hunspell-fr", "de_DE": "hunspell-de-de",
                       "pt_BR": "hunspell-pt-br", "ru_RU": "hunspell-ru", "ca": "hunspell-ca",
                       "ro_RO": "hunspell-ro", "bg_BG": "hunspell-bg", "el_GR": "hunspell-el",
                       "be_BY": "hunspell-be"}


def checked_note(code, pack, words, human):
    lines = ["Checked by:", "",
             "- the spelling: every sentence the voice says, which holds its card's word, against "
             "Debian's hunspell dictionary `%s` (%s), at every run of the generator;" % (
                 pack["dictionary"], DICTIONARY_PACKAGES[pack["dictionary"]])]
    for word, why in sorted(pack.get("not_in_dictionary", {}).items()):
        lines.append("- %s, which the dictionary lacks: %s;" % (word, why))
    differ = stamp_differences(code, pack, words)
    lines.append("- the word a child uses: the translations of Tux Paint's stamp names for "
                 "children (`tuxpaint-stamps-default`, its `%s.utf8` lines), which say the same "
                 "word for %d of the %d animals%s" % (stamp_language(code), len(words) - len(differ),
                                                     len(words), ";" if not differ else ":"))
    for k, word, said, why in differ:
        lines.append("  - animal %d, %s (the stamp: \"%s\"): %s;" % (k, word, said, why))
    if human:
        lines.append("- the voice: a stamp's recording says a name only where its transcript says "
                     "the card's word, at every run of the generator;")
    lines.append("- no native speaker has reviewed this list yet.")
    return lines


def notes(code, pack, words, items, human, letters):
    lines = ["# %s (%s)" % (pack["name"], code), "",
             "Written by `tools/gen_assets/gen_lang.py %s` from `tools/gen_assets/lang_packs.py`;" % code,
             "every file the pack lacks comes from the base pack in `assets/`.", "",
             voice_note(pack, human), "",
             "Letter tiles: codes 1 to %d, %s." % (
                 len(letters),
                 "the pack's own alphabet: " + " ".join(letters) if "alphabet" in pack else
                 "1 to 26 the base pack's A to Z, from 27 on %s" % " ".join(pack["extra"])), "",
             "Each animal's word is the one its card shows, its voice says and the spelling game "
             "spells.", "",
             "| # | word | voice | says |", "|---|---|---|---|"]
    for k, (word, _e, _c, said, recording) in enumerate(words, 1):
        if k in human:
            lines.append("| %d | %s | human | %s |" % (k, word, transcript(code, recording)))
        else:
            lines.append("| %d | %s | espeak-ng | %s |" % (k, word, said))
    lines += ["", "Spelling items (upper, lower word):", ""]
    lines += ["- item %d: %s, %s" % (k, words[a - 1][0], words[b - 1][0])
              for k, (a, b) in enumerate(items, 1)]
    long_words = [w[0] for w in words if not fits(w[0])]
    if long_words:
        lines += ["", "Left out of the spelling items, longer than the %d slots: %s; the items "
                  "use other animals of the pack." % (MAX_SLOTS, ", ".join(long_words))]
    lines += [""] + checked_note(code, pack, words, human)
    return "\n".join(lines) + "\n"


PLACEHOLDER = re.compile(r"\{[a-z_]+\}")


def write_texts(code, base, out):
    """Texts.plist: every key of the base pack's English Texts.plist in the pack's language, in
    the base file's order; stops on a key the pack's table lacks or a text whose placeholders
    are not the English text's."""
    english_file = os.path.join(base, "Texts.plist")
    if not os.path.isfile(english_file):
        print("gen_lang: %s: no %s, so no texts written" % (code, english_file))
        return
    with open(english_file, "rb") as f:
        english = plistlib.load(f)
    mine = TEXTS.get(code, {})
    missing = [k for k in english if k not in mine]
    if missing:
        raise SystemExit("gen_lang: %s: no text for %s (tools/gen_assets/lang_texts.py)"
                         % (code, ", ".join(missing)))
    for key, text in english.items():
        if sorted(PLACEHOLDER.findall(mine[key])) != sorted(PLACEHOLDER.findall(text)):
            raise SystemExit("gen_lang: %s: %s: the placeholders of %r are not those of %r"
                             % (code, key, mine[key], text))
    lines = [gen_assets.PLIST_HEAD, "<dict>\n"]
    for key in english:
        lines.append("\t<key>%s</key>\n\t<string>%s</string>\n"
                     % (gen_assets.xml_text(key), gen_assets.xml_text(mine[key])))
    lines.append("</dict>\n</plist>\n")
    with open(os.path.join(out, "Texts.plist"), "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(lines))


def build(code, base, with_sounds):
    pack = PACKS[code]
    words = pack_animals(code, pack)
    check_spelling(pack, words)
    human = [k for k, w in enumerate(words, 1) if human_recording(code, w[4])]
    for k in human:
        check_recording(code, words[k - 1][0], words[k - 1][4])
    items = plan_items(words)
    stamp_differences(code, pack, words)
    out = os.path.join(base, "lang", code)
    # A fresh folder, so no file of an earlier run stays behind; --no-sounds keeps the
    # recordings there are.
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        if with_sounds or not name.endswith(".mp3"):
            os.remove(os.path.join(out, name))
    with tempfile.TemporaryDirectory() as tmp:
        for name in draw_pictures(pack, words, items, tmp):
            mine = os.path.join(tmp, name)
            theirs = os.path.join(base, name)
            if name == "LICENSES.md":
                continue
            if not os.path.isfile(theirs) or not filecmp.cmp(mine, theirs, shallow=False):
                shutil.copyfile(mine, os.path.join(out, name))
    if with_sounds:
        write_sounds(code, pack, words, out)
    write_texts(code, base, out)
    with open(os.path.join(out, "NOTES.md"), "w", encoding="utf-8", newline="\n") as f:
        f.write(notes(code, pack, words, items, human, alphabet(pack)))
    print("%s: %d files in %s" % (code, len(os.listdir(out)), os.path.normpath(out)))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    base = os.path.join(here, "..", "..", "assets")
    codes, with_sounds, texts_only = [], True, False
    i = 0
    while i < len(argv):
        if argv[i] == "--assets" and i + 1 < len(argv):
            base = argv[i + 1]
            i += 1
        elif argv[i] == "--no-sounds":
            with_sounds = False
        elif argv[i] == "--texts-only":
            texts_only = True
        elif argv[i] in PACKS:
            codes.append(argv[i])
        else:
            raise SystemExit("gen_lang: unknown pack or option %r (packs: %s)"
                             % (argv[i], " ".join(sorted(PACKS))))
        i += 1
    for code in codes or sorted(PACKS):
        if texts_only:
            write_texts(code, base, os.path.join(base, "lang", code))
        else:
            build(code, base, with_sounds)


if __name__ == "__main__":
    main(sys.argv[1:])
