#!/usr/bin/python3
"""Writes the map tests' tile pyramid: a synthetic world raster in Web Mercator (EPSG:3857) of
8 x 8 cells, each a colour of its own (red = 32 * column + 16, green = 32 * row + 16, blue 128),
cut into XYZ tiles of zoom 0 to 3 by gdal2tiles.py with nearest-neighbour resampling, so that a
tile's pixels tell which cell of the world they show.

Usage: make_tile_pyramid.py OUTPUT_FOLDER"""

import os
import shutil
import subprocess
import sys

from osgeo import gdal, osr

HALF_WORLD = 20037508.342789244  # metres: the Web Mercator square's half side
SIDE = 2048  # pixels: the world at zoom 3
CELLS = 8


def main():
    out = sys.argv[1]
    work = out + ".work"
    shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(work)
    raster = os.path.join(work, "world.tif")
    dataset = gdal.GetDriverByName("GTiff").Create(raster, SIDE, SIDE, 3, gdal.GDT_Byte)
    dataset.SetGeoTransform((-HALF_WORLD, 2 * HALF_WORLD / SIDE, 0, HALF_WORLD, 0, -2 * HALF_WORLD / SIDE))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(3857)
    dataset.SetProjection(srs.ExportToWkt())
    cell = SIDE // CELLS
    for band, value in ((1, lambda col, row: 32 * col + 16), (2, lambda col, row: 32 * row + 16), (3, lambda col, row: 128)):
        rows = []
        for y in range(SIDE):
            row = bytes(value(x // cell, y // cell) for x in range(SIDE))
            rows.append(row)
        dataset.GetRasterBand(band).WriteRaster(0, 0, SIDE, SIDE, b"".join(rows))
    dataset.FlushCache()
    dataset = None
    subprocess.run(["/usr/bin/python3", shutil.which("gdal2tiles.py"), "--xyz", "-z", "0-3", "-r", "near", "-w", "none",
                    "--processes=1", "-q", raster, out], check=True)
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
