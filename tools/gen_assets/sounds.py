"""Recordings and sound effects, as mono MP3 at 22050 Hz, all at one loudness.

Recording 1 of animal k says its name ("The lion."): festival with the HTS voice
cmu_us_slt_arctic_hts, a little slower than its default. Recording 2 is the
animal's own call, cut from Debian's tuxpaint-stamps-default (see animals.py),
trimmed, faded in and out. Effects are synthesised by sox.

Loudness is the RMS level over the whole file (sox `stats`, "RMS lev dB"):
every recording is brought to SPEECH_RMS_DB and every effect to EFFECT_RMS_DB,
a few dB lower, and no peak may pass PEAK_CEILING_DB (the asset checker refuses
a peak above -1 dBFS after encoding). sox runs with -R (repeatable random
numbers) and -D (no dither), festival is deterministic and lame runs with fixed
options, so the same input always gives the same bytes.

A pack in another language replaces VOICE (the festival voice and how a name is
said) and passes its own names to write_all.
"""

import os
import re
import subprocess
import tempfile

from animals import CALLS_DIR

RATE = 22050
SPEECH_RMS_DB = -19.0  # recordings: spoken names and animal calls
EFFECT_RMS_DB = -23.0  # effects sit a few dB below the speech
PEAK_CEILING_DB = -2.0  # before encoding; MP3 may add a few tenths of a dB
MAX_RECORDING_S = 2.3  # recordings must stay under 2.5 s
MAX_EFFECT_S = 0.4  # after encoding, MP3 padding adds about 0.05 s

VOICE = {
    "festival": "voice_cmu_us_slt_arctic_hts",
    "stretch": 1.1,  # durations 10 % longer than the voice's own: slow enough for a small child
    "say": "The {}.",  # the article helps listeners (and recognisers) catch a one-word name
}

SOX = ["sox", "-R", "-D", "-V1"]
LAME = ["lame", "--quiet", "-m", "m", "-b", "64", "--resample", "22.05", "--noreplaygain", "-q", "2"]
MONO = ["-r", str(RATE), "-c", "1", "-b", "16"]
# A spoken name starts at once: the silence before it goes, up to where its level (sox's RMS
# over 20 ms) first passes -55 dBFS, well below the softest first sound, and 10 ms of silence
# stay. The MP3 encoder and decoder add about 50 ms more; the asset checker allows 150 ms,
# measured as sox's `silence 1 0.005 -45d` measures it.
LEAD_TRIM = ["silence", "1", "0.005", "-55d", "pad", "0.01", "0"]


def run(cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, **kw)


def duration(wav):
    out = subprocess.run(["soxi", "-D", wav], check=True, capture_output=True, text=True).stdout
    return float(out.strip())


def stats(path):
    """(RMS level, peak level) in dBFS, as sox `stats` reports them."""
    out = subprocess.run(["sox", "-V1", path, "-n", "stats"], check=True, capture_output=True,
                         text=True).stderr
    rms = float(re.search(r"RMS lev dB\s+(-?[\d.]+)", out).group(1))
    peak = float(re.search(r"Pk lev dB\s+(-?[\d.]+)", out).group(1))
    return rms, peak


def level(src, dst, rms_db):
    """Writes `src` to `dst` at `rms_db`, squeezing loud peaks so the level is reached without
    passing PEAK_CEILING_DB."""
    rms, peak = stats(src)
    gain = rms_db - rms
    if peak + gain > PEAK_CEILING_DB:
        # A fast limiter on the few loudest peaks, then the gain that is still missing.
        squeezed = dst + ".squeezed.wav"
        run(SOX + [src, squeezed, "gain", "%.2f" % (PEAK_CEILING_DB - 1 - peak), "compand",
                   "0.002,0.08", "-80,-80,-12,-12,0,-6", "0", "-90", "0.002"])
        rms, peak = stats(squeezed)
        gain = min(rms_db - rms, PEAK_CEILING_DB - peak)
        src = squeezed
    run(SOX + [src, dst, "gain", "%.2f" % gain])
    if src.endswith(".squeezed.wav"):
        os.remove(src)


def to_mp3(wav, mp3):
    run(LAME + [wav, mp3])


def speak(text, wav, tmp):
    """Says `text` into `wav` in VOICE, trimmed and levelled."""
    raw = os.path.join(tmp, "raw.wav")
    shaped = os.path.join(tmp, "shaped.wav")
    run(["text2wave", "-eval", "(%s)" % VOICE["festival"], "-eval",
         "(Parameter.set 'Duration_Stretch %g)" % VOICE["stretch"], "-o", raw],
        input=text.encode("utf-8"))
    # Only the silence before the words goes, at a threshold below their softest sound: the end
    # is kept whole (trimming festival's short silence after the words clips the soft last
    # sounds, "the dog" turns into "the job").
    run(SOX + [raw] + MONO + [shaped] + LEAD_TRIM)
    if duration(shaped) > MAX_RECORDING_S:
        raise RuntimeError("recording too long: %r" % text)
    level(shaped, wav, SPEECH_RMS_DB)


def call(source, wav, tmp):
    """The animal call `source` = (file, start, length) into `wav`: the sounding part from
    `start`, at most `length` seconds, faded in and out and levelled."""
    path, start, length = source
    length = min(length, MAX_RECORDING_S - 0.1)
    cut = os.path.join(tmp, "cut.wav")
    shaped = os.path.join(tmp, "call.wav")
    run(SOX + [os.path.join(CALLS_DIR, path)] + MONO + [cut, "trim", "%g" % start, "silence",
               "1", "0.01", "2%", "trim", "0", "%g" % length, "reverse", "silence", "1", "0.01",
               "2%", "reverse"])
    run(SOX + [cut, shaped, "fade", "t", "0.02", "%g" % duration(cut), "0.25", "pad", "0.03",
               "0.05"])
    level(shaped, wav, SPEECH_RMS_DB)


# Each effect: a list of sox synth segments, concatenated, then shaped.
EFFECTS = {
    # bright pop for the big play button
    "play_btn_click.mp3": [["synth", "0.12", "sine", "600:1200", "fade", "0", "0.12", "0.09"]],
    # two soft rising blips
    "button_more.mp3": [["synth", "0.07", "sine", "880", "fade", "0.005", "0.07", "0.04"],
                        ["synth", "0.09", "sine", "1320", "fade", "0.005", "0.09", "0.06"]],
    # rising chirp
    "levelButtonClick.mp3": [["synth", "0.18", "triangle", "500:1100", "fade", "0.005", "0.18", "0.1"]],
    # wooden tick
    "button-17.mp3": [["synth", "0.14", "pluck", "A5", "fade", "0", "0.14", "0.1"]],
    # happy arpeggio C E G
    "rightShape.mp3": [["synth", "0.09", "sine", "C5", "fade", "0.005", "0.09", "0.03"],
                       ["synth", "0.09", "sine", "E5", "fade", "0.005", "0.09", "0.03"],
                       ["synth", "0.17", "sine", "G5", "fade", "0.005", "0.17", "0.13"]],
    # low, gentle "bwomp"
    "wrongShape.mp3": [["synth", "0.32", "sine", "330:160", "lowpass", "900", "fade", "0.01", "0.32",
                        "0.2"]],
    # short noisy pop
    "bubble_burst.mp3": [["synth", "0.1", "pinknoise", "highpass", "700", "fade", "0", "0.1", "0.09"],
                         ["synth", "0.06", "sine", "1500:400", "fade", "0", "0.06", "0.05"]],
    # whoosh of a lifted piece
    "arrow.mp3": [["synth", "0.22", "whitenoise", "sinc", "1500-4000", "fade", "0.08", "0.22", "0.12"]],
    # "uh-oh": two falling tones
    "ohono.mp3": [["synth", "0.15", "sine", "620", "fade", "0.01", "0.15", "0.05"],
                  ["synth", "0.04", "sine", "620", "vol", "0"],
                  ["synth", "0.18", "sine", "440:400", "fade", "0.01", "0.18", "0.11"]],
}


def effect(name, segments, tmp):
    parts = []
    for i, seg in enumerate(segments):
        part = os.path.join(tmp, "seg%d.wav" % i)
        run(SOX + ["-n"] + MONO + [part] + seg)
        parts.append(part)
    joined = os.path.join(tmp, "joined.wav")
    run(SOX + parts + [joined])
    if duration(joined) > MAX_EFFECT_S:
        raise RuntimeError("effect too long: " + name)
    wav = os.path.join(tmp, "effect.wav")
    level(joined, wav, EFFECT_RMS_DB)
    return wav


def write_all(out, animals):
    """Writes sound_1_k.mp3 (the name), sound_2_k.mp3 (the call) and the effects into `out`."""
    written = []
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "voice.wav")
        for k, animal in enumerate(animals, 1):
            speak(VOICE["say"].format(animal.name.lower()), wav, tmp)
            to_mp3(wav, os.path.join(out, "sound_1_%d.mp3" % k))
            call(animal.call, wav, tmp)
            to_mp3(wav, os.path.join(out, "sound_2_%d.mp3" % k))
            written += ["sound_1_%d.mp3" % k, "sound_2_%d.mp3" % k]
        for name, segments in EFFECTS.items():
            to_mp3(effect(name, segments, tmp), os.path.join(out, name))
            written.append(name)
    return written
