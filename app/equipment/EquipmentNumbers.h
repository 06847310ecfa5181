// Numbers typed into the equipment and indicator screens. A field reads its leading number
// ("12abc" is 12, "abc" is 0); what may reach a record is then checked, so that no field of the
// chart becomes infinite or not a number: text naming no finite number ("nan", "inf") is refused
// everywhere, and lengths, magnifications and sizes must be above 0.
#pragma once

#include <QString>

#include <optional>

namespace equipment {

// The number at the start of the text (after blanks), as a 32-bit float; 0 when none. Text such as
// "nan" or "inf" gives NaN or infinity, which checkedNumber refuses.
float LeadingNumber(const QString& text);

// What a field may hold.
enum class NumberKind {
    Positive,  // focal lengths, apertures, magnifications, fields and sensor sizes: above 0
    NotNegative,  // a custom height, where 0 makes the indicator a circle
    Any  // sensor offsets: any finite number
};

struct CheckedNumber {
    float value = 0;
    // Empty when the value may be stored; else the sentence that says why not.
    QString refusal;
    bool ok() const { return refusal.isEmpty(); }
};

// The field's leading number, checked for its kind; label names the field in the refusal.
CheckedNumber CheckNumber(const QString& text, NumberKind kind, const QString& label);

}  // namespace equipment
