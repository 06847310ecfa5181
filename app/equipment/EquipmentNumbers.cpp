#include "EquipmentNumbers.h"

#include "EquipmentCommon.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace equipment {

float LeadingNumber(const QString& text)
{
    // The longest leading number with a point as decimal sign, whatever the user's locale, or a
    // leading "nan" or "inf"/"infinity" in any case.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?|nan|inf(?:inity)?)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = number.match(text.trimmed());
    if (!match.hasMatch()) return 0.0f;
    const QString found = match.captured(0).toLower();
    if (found.endsWith(QLatin1String("nan"))) return std::nanf("");
    if (found.contains(QLatin1String("inf"))) return found.startsWith('-') ? -INFINITY : INFINITY;
    bool ok = false;
    const float value = QLocale::c().toFloat(found, &ok);
    // A number too large for a float reads as infinite, which the check refuses.
    if (!ok) return found.startsWith('-') ? -INFINITY : INFINITY;
    return value;
}

CheckedNumber CheckNumber(const QString& text, NumberKind kind, const QString& label)
{
    CheckedNumber checked;
    checked.value = LeadingNumber(text);
    if (!std::isfinite(checked.value))
        checked.refusal = Tr("%1 must be a number.").arg(label);
    else if (kind == NumberKind::Positive && !(checked.value > 0))
        checked.refusal = Tr("%1 must be greater than 0.").arg(label);
    else if (kind == NumberKind::NotNegative && checked.value < 0)
        checked.refusal = Tr("%1 cannot be negative.").arg(label);
    return checked;
}

}  // namespace equipment
