"""Writes a JPL ephemeris in JPL's ASCII exchange form (a header file and a data file), the
input of JPL's asc2eph, which makes the binary ephemeris from it."""


def fortran(value):
    """A real as the ASCII files write it: 0.dddd...D+ee with 18 digits."""
    if value == 0.0:
        return "  0.000000000000000000D+00"
    text = "%.17E" % value
    mantissa, exponent = text.split("E")
    sign = "-" if mantissa.startswith("-") else " "
    digits = mantissa.lstrip("-").replace(".", "")
    return " %s0.%sD%+03d" % (sign, digits, int(exponent) + 1)


def write_header(path, de, number, start, end):
    ksize = 2 * de.ncoeff
    with open(path, "w") as f:
        f.write("KSIZE=%5d    NCOEFF=%5d\n\n" % (ksize, de.ncoeff))
        f.write("GROUP   1010\n\n")
        f.write("JPL Planetary Ephemeris DE%d/LE%d\n" % (number, number))
        f.write("Start Epoch: JED=%11.1f\n" % start)
        f.write("Final Epoch: JED=%11.1f\n\n" % end)
        f.write("GROUP   1030\n\n")
        f.write("%12.2f%12.2f%12.0f.\n\n" % (start, end, de.span))
        f.write("GROUP   1040\n\n")
        f.write("%6d\n" % len(de.constant_names))
        for k in range(0, len(de.constant_names), 10):
            f.write("".join("  %-6s" % n for n in de.constant_names[k:k + 10]) + "\n")
        f.write("\nGROUP   1041\n\n")
        f.write("%6d\n" % len(de.constants))
        for k in range(0, len(de.constants), 3):
            f.write("".join(fortran(v) for v in de.constants[k:k + 3]) + "\n")
        f.write("\nGROUP   1050\n\n")
        for column in range(3):
            f.write("".join("%6d" % p[column] for p in de.pointers) + "\n")
        f.write("\nGROUP   1070\n\n")


def write_data(path, de, first, last):
    """Records first .. last - 1."""
    with open(path, "w") as f:
        for k in range(first, last):
            values = de.record(k)
            # The record is padded with zeros to a multiple of three values per line.
            values = values + [0.0] * (-len(values) % 3)
            f.write("%6d%6d\n" % (k - first + 1, de.ncoeff))
            for j in range(0, len(values), 3):
                f.write("".join(fortran(v) for v in values[j:j + 3]) + "\n")
