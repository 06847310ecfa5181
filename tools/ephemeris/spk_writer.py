"""Writes SPICE SPK files of data type 2 (Chebyshev polynomials for position) in either byte
order: the DAF file record, one summary record with its name record, then the segments."""
import struct

RECORD = 1024
# The DAF format's line-ending test string, which readers use to detect damaged transfers.
FTP_STRING = b"FTPSTR:\r:\n:\r\n:\r\x00:\x81:\x10\xce:ENDFTP"


class Segment:
    """A type-2 segment: target relative to centre over [start, end] (seconds past J2000), with
    records (mid, radius, coefficients of x, then y, then z) every intlen seconds from init."""

    def __init__(self, target, centre, start, end, init, intlen, records, frame=1, name=""):
        self.target, self.centre, self.frame = target, centre, frame
        self.start, self.end, self.init, self.intlen = start, end, init, intlen
        self.records = records
        self.name = name or "%d relative to %d" % (target, centre)


def write_spk(path, segments, big_endian=False, summaries_per_record=25):
    e = ">" if big_endian else "<"
    data = []  # the reals of every segment, in order
    first_address = 3 * RECORD // 8 + 1  # after the file, summary and name records
    summaries = []
    for s in segments:
        rsize = len(s.records[0][2]) + 2
        begin = first_address + len(data)
        for mid, radius, coefficients in s.records:
            if len(coefficients) + 2 != rsize:
                raise ValueError("records of one segment have one size")
            data.extend([mid, radius] + list(coefficients))
        data.extend([s.init, s.intlen, float(rsize), float(len(s.records))])
        summaries.append((s, begin, first_address + len(data) - 1))
    if len(summaries) > summaries_per_record:
        raise ValueError("one summary record holds at most %d segments" % summaries_per_record)

    free = first_address + len(data)
    header = bytearray(RECORD)
    header[0:8] = b"DAF/SPK "
    header[8:16] = struct.pack(e + "ii", 2, 6)
    header[16:76] = b"Zenithara ephemeris".ljust(60)
    header[76:88] = struct.pack(e + "iii", 2, 2, free)
    header[88:96] = b"BIG-IEEE" if big_endian else b"LTL-IEEE"
    header[699:699 + len(FTP_STRING)] = FTP_STRING

    summary = bytearray(RECORD)
    names = bytearray(b" " * RECORD)
    summary[0:24] = struct.pack(e + "ddd", 0.0, 0.0, float(len(summaries)))
    for k, (s, begin, end) in enumerate(summaries):
        at = 24 + 40 * k
        summary[at:at + 40] = struct.pack(e + "dd6i", s.start, s.end, s.target, s.centre, s.frame, 2, begin, end)
        names[40 * k:40 * k + 40] = s.name.encode("ascii")[:40].ljust(40)

    body = struct.pack(e + "%dd" % len(data), *data)
    body += b"\0" * (-len(body) % RECORD)
    with open(path, "wb") as f:
        f.write(bytes(header) + bytes(summary) + bytes(names) + body)
