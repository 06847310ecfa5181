// The plate solver's log and its text reports of an image and its objects.
#pragma once

#include <cstdio>

#include "A3Records.h"

// Writes "[elapsed sec]: " and the formatted text to the image's log file (standard output when
// no image is given) and flushes it. Without a format, or without a stream, nothing is written and
// the log clock (one for the whole process) restarts.
void A3Log(const A3Image* image, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One line per known item of the image: name, size, exposure, date, place, centre, scale, field.
void A3WriteImageReport(const A3Image* image, FILE* stream);
// A header line and one line per object (only the matched ones when matchedOnly is set), with
// its reference when it has one.
void A3WriteObjectTable(const A3Image* image, bool matchedOnly, FILE* stream);
