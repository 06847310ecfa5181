// Plain file helpers shared by the catalogue, ephemeris and texture readers, and the byte swap
// used by every reader of files written in the other byte order.
// Failure: false (I/O error or short read), -1 (size not known); see README.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Opens path with the fopen mode. When it opens and size is given, *size receives the file's
// length in bytes (64-bit: catalogue files pass 2 GiB); *position, when given, is set to 0.
FILE* OpenFileWithSize(const char* path, const char* mode, int64_t* position, int64_t* size);
FILE* OpenFile(const char* path, const char* mode, int64_t* position);

// Reverses in place the bytes of each of count consecutive items of itemSize bytes.
void SwapBytes(void* buffer, size_t count, size_t itemSize);

// Seeks and reads with 64-bit positions; both answer false on any failure or short read.
bool SeekFile(FILE* file, int64_t position);
bool ReadExactly(FILE* file, void* buffer, size_t size);
// Bytes from the current position to the end of the file, or -1 when unknown; the position stays.
int64_t RemainingFileBytes(FILE* file);
