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

// One list of a record part's fields serves both directions. A part's field list calls, in record
// order, io.field(member) for each field or array of fields and io.text(object, setter, member)
// for each owned string; RecordFieldReader fills the members from the record and
// RecordFieldWriter writes them, so that what is read and what is written cannot drift apart.
class RecordFieldReader {
public:
    explicit RecordFieldReader(RecordReader& r) : r_(r) {}

    template <typename T>
    void field(T& value)
    {
        value = r_.read<T>(value);
    }
    template <typename T, size_t N>
    void field(T (&values)[N])
    {
        ReadRecordArray(r_, values, static_cast<int>(N));
    }
    template <typename Object>
    void text(Object* object, void (Object::*set)(const char*), const char*)
    {
        (object->*set)(r_.readString());
    }

private:
    RecordReader& r_;
};

class RecordFieldWriter {
public:
    explicit RecordFieldWriter(RecordWriter& w) : w_(w) {}

    template <typename T>
    void field(const T& value)
    {
        w_.write<T>(value);
    }
    template <typename T, size_t N>
    void field(const T (&values)[N])
    {
        WriteRecordArray(w_, values, static_cast<int>(N));
    }
    template <typename Object>
    void text(Object*, void (Object::*)(const char*), const char* value)
    {
        w_.writeString(value);
    }

private:
    RecordWriter& w_;
};

// A part at position whose fields are one list: fields(io) is called with a reader or a writer.
template <typename Fields>
size_t ReadRecordFields(const uint8_t* bytes, size_t position, size_t length, bool swap, Fields fields)
{
    return ReadRecordPart(bytes, position, length, swap, [&](RecordReader& r) {
        RecordFieldReader io(r);
        fields(io);
    });
}

template <typename Fields>
size_t WriteRecordFields(uint8_t* bytes, size_t position, size_t length, bool swap, Fields fields)
{
    return WriteRecordPart(bytes, position, length, swap, [&](RecordWriter& w) {
        RecordFieldWriter io(w);
        fields(io);
    });
}
