#include "NumericLocale.h"

namespace {

// The "C" locale, made once; null only when the C library cannot make it, in which case the
// scope leaves the thread's locale alone.
locale_t ClassicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return classic;
}

}  // namespace

ClassicNumericScope::ClassicNumericScope() : saved_(static_cast<locale_t>(0))
{
    if (locale_t classic = ClassicLocale()) saved_ = uselocale(classic);
}

ClassicNumericScope::~ClassicNumericScope()
{
    if (saved_) uselocale(saved_);
}
