/*
 * Reads typed text into 32-bit integers and doubles without failing, and maps stored port numbers
 * to TCP ports and to display text; PortText relies on LinkPortOf to tell which numbers are ports.
 */
#include "TypedNumbers.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace app {

int32_t IntegerValueOfText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // strtoll saturates on overflow, so an overlong number still ends at the 32-bit limit after
    // the clamp.
    const long long value = std::strtoll(bytes.constData(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

double DoubleValueOfText(const QString& text)
{
    // The C locale's decimal point whatever the process locale is.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = leading.match(text);
    return match.hasMatch() ? QLocale::c().toDouble(match.captured(1)) : 0.0;
}

std::optional<uint16_t> LinkPortOf(int32_t stored)
{
    if (stored > 0 && stored <= 65535) return static_cast<uint16_t>(stored);
    // The 16 bits are kept and read as unsigned: -15536 becomes 50000 and -1 becomes 65535.
    if (stored < 0 && stored >= INT16_MIN) return static_cast<uint16_t>(static_cast<int16_t>(stored));
    return std::nullopt;
}

QString PortText(int32_t stored)
{
    const std::optional<uint16_t> port = LinkPortOf(stored);
    return port ? QString::number(*port) : QString::number(stored);
}

}  // namespace app
