#!/usr/bin/env python3
"""Writes the program's interface sounds into the bundle folder of the build tree.

Each sound is a sound of the freedesktop sound theme (Debian's sound-theme-freedesktop, under the
licences its copyright file gives: only the CC-BY-3.0 and CC-BY-SA-3.0 files are used), decoded
by GStreamer, in some cases set to another pitch here, and encoded by GStreamer as MP3 (LAME) or as
a Core Audio Format file of 16-bit linear PCM (libav's muxer), under the name the program plays it
by. The silence is made, not taken. The eclipse notifications' spoken sounds are the notification's
own text of the same stage and type, spoken by espeak-ng and encoded the same way.
resources/DATA-SOURCES.md names each source and its licence.

usage: make_interface_sounds.py --theme /usr/share/sounds/freedesktop/stereo --out BUILD_DIR
"""
import argparse
import array
import os
import subprocess
import sys
import tempfile
import wave

RATE = 44100

# Output (relative to the bundle), source file of the theme (None: silence), pitch factor.
SOUNDS = [
    # Selecting an object: one short pop at six pitches, a major scale from C up to A.
    *[(f"Sounds/ObjectSelectMod{i + 1}.mp3", "audio-volume-change.oga", f)
      for i, f in enumerate([1.0, 9 / 8, 5 / 4, 4 / 3, 3 / 2, 5 / 3])],
    # Zooming: the pop a fourth higher in, a fourth lower out.
    ("Sounds/ZoomIn2.mp3", "audio-volume-change.oga", 4 / 3),
    ("Sounds/ZoomOut2.mp3", "audio-volume-change.oga", 3 / 4),
    ("Sounds/ScopeGoTo.mp3", "complete.oga", 1.0),
    ("Sounds/ScopeError.mp3", "suspend-error.oga", 1.0),
    ("Sounds/ScopeDisconnect.caf", "network-connectivity-lost.oga", 1.0),
    ("Sounds/LocalNotification.mp3", "message.oga", 1.0),
    ("Sounds/Understand_Failure.mp3", "power-unplug.oga", 1.0),
    ("Sounds/RecordOn.mp3", "device-added.oga", 1.0),
    ("Sounds/RecordOff.mp3", "device-removed.oga", 1.0),
    ("Sounds/Silence.caf", None, 1.0),
    # The eclipse notifications' tone lies in the bundle's top folder.
    ("Tone.caf", "bell.oga", 1.0),
]

SILENCE_SECONDS = 0.1

# The eclipse notifications' in-application sounds (bundle top folder): each speaks the body text of
# the notification that plays it, the soon text for a countdown and the now text for the contact.
SPOKEN = [
    ("1-CountdownToStartOfPartialEclipse.caf", "Partial Eclipse Starting Soon"),
    ("1-StartOfPartialEclipse.caf", "Partial Eclipse Starting Now"),
    ("2-CountdownToStartOfTotalEclipse.caf", "Eclipse Begins Soon"),
    ("2-StartOfTotalEclipse.caf", "Eclipse Begins Now"),
    ("2-CountdownToStartOfAnnularEclipse.caf", "Eclipse Begins Soon"),
    ("2-StartOfAnnularEclipse.caf", "Eclipse Begins Now"),
    ("3-CountdownToMaximumEclipse.caf", "Maximum Eclipse Soon"),
    ("3-MaximumTotalEclipse.caf", "Maximum Eclipse Now"),
    ("3-MaximumAnnularEclipse.caf", "Maximum Eclipse Now"),
    ("4-CountdownToEndOfTotalEclipse.caf", "Eclipse Ending Soon"),
    ("4-EndOfTotalEclipse.caf", "Eclipse Ending Now."),
    ("4-CountdownToEndOfAnnularEclipse.caf", "Eclipse Ending Soon"),
    ("4-EndOfAnnularEclipse.caf", "Eclipse Ending Now."),
    ("5-CountdownToEndOfPartialEclipse.caf", "Partial Eclipse Ending Soon"),
    ("5-EndOfPartialEclipse.caf", "Partial Eclipse Ending Now."),
]
SPOKEN_VOICE = "en-us"
SPOKEN_WORDS_PER_MINUTE = 150


def gst(*pipeline):
    subprocess.run(["gst-launch-1.0", "-q", *pipeline], check=True, stdout=subprocess.DEVNULL)


def decode(source, wav_path):
    """The theme's sound as 16-bit mono PCM at RATE in a WAV file."""
    gst("filesrc", f"location={source}", "!", "decodebin", "!", "audioconvert", "!", "audioresample", "!",
        f"audio/x-raw,format=S16LE,channels=1,rate={RATE}", "!", "wavenc", "!", "filesink", f"location={wav_path}")


def speak(text, wav_path):
    """The text spoken by espeak-ng into a WAV file (its own rate)."""
    subprocess.run(["espeak-ng", "-v", SPOKEN_VOICE, "-s", str(SPOKEN_WORDS_PER_MINUTE), "-w", wav_path, text],
                   check=True, stdout=subprocess.DEVNULL)


def read_wav(path):
    with wave.open(path, "rb") as w:
        samples = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    return samples


def write_wav(path, samples):
    data = array.array("h", samples)
    if sys.byteorder == "big":
        data.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())


def repitch(samples, factor):
    """The sound played `factor` times as fast (higher and shorter), by linear interpolation."""
    if factor == 1.0:
        return samples
    count = int(len(samples) / factor)
    out = array.array("h", bytes(2 * count))
    for i in range(count):
        x = i * factor
        j = int(x)
        t = x - j
        a = samples[j]
        b = samples[j + 1] if j + 1 < len(samples) else 0
        out[i] = int(round(a + (b - a) * t))
    return out


def encode(wav_path, out_path, kind):
    if kind == ".mp3":
        gst("filesrc", f"location={wav_path}", "!", "wavparse", "!", "audioconvert", "!", "lamemp3enc",
            "target=quality", "quality=2", "!", "filesink", f"location={out_path}")
    elif kind == ".caf":
        gst("filesrc", f"location={wav_path}", "!", "wavparse", "!", "audioconvert", "!",
            f"audio/x-raw,format=S16BE,channels=1,rate={RATE}", "!", "avmux_caf", "!", "filesink",
            f"location={out_path}")
    else:
        raise ValueError(kind)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--theme", required=True, help="folder of the freedesktop theme's stereo sounds")
    parser.add_argument("--out", required=True, help="the bundle folder to write into")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        decoded = os.path.join(work, "decoded.wav")

        def write(name, samples):
            out_path = os.path.join(args.out, name)
            os.makedirs(os.path.dirname(out_path), exist_ok=True)
            prepared = os.path.join(work, "prepared.wav")
            write_wav(prepared, samples)
            # Written beside and renamed, so a stopped build leaves no half file under the name.
            partial = out_path + ".part"
            encode(prepared, partial, os.path.splitext(name)[1])
            os.replace(partial, out_path)

        for name, source, pitch in SOUNDS:
            if source is None:
                samples = array.array("h", bytes(2 * int(RATE * SILENCE_SECONDS)))
            else:
                decode(os.path.join(args.theme, source), decoded)
                samples = repitch(read_wav(decoded), pitch)
            write(name, samples)
        for name, text in SPOKEN:
            spoken = os.path.join(work, "spoken.wav")
            speak(text, spoken)
            decode(spoken, decoded)
            write(name, read_wav(decoded))


if __name__ == "__main__":
    main()
