#!/usr/bin/env python3
"""Writes the program's interface sounds into the bundle folder of the build tree.

Each sound is a sound of the freedesktop sound theme (Debian's sound-theme-freedesktop, under the
licences its copyright file gives: only the CC-BY-3.0 and CC-BY-SA-3.0 files are used), decoded
by GStreamer, in some cases set to another pitch here, and encoded by GStreamer as MP3 (LAME) or as
a Core Audio Format file of 16-bit linear PCM (libav's muxer), under the name the program plays it
by. The silence is made, not taken. resources/DATA-SOURCES.md names each source and its licence.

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


def gst(*pipeline):
    subprocess.run(["gst-launch-1.0", "-q", *pipeline], check=True, stdout=subprocess.DEVNULL)


def decode(source, wav_path):
    """The theme's sound as 16-bit mono PCM at RATE in a WAV file."""
    gst("filesrc", f"location={source}", "!", "decodebin", "!", "audioconvert", "!", "audioresample", "!",
        f"audio/x-raw,format=S16LE,channels=1,rate={RATE}", "!", "wavenc", "!", "filesink", f"location={wav_path}")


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
        for name, source, pitch in SOUNDS:
            out_path = os.path.join(args.out, name)
            os.makedirs(os.path.dirname(out_path), exist_ok=True)
            if source is None:
                samples = array.array("h", bytes(2 * int(RATE * SILENCE_SECONDS)))
            else:
                decoded = os.path.join(work, "decoded.wav")
                decode(os.path.join(args.theme, source), decoded)
                samples = repitch(read_wav(decoded), pitch)
            prepared = os.path.join(work, "prepared.wav")
            write_wav(prepared, samples)
            # Written beside and renamed, so a stopped build leaves no half file under the name.
            partial = out_path + ".part"
            encode(prepared, partial, os.path.splitext(name)[1])
            os.replace(partial, out_path)


if __name__ == "__main__":
    main()
