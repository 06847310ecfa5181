"""Reads JPL's DE405 coefficients as Debian's casacore-data-jpl-de405 stores them.

The package keeps the ephemeris as a table of the casacore library: table.dat holds the table's
keywords (the ephemeris constants, big-endian) and the pointer array of the coefficient layout;
table.f0i holds one array of reals per 32-day record (little-endian), whose first values are the
coefficients of the record in JPL's order; table.f0 pairs each record's start (modified Julian
date) with the offset of its array. Standard library only.
"""
import os
import struct

DEFAULT_FOLDER = "/usr/share/casacore/data/ephemerides/DE405"


class CasacoreDE:
    def __init__(self, folder=DEFAULT_FOLDER):
        with open(os.path.join(folder, "table.dat"), "rb") as f:
            desc = f.read()
        with open(os.path.join(folder, "table.f0i"), "rb") as f:
            self._arrays = f.read()
        with open(os.path.join(folder, "table.f0"), "rb") as f:
            rows = f.read()
        self._read_keywords(desc)
        self._read_layout(desc)
        self._index_records(rows)

    def _read_keywords(self, d):
        at = d.index(b"RecordDesc") + len(b"RecordDesc")
        _version, count = struct.unpack(">ii", d[at:at + 8])
        at += 8

        def text(at):
            (n,) = struct.unpack(">i", d[at:at + 4])
            return d[at + 4:at + 4 + n].decode("latin-1"), at + 4 + n

        fields = []
        for _ in range(count):
            name, at = text(at)
            (kind,) = struct.unpack(">i", d[at:at + 4])
            _comment, at = text(at + 4)
            fields.append((name, kind))
        at += 4  # the record's version
        values = {}
        for name, kind in fields:
            if kind == 11:  # text
                values[name], at = text(at)
            elif kind == 8:  # real
                (values[name],) = struct.unpack(">d", d[at:at + 8])
                at += 8
            else:
                raise ValueError("unexpected keyword type %d of %s" % (kind, name))
        self.keywords = values
        # The ephemeris constants are the real keywords from DENUM on, in JPL's order.
        names = [name for name, kind in fields if kind == 8]
        self.constant_names = names[names.index("DENUM"):]
        self.constants = [values[n] for n in self.constant_names]
        self.span = values["dMJD"]

    def _read_layout(self, d):
        at = d.index(b"Array<Int>") + len(b"Array<Int>")
        _version, _ndim, _shape, count = struct.unpack(">iiii", d[at:at + 16])
        ints = struct.unpack(">%di" % count, d[at + 16:at + 16 + 4 * count])
        n = count // 3
        # first coefficient, coefficients per component, subintervals for each quantity
        self.pointers = [(ints[q], ints[n + q], ints[2 * n + q]) for q in range(n)]
        last = max(p[0] + (2 if q == 11 else 3) * p[1] * p[2] for q, p in enumerate(self.pointers))
        self.ncoeff = last - 1  # the two dates and every coefficient

    def _index_records(self, rows):
        a = self._arrays
        self._offsets = []
        at = 16
        while at + 12 <= len(a):
            one, ndim, length = struct.unpack("<iii", a[at:at + 12])
            if one != 1 or ndim != 1:
                raise ValueError("unexpected array header at %d" % at)
            self._offsets.append((at + 12, length))
            at += 12 + 8 * length + 4
        self.record_count = len(self._offsets)
        # Each record's start date is stored next to its array's offset (both little-endian).
        starts = []
        for at, _length in self._offsets:
            key = struct.pack("<q", at - 12)
            found = None
            i = rows.find(key)
            while i >= 8 and found is None:
                (mjd,) = struct.unpack("<d", rows[i - 8:i])
                if 30000.0 < mjd < 100000.0:
                    found = mjd
                i = rows.find(key, i + 1)
            if found is None:
                raise ValueError("no start date for the array at %d" % at)
            starts.append(found)
        if any(b - a != self.span for a, b in zip(starts, starts[1:])):
            raise ValueError("the records are not consecutive")
        self.start_jd = starts[0] + 2400000.5
        self.end_jd = self.start_jd + self.span * self.record_count

    def record(self, k):
        """The record k as JPL writes it: start and end dates, then the coefficients."""
        at, length = self._offsets[k]
        values = struct.unpack("<%dd" % length, self._arrays[at:at + 8 * length])
        start = self.start_jd + self.span * k
        return [start, start + self.span] + list(values[:self.ncoeff - 2])
