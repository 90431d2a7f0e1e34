"""Recordings and sound effects, as mono MP3 at 22050 Hz.

Voices: espeak-ng -> sox (trim, resample, normalise) -> lame.
Effects: synthesised by sox -> lame.
sox runs with -R (repeatable random numbers) and -D (no dither), and lame
with fixed options, so the same input always gives the same bytes.
"""

import os
import subprocess
import tempfile

RATE = 22050
VOICE = "en-us+f3"
VOICE_PEAK_DB = -3.0
EFFECT_PEAK_DB = -4.0
MAX_VOICE_S = 2.3  # the second recordings must stay under 2.5 s
MAX_EFFECT_S = 0.4  # after encoding, MP3 padding adds about 0.05 s

SOX = ["sox", "-R", "-D", "-V1"]
LAME = ["lame", "--quiet", "-m", "m", "-b", "48", "--resample", "22.05", "--noreplaygain", "-q", "2"]


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


def duration(wav):
    out = subprocess.run(["soxi", "-D", wav], check=True, capture_output=True, text=True).stdout
    return float(out.strip())


def to_mp3(wav, mp3):
    run(LAME + [wav, mp3])


def speak(text, wav, tmp, pitch=65):
    """Says `text` into `wav`, speeding up until it fits MAX_VOICE_S."""
    raw = os.path.join(tmp, "raw.wav")
    for speed in (150, 165, 180, 195, 210, 230):
        run(["espeak-ng", "-v", VOICE, "-s", str(speed), "-p", str(pitch), "-w", raw, text])
        run(SOX + [raw, "-r", str(RATE), "-c", "1", "-b", "16", wav,
                   "silence", "1", "0.02", "0.5%", "reverse", "silence", "1", "0.02", "0.5%", "reverse",
                   "pad", "0.03", "0.05", "norm", str(VOICE_PEAK_DB)])
        if duration(wav) < MAX_VOICE_S:
            return
    raise RuntimeError("recording too long: %r" % text)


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
    "wrongShape.mp3": [["synth", "0.32", "square", "330:160", "lowpass", "900", "fade", "0.01", "0.32",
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
        run(SOX + ["-n", "-r", str(RATE), "-c", "1", "-b", "16", part] + seg)
        parts.append(part)
    wav = os.path.join(tmp, "effect.wav")
    run(SOX + parts + [wav, "norm", str(EFFECT_PEAK_DB)])
    if duration(wav) > MAX_EFFECT_S:
        raise RuntimeError("effect too long: " + name)
    return wav


def write_all(out, animals):
    written = []
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "voice.wav")
        for k, (name, _e, _c, says) in enumerate(animals, 1):
            speak(name.capitalize() + "!", wav, tmp)
            to_mp3(wav, os.path.join(out, "sound_1_%d.mp3" % k))
            speak(says, wav, tmp)
            to_mp3(wav, os.path.join(out, "sound_2_%d.mp3" % k))
            written += ["sound_1_%d.mp3" % k, "sound_2_%d.mp3" % k]
        for name, segments in EFFECTS.items():
            to_mp3(effect(name, segments, tmp), os.path.join(out, name))
            written.append(name)
    return written
