// The check every night-vision picture of a screen must pass: night vision draws dim red on
// black and nothing else, so each pixel's green and blue stay near zero whatever its red. White,
// grey, green and blue pixels all fail alike; a grey caret or a light scroll bar is as bright to a
// dark-adapted eye as a green button.
#pragma once

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>

#include <string>

namespace nighttest {

// The most green or blue a night pixel may carry: what blending and rounding leave behind.
inline constexpr int kNightTolerance = 8;

inline bool IsRedOnBlack(QRgb pixel) { return qGreen(pixel) <= kNightTolerance && qBlue(pixel) <= kNightTolerance; }

// Passes when every pixel of the picture is red on black; otherwise reports how many are not and
// the first of them, with its colour.
inline ::testing::AssertionResult ShowsOnlyRedOnBlack(const QImage& picture)
{
    if (picture.isNull()) return ::testing::AssertionFailure() << "the picture is empty";
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    int offending = 0;
    std::string first;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (IsRedOnBlack(row[x])) continue;
            if (offending++ == 0) {
                first = std::to_string(x) + "," + std::to_string(y) + " " + QColor(row[x]).name().toStdString();
            }
        }
    }
    if (offending == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << offending << " pixels are not red on black, the first at " << first;
}

}  // namespace nighttest
