#!/usr/bin/python3
"""How many of the 18 spoken animal names an open-vocabulary recogniser understands.

Usage: tools/check_speech.py [PACK] [--verbose]

PACK defaults to assets/. Each sound_1_k.mp3 (the animal's spoken name) is decoded with
lame, resampled to 16 kHz with sox and passed to pocketsphinx with its general English
model (no grammar, no word list: the recogniser may hear any word it knows). A name counts
as understood when the recogniser's words include it. Needs the Debian packages
pocketsphinx, pocketsphinx-en-us, lame and sox (BT_REGENERATE_ASSETS=1 tools/setup.sh).
This is a measurement for docs/assets.md, not a test.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "gen_assets"))

from animals import ANIMALS  # noqa: E402

MODEL = "/usr/share/pocketsphinx/model/en-us"


def heard(mp3, tmp):
    """The words pocketsphinx hears in `mp3`, lower case."""
    raw = os.path.join(tmp, "decoded.wav")
    wav = os.path.join(tmp, "16k.wav")
    subprocess.run(["lame", "--quiet", "--decode", mp3, raw], check=True)
    # Half a second of silence either side, as a listener has it before and after a tap.
    subprocess.run(["sox", "-V1", raw, "-r", "16000", "-c", "1", "-b", "16", wav, "pad", "0.5", "0.5"],
                   check=True)
    out = subprocess.run(["pocketsphinx_continuous", "-infile", wav, "-hmm", MODEL + "/en-us",
                          "-lm", MODEL + "/en-us.lm.bin", "-dict", MODEL + "/cmudict-en-us.dict",
                          "-logfn", os.devnull],
                         check=True, capture_output=True, text=True).stdout
    return out.lower().split()


def main(argv):
    verbose = "--verbose" in argv
    args = [a for a in argv if not a.startswith("--")]
    pack = args[0] if args else os.path.join(HERE, "..", "assets")
    understood = 0
    with tempfile.TemporaryDirectory() as tmp:
        for k, animal in enumerate(ANIMALS, 1):
            name = animal.name.lower()
            words = heard(os.path.join(pack, "sound_1_%d.mp3" % k), tmp)
            ok = name in words
            understood += ok
            if verbose:
                print("%-8s %-4s heard: %s" % (name, "yes" if ok else "no", " ".join(words) or "-"))
    print("understood %d of %d spoken names" % (understood, len(ANIMALS)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
