#!/usr/bin/env python3
"""Writes the program's manual page from its --help text.

usage: make_manpage.py PROGRAM OUTPUT

The options section is the program's own help, entry by entry, so the page and --help never
disagree; the name, description, files and environment sections are written here.
"""
import re
import subprocess
import sys

DESCRIPTION = """\
Zenithara is a planetarium and telescope-control program. It draws the sky of any place and time
in a window: stars, constellations, deep-sky objects, the Sun, the Moon and the planets, comets,
asteroids and satellites. It finds sky events and eclipses, plans the night with the weather, keeps
observing lists, sessions and observations, and points telescopes through INDI, Alpaca, serial and
Wi-Fi mounts.

Without a display, with --headless or with --snapshot, the program draws one frame of the chart
without a window, writes it as a PNG file and prints its path.

Started while it runs, the program hands its command line (URLs, documents and quick actions) to
the running window, which comes forward."""

FILES = [
    ("~/.local/share/zenithara/Documents",
     "Documents: the current settings document [CurrentSettings].skyset, imported settings "
     "documents and observing lists, photos."),
    ("~/.config/zenithara",
     "Preferences: the user defaults (UserDefaults.json), the widget's shared suite, the local "
     "record store, and the secret file when no secret service runs."),
    ("~/.cache/zenithara", "Caches: downloaded catalogues, survey images and weather replies."),
    ("/usr/share/zenithara",
     "The program's data: sky catalogues, ephemerides, shaders, sounds and help pages (share/zenithara "
     "under the prefix it was installed with, such as ~/.local)."),
]

ENVIRONMENT = [
    ("ZENITHARA_HOME",
     "One folder for all of the user's folders above: Documents, Caches and Preferences under it."),
    ("XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME", "Where the user's folders lie, as the desktop's rules say."),
]


def roff(text):
    """Escapes text for a roff line."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return ("\\&" + text) if text[:1] in (".", "'") else text


def option_label(usage):
    """'--lat DEG' as bold option names and italic values."""
    words = []
    for word in usage.split():
        if word.startswith("-"):
            words.append("\\fB" + roff(word) + "\\fR")
        elif word in ("or",):
            words.append(word)
        else:
            words.append("\\fI" + roff(word) + "\\fR")
    return " ".join(words)


def parse_help(text):
    """The usage line and the (option, description) entries of the help text."""
    lines = text.splitlines()
    if not lines or not lines[0].startswith("usage: "):
        sys.exit("make_manpage: the help text does not start with a usage line")
    usage = lines[0][len("usage: "):]
    entries = []
    for line in lines[1:]:
        if not line.strip():
            continue
        match = re.match(r"^  (\S.*?)\s{2,}(\S.*)$", line)
        if match and not line.startswith("   "):
            entries.append([match.group(1), match.group(2)])
        elif entries:
            entries[-1][1] += " " + line.strip()
        else:
            sys.exit("make_manpage: a help line outside every entry: " + line)
    return usage, entries


def page(usage, entries):
    out = ['.TH ZENITHARA 1 "" "Zenithara" "User Commands"',
           ".SH NAME", "zenithara \\- planetarium and telescope control",
           ".SH SYNOPSIS", ".B zenithara", roff(usage.split(" ", 1)[1]) if " " in usage else "",
           ".SH DESCRIPTION"]
    for paragraph in DESCRIPTION.split("\n\n"):
        out += [".PP", roff(" ".join(paragraph.split()))]
    out.append(".SH OPTIONS")
    for usage, description in entries:
        out += [".TP", option_label(usage), roff(description)]
    out.append(".SH FILES")
    for path, description in FILES:
        out += [".TP", "\\fI" + roff(path) + "\\fR", roff(description)]
    out.append(".SH ENVIRONMENT")
    for name, description in ENVIRONMENT:
        out += [".TP", "\\fB" + roff(name) + "\\fR", roff(description)]
    out += [".SH SEE ALSO", "\\fBzenithara\\-widget\\fR, the desktop widget (\\fB\\-\\-family\\fR "
            "small, medium or large)."]
    return "\n".join(line for line in out if line) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, output = sys.argv[1], sys.argv[2]
    text = subprocess.run([program, "--help"], check=True, capture_output=True, text=True).stdout
    usage, entries = parse_help(text)
    if not entries:
        sys.exit("make_manpage: no options in the help text")
    with open(output, "w", encoding="utf-8") as f:
        f.write(page(usage, entries))


if __name__ == "__main__":
    main()
