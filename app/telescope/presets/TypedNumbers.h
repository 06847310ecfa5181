// Numbers read from what the user typed the way the preset pages store them: the leading number
// of the text (after spaces and an optional sign), 0 when the text does not start with one, so
// "70000" stays 70000, "12ab" is 12 and "abc" is 0. Integers are held to the 32-bit range.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace app {

int32_t IntegerValueOfText(const QString& text);
double DoubleValueOfText(const QString& text);
// The TCP port a preset's stored port number reaches: 1-65535 as they are, and the negative
// numbers a discovered device's port above 32767 is kept as (a signed 16-bit field) back as
// that port. None for 0 and for numbers no port has (a typed 70000), so that a check never
// reaches another port than the one meant.
std::optional<uint16_t> LinkPortOf(int32_t stored);
// A stored port number as the pages show it: the port it reaches, else the number as stored.
QString PortText(int32_t stored);

}  // namespace app
