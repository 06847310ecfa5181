// How catalogue regions turn record bytes into sky objects and back to their identity. The
// container never looks inside a record: it hands the bytes to the codec in use, which by
// default makes the objects with the sky-object factory. Tests and tools may install their own.
#pragma once

#include <cstddef>
#include <cstdint>

class CSkyObject;

struct SkyRecordCodec {
    // Decodes the record that starts at bytes. length is what is left of the region's data (or
    // the fixed record length); fixedStar says every record is a star of that fixed length; swap
    // says the multi-byte fields are in the other byte order. Stores the bytes the record took
    // (at least 1, at most length) and returns the new object, or null when none can be made.
    CSkyObject* (*decode)(const uint8_t* bytes, size_t length, bool fixedStar, bool swap, size_t* consumed);
    void (*release)(CSkyObject* object);
    // The object's type code, and at most n of its names and catalogue numbers (the count held).
    int (*type)(CSkyObject* object);
    int (*names)(CSkyObject* object, const char** texts, int n);
    int (*numbers)(CSkyObject* object, int64_t* numbers, int n);
};

const SkyRecordCodec& GetSkyRecordCodec();
// Installs a codec (kept by pointer, must outlive its use); null restores the built-in one.
void SetSkyRecordCodec(const SkyRecordCodec* codec);
