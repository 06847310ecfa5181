// The ICU zone behind fnd::TimeZone, for the formatters of this library.
#pragma once

#include "TimeZone.h"

#include <unicode/timezone.h>

#include <memory>

namespace fnd {

struct TimeZone::Impl {
    std::unique_ptr<icu::TimeZone> zone;
};

}  // namespace fnd
