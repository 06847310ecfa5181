// Numbers read from what the user typed the way the preset pages store them: the leading number
// of the text (after spaces and an optional sign), 0 when the text does not start with one, so
// "70000" stays 70000, "12ab" is 12 and "abc" is 0. Integers are held to the 32-bit range.
#pragma once

#include <QString>

#include <cstdint>

namespace app {

int32_t IntegerValueOfText(const QString& text);
double DoubleValueOfText(const QString& text);

}  // namespace app
