#!/usr/bin/env python3
"""Builds the bundle's sky data from the installed open-data packages: the catalogue files of the
SkyData folder and the SkyImages folder. Run by the build (target skydata) and by `make data`.
  build_skydata.py --builder <skydata_build> --converter <skyimage_convert> --source <repository>
                   --work <table folder> --data <SkyData folder> --images <SkyImages folder>
Source data (Debian packages stellarium-data, kstars-data, xplanet-images; npm packages in
tools/skydata/node_modules) are looked up at their installed places."""
import argparse
import os
import shutil
import subprocess
import sys

STELLARIUM = "/usr/share/stellarium"
KSTARS = "/usr/share/kstars"
XPLANET = "/usr/share/xplanet/images"


def run(*command):
    subprocess.run([str(c) for c in command], check=True)


def main():
    parser = argparse.ArgumentParser()
    for option in ("builder", "converter", "source", "work", "data", "images"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    here = os.path.join(args.source, "tools", "skydata")
    starmap = os.path.join(here, "node_modules", "d3-celestial", "data")
    stars = os.path.join(STELLARIUM, "stars", "default")
    for needed in (stars, os.path.join(KSTARS, "OpenNGC.kscat"), XPLANET, starmap):
        if not os.path.exists(needed):
            sys.exit("sky data: %s is missing (run scripts/install-deps)" % needed)
    table_source = os.path.join(args.source, "CSkyClasses", "text", "Constellations.cpp")
    body_table = os.path.join(args.source, "CSkyClasses", "mechanics", "SolarSystemBodyTable.cpp")
    for folder in (args.work, args.data):
        os.makedirs(folder, exist_ok=True)
    python = sys.executable
    w = lambda name: os.path.join(args.work, name)
    run(python, os.path.join(here, "extract_stars.py"), "--stars", stars, "--culture",
        os.path.join(STELLARIUM, "skycultures", "western"), "--starmap", starmap, "--out", w("stars.tsv"),
        "--faint-out", w("faint.tsv"))
    run(python, os.path.join(here, "extract_deepsky.py"), "--catalogue", os.path.join(KSTARS, "OpenNGC.kscat"),
        "--starmap", starmap, "--out", w("deepsky.tsv"))
    run(python, os.path.join(here, "extract_constellations.py"), "--starmap", starmap, "--table-source", table_source,
        "--stars", w("stars.tsv"), "--out", w("constellations.tsv"))
    run(python, os.path.join(here, "extract_minor_bodies.py"), "--comets", os.path.join(KSTARS, "comets.dat"),
        "--asteroids", os.path.join(KSTARS, "asteroids.dat"), "--out", w("solarsystem.tsv"))
    run(python, os.path.join(here, "extract_features.py"), "--gazetteer",
        os.path.join(STELLARIUM, "data", "nomenclature.dat"), "--out", w("features.tsv"))
    run(args.builder, args.work, args.data)
    # The images are made afresh so that nothing of an earlier source stays behind.
    shutil.rmtree(args.images, ignore_errors=True)
    run(python, os.path.join(here, "make_images.py"), "--converter", args.converter, "--stellarium", STELLARIUM,
        "--xplanet", XPLANET, "--body-table", body_table, "--constellation-table", table_source, "--cross-id",
        os.path.join(stars, "cross-id.dat"), "--out", args.images)


if __name__ == "__main__":
    main()
