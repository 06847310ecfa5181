// Number texts in the engine's files and displays always use "." as the decimal point, whatever
// LC_NUMERIC the process runs with. The printf and strtod families of the C library follow the
// calling thread's locale, so the code that prints or reads numbers runs inside a
// ClassicNumericScope: for its lifetime the calling thread uses the "C" locale, and the thread's
// previous locale comes back when it ends. Other threads and the process-wide locale are never
// touched, so the scope is safe anywhere and costs two pointer swaps.
#pragma once

#include <locale.h>

class ClassicNumericScope {
public:
    ClassicNumericScope();
    ~ClassicNumericScope();
    ClassicNumericScope(const ClassicNumericScope&) = delete;
    ClassicNumericScope& operator=(const ClassicNumericScope&) = delete;

private:
    locale_t saved_;
};
