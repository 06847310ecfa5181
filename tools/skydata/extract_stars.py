#!/usr/bin/env python3
"""Reads the Hipparcos-level star zone files, cross-identifications, designations and names of the
installed star data and writes one tab-separated line per star for the catalogue builder.

Positions are J2000.0 (epoch and equinox) unit-sphere places decoded from the zone files; proper
motions come from the separate proper-motion table, magnitudes and colours from the Hipparcos
figures of the star-map package where it lists the star. Output columns:
  kind hip ra dec pmRaCosDec pmDec parallax V BV spectral names designations
  varMax varMin varPeriod varEpoch varType wdsSep wdsPA wdsYear
(angles in radians, motions in mas/yr, parallax in mas; lists joined by '|'; empty = unknown).
The faint zone stars without an identifier go to a second file: ra dec V."""
import argparse
import json
import math
import os
import struct
import sys

GREEK = {"α": "alpha", "β": "beta", "γ": "gamma", "δ": "delta", "ε": "epsilon", "ζ": "zeta",
         "η": "eta", "θ": "theta", "ι": "iota", "κ": "kappa", "λ": "lambda", "μ": "mu", "ν": "nu",
         "ξ": "xi", "ο": "omicron", "π": "pi", "ρ": "rho", "σ": "sigma", "τ": "tau", "υ": "upsilon",
         "φ": "phi", "χ": "chi", "ψ": "psi", "ω": "omega"}

# The zone model of the star files: an icosahedron whose faces are split in four, level by level.
_G = 0.5 * (1.0 + math.sqrt(5.0))
_B = 1.0 / math.sqrt(1.0 + _G * _G)
_A = _B * _G
CORNERS = [(_A, -_B, 0.0), (_A, _B, 0.0), (-_A, _B, 0.0), (-_A, -_B, 0.0), (0.0, _A, -_B), (0.0, _A, _B),
           (0.0, -_A, _B), (0.0, -_A, -_B), (-_B, 0.0, _A), (_B, 0.0, _A), (_B, 0.0, -_A), (-_B, 0.0, -_A)]
FACES = [(1, 0, 10), (0, 1, 9), (0, 9, 6), (9, 8, 6), (0, 7, 10), (6, 7, 0), (7, 6, 3), (6, 8, 3), (11, 10, 7),
         (7, 3, 11), (3, 2, 11), (2, 3, 8), (10, 11, 4), (2, 4, 11), (5, 4, 2), (2, 8, 5), (4, 1, 10), (4, 5, 1),
         (5, 9, 1), (8, 9, 5)]


def _add(u, v):
    return (u[0] + v[0], u[1] + v[1], u[2] + v[2])


def _norm(u):
    n = math.sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2])
    return (u[0] / n, u[1] / n, u[2] / n)


def _cross(u, v):
    return (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])


def _dot(u, v):
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]


def zone_frames(level, max_position):
    """Centre and the two scaled tangent axes of every zone of a level, in file order."""
    triangles = []

    def split(depth, c0, c1, c2):
        if depth == level:
            triangles.append((c0, c1, c2))
            return
        e0, e1, e2 = _norm(_add(c1, c2)), _norm(_add(c2, c0)), _norm(_add(c0, c1))
        split(depth + 1, c0, e2, e1)
        split(depth + 1, e2, c1, e0)
        split(depth + 1, e1, e0, c2)
        split(depth + 1, e0, e1, e2)

    for a, b, c in FACES:
        split(0, CORNERS[a], CORNERS[b], CORNERS[c])
    frames, scale = [], 0.0
    for c0, c1, c2 in triangles:
        centre = _norm(_add(_add(c0, c1), c2))
        axis0 = _norm(_cross((0.0, 0.0, 1.0), centre))
        axis1 = _cross(centre, axis0)
        for corner in (c0, c1, c2):
            d = (corner[0] - centre[0], corner[1] - centre[1], corner[2] - centre[2])
            m0, m1 = _dot(d, axis0), _dot(d, axis1)
            f = 1.0 / math.sqrt(1.0 - m0 * m0 - m1 * m1)
            scale = max(scale, abs(m0) * f, abs(m1) * f)
        frames.append((centre, axis0, axis1))
    return frames, scale / max_position


def read_zone_file(path):
    data = open(path, "rb").read()
    magic, kind, _major, _minor, level, mag_min, mag_range, mag_steps = struct.unpack_from("<Iiiiiiii", data, 0)
    if magic != 0x835F040A:
        sys.exit("%s: not a star zone file" % path)
    zones = 20 * 4 ** level
    counts = struct.unpack_from("<%di" % zones, data, 32)
    return kind, level, (mag_min, mag_range, mag_steps), counts, data, 32 + 4 * zones


def to_radec(centre, axis0, axis1, scale, x0, x1):
    p = _norm(tuple(centre[k] + scale * (x0 * axis0[k] + x1 * axis1[k]) for k in range(3)))
    ra = math.atan2(p[1], p[0])
    if ra < 0:
        ra += 2 * math.pi
    return ra, math.asin(max(-1.0, min(1.0, p[2])))


def sign_extend(value, bits):
    return value - (1 << bits) if value & (1 << (bits - 1)) else value


def read_stars(folder):
    """Hipparcos stars (brightest entry per number) and the anonymous faint stars."""
    hip_stars, faint = {}, []
    for name in sorted(os.listdir(folder)):
        if not (name.startswith("stars_") and name.endswith(".cat")) or "_hip_" in name:
            continue
        kind, level, (mag_min, mag_range, mag_steps), counts, data, offset = read_zone_file(os.path.join(folder, name))
        step = mag_range / mag_steps / 1000.0
        if kind == 0:
            frames, scale = zone_frames(level, 0x7FFFFFFF)
            for zone, count in enumerate(counts):
                centre, axis0, axis1 = frames[zone]
                for _ in range(count):
                    hip = int.from_bytes(data[offset:offset + 3], "little")
                    x0, x1, _bv, mag, spectral, _dx0, _dx1, plx = struct.unpack_from("<iiBBHiii", data, offset + 4)
                    offset += 28
                    ra, dec = to_radec(centre, axis0, axis1, scale, x0, x1)
                    vmag = mag_min / 1000.0 + mag * step
                    if hip == 0:
                        faint.append((ra, dec, vmag))
                    elif hip not in hip_stars or vmag < hip_stars[hip]["zoneV"]:
                        hip_stars[hip] = {"ra": ra, "dec": dec, "zoneV": vmag, "sp": spectral, "plx": plx / 100.0}
        elif kind == 1:
            frames, scale = zone_frames(level, (1 << 19) - 1)
            for zone, count in enumerate(counts):
                centre, axis0, axis1 = frames[zone]
                for _ in range(count):
                    bits = int.from_bytes(data[offset:offset + 10], "little")
                    offset += 10
                    x0 = sign_extend(bits & 0xFFFFF, 20)
                    x1 = sign_extend((bits >> 20) & 0xFFFFF, 20)
                    mag = (bits >> 75) & 0x1F
                    ra, dec = to_radec(centre, axis0, axis1, scale, x0, x1)
                    faint.append((ra, dec, mag_min / 1000.0 + mag * step))
    return hip_stars, faint


def read_table(path, sep="\t"):
    for line in open(path, encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        yield line.rstrip("\n").split(sep)


def bayer_text(raw):
    """'α_CMa' or 'γ1_And' -> 'alpha CMa' / 'gamma1 And'; '9_CMa' stays a Flamsteed text."""
    word, _, constellation = raw.strip().partition("_")
    constellation = constellation.partition("_")[0]  # "59_And_B": the component letter is dropped
    letter = GREEK.get(word[:1])
    if letter:
        return "%s%s %s" % (letter, word[1:], constellation), True
    return "%s %s" % (word, constellation), False


def fmt(value):
    if value is None:
        return ""
    if isinstance(value, float):
        return repr(value)
    return str(value)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stars", required=True, help="folder of the star zone files and their tables")
    parser.add_argument("--culture", required=True, help="folder of the western sky culture (proper names)")
    parser.add_argument("--starmap", required=True, help="data folder of the star-map package")
    parser.add_argument("--out", required=True)
    parser.add_argument("--faint-out", required=True)
    args = parser.parse_args()

    hip_stars, faint = read_stars(args.stars)
    spectral = open(os.path.join(args.stars, "stars_hip_sp_0v0_4.cat"), encoding="utf-8").read().split("\n")
    pm = {int(r[0]): (float(r[1]), float(r[2])) for r in read_table(os.path.join(args.stars, "hip_pm.dat"))}
    cross = {}
    for r in sorted(read_table(os.path.join(args.stars, "cross-id.dat")), key=lambda r: (int(r[0]), r[1])):
        # HIP, component letter, SAO, HD, HR: every component's numbers lead to the one star
        sao, hd, hr = [x.strip() for x in (r[2:5] + ["", "", ""])[:3]]
        ids = cross.setdefault(int(r[0]), ([], [], []))
        for column, value in zip(ids, (sao, hd, hr)):
            if value and value not in column:
                column.append(value)
    designations = {}
    for r in read_table(os.path.join(args.stars, "name.fab"), "|"):
        designations.setdefault(int(r[0]), []).append(bayer_text(r[1]))
    discoverers = {}
    for r in read_table(os.path.join(args.stars, "extra_name.fab"), "|"):
        code, _, number = r[1].strip().partition("_")
        if number.isdigit() and 1 <= len(code) <= 4:
            discoverers.setdefault(int(r[0]), []).append((code, int(number)))
    names = {}
    for line in open(os.path.join(args.culture, "star_names.fab"), encoding="utf-8"):
        if line.startswith("#") or "|" not in line:
            continue
        hip, _, rest = line.partition("|")
        start, end = rest.find('_("'), rest.find('")')
        if start >= 0 and end > start:
            names.setdefault(int(hip), []).append(rest[start + 3:end])
    variables = {int(r[0]): r for r in read_table(os.path.join(args.stars, "gcvs_hip_part.dat"))}
    doubles = {int(r[0]): r for r in read_table(os.path.join(args.stars, "wds_hip_part.dat"))}
    photometry = {}
    with open(os.path.join(args.starmap, "stars.14.json"), encoding="utf-8") as f:
        for feature in json.load(f)["features"]:
            p = feature["properties"]
            try:
                bv = float(p.get("bv"))
            except (TypeError, ValueError):
                bv = None
            photometry[int(feature["id"])] = (float(p["mag"]), bv)

    with open(args.out, "w", encoding="utf-8") as out:
        for hip in sorted(hip_stars):
            s = hip_stars[hip]
            v, bv = photometry.get(hip, (round(s["zoneV"], 2), None))
            texts, flamsteed = [], []
            for text, is_bayer in designations.get(hip, []):
                (texts if is_bayer else flamsteed).append(text)
            texts += flamsteed
            var = variables.get(hip)
            if var:
                # Variable-star names that are Bayer letters are already listed as such.
                first = var[1].split(" ")[0]
                if first[:1] not in GREEK:
                    texts.append(var[1])
            sao, hd, hr = cross.get(hip, ([], [], []))
            texts += ["HR " + n for n in hr] + ["HD " + n for n in hd] + ["SAO " + n for n in sao]
            texts.append("HIP %d" % hip)
            disc = ["%s %d" % d for d in discoverers.get(hip, [])]
            pmra, pmdec = pm.get(hip, (None, None))
            sp = spectral[s["sp"]] if 0 <= s["sp"] < len(spectral) else ""
            row = ["star", hip, s["ra"], s["dec"], pmra, pmdec, s["plx"] if s["plx"] > 0 else None, v, bv, sp,
                   "|".join(names.get(hip, [])), "|".join(texts), "|".join(disc)]
            if var:
                def num(x):
                    try:
                        return float(x)
                    except ValueError:
                        return None
                epoch = num(var[8])
                row += [num(var[3]), num(var[5]), num(var[9]), epoch + 2400000.0 if epoch is not None else None, var[2]]
            else:
                row += [None] * 5
            dbl = doubles.get(hip)
            row += [float(dbl[4]), float(dbl[3]), float(dbl[2])] if dbl else [None] * 3
            out.write("\t".join(fmt(x) for x in row) + "\n")
    with open(args.faint_out, "w", encoding="utf-8") as out:
        for ra, dec, v in faint:
            out.write("%r\t%r\t%.2f\n" % (ra, dec, v))


if __name__ == "__main__":
    main()
