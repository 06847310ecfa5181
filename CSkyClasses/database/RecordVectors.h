// Runs of same-typed fields in catalogue records (vectors, element sets), read and written in
// the record's byte order. A field that does not fit keeps its value when reading.
#pragma once

#include "RecordFields.h"

template <typename T>
void ReadRecordArray(RecordReader& r, T* values, int n)
{
    for (int i = 0; i < n; i++) values[i] = r.read<T>(values[i]);
}

template <typename T>
void WriteRecordArray(RecordWriter& w, const T* values, int n)
{
    for (int i = 0; i < n; i++) w.write<T>(values[i]);
}

// A part of a record that starts at position (the variable, double-star and binary parts of a
// star, the tail of a satellite): fill reads or writes its fields through the reader or writer it
// is given. Returns the position after the part; nothing is read or written past length.
template <typename Fill>
size_t ReadRecordPart(const uint8_t* bytes, size_t position, size_t length, bool swap, Fill fill)
{
    if (position > length) position = length;
    RecordReader r(bytes + position, length - position, swap);
    fill(r);
    return position + r.position();
}

template <typename Fill>
size_t WriteRecordPart(uint8_t* bytes, size_t position, size_t length, bool swap, Fill fill)
{
    if (position >= length) return length;
    RecordWriter w(bytes + position, length - position, swap);
    fill(w);
    return position + w.position();
}
