/*
 * Builds the palette's colours and reads colours from text. Most palette methods go through Rgb,
 * which scales 8-bit levels to fractions, while halcyonBlue and the text reader hand fractions to
 * colorWithRed_green_blue_alpha. Nothing is cached or shared, so the calls are independent and
 * need no order.
 */
#include "KVColor.h"

#include <cctype>
#include <cstdint>

namespace {

// Levels run from 0 to 255 but alpha is already a fraction: Rgb(255, 131, 0) gives red 1.0, green
// about 0.514, blue 0 and full opacity.
QColor Rgb(int red, int green, int blue, double alpha = 1.0)
{
    return QColor::fromRgbF(red / 255.0f, green / 255.0f, blue / 255.0f, static_cast<float>(alpha));
}

// Gives -1 for a character that is no hexadecimal digit, which the text reader takes as the end of
// the number; 'b' and 'B' both give 11.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

namespace kit {

QColor KVColor::lumisightBlue() { return Rgb(45, 54, 63); }
QColor KVColor::corvantaOrange() { return corvantaOrangeWithAlpha(1.0f); }
QColor KVColor::corvantaOrangeWithAlpha(float alpha) { return Rgb(255, 131, 0, alpha); }
QColor KVColor::corvantaOrange2() { return Rgb(255, 175, 114); }
QColor KVColor::corvantaGray() { return Rgb(50, 62, 72); }
// The fractions come to about 27, 28 and 51 of 255.
QColor KVColor::halcyonBlue() { return colorWithRed_green_blue_alpha(0.1059, 0.1098, 0.2, 1); }
QColor KVColor::ascomYellow() { return Rgb(200, 200, 64); }
QColor KVColor::indiOrange() { return Rgb(235, 158, 32); }
QColor KVColor::pegasusBlue() { return Rgb(91, 129, 191); }
QColor KVColor::glimmeraBlue() { return pegasusBlue(); }
QColor KVColor::astrobinOrange1() { return Rgb(204, 75, 46); }
QColor KVColor::astrobinOrange2() { return Rgb(217, 109, 84); }
QColor KVColor::umbravaOrange() { return Rgb(255, 153, 0); }
QColor KVColor::umbravaBlue() { return Rgb(18, 136, 165); }
QColor KVColor::umbravaGray() { return Rgb(191, 191, 191); }
QColor KVColor::recycleGreen() { return Rgb(9, 113, 13); }
QColor KVColor::red700() { return Rgb(79, 23, 23); }
QColor KVColor::purple900() { return Rgb(7, 5, 16); }
QColor KVColor::purple800() { return Rgb(33, 23, 79); }
QColor KVColor::purple600() { return Rgb(59, 42, 141); }
QColor KVColor::purple400() { return Rgb(89, 67, 199); }
QColor KVColor::purple300() { return Rgb(116, 98, 208); }
QColor KVColor::purple300Alpha15() { return Rgb(116, 98, 208, 0.15); }
QColor KVColor::purple200() { return Rgb(144, 129, 217); }
QColor KVColor::gray200() { return Rgb(226, 226, 226); }
QColor KVColor::gray300() { return Rgb(203, 203, 203); }
QColor KVColor::gray400() { return Rgb(175, 175, 175); }
QColor KVColor::gray400Alpha60() { return Rgb(175, 175, 175, 0.6); }
QColor KVColor::gray600() { return Rgb(84, 84, 84); }
QColor KVColor::gray600Alpha50() { return Rgb(84, 84, 84, 0.5); }
QColor KVColor::gray600Alpha60() { return Rgb(84, 84, 84, 0.6); }
QColor KVColor::gray700() { return Rgb(51, 51, 51); }
QColor KVColor::gray700Alpha60() { return Rgb(51, 51, 51, 0.7); }  // 0.7, as the palette has always had it
QColor KVColor::gray800() { return Rgb(36, 36, 36); }
QColor KVColor::gray900() { return Rgb(20, 20, 20); }
QColor KVColor::gray900Alpha20() { return Rgb(20, 20, 20, 0.2); }
QColor KVColor::gray900Alpha60() { return Rgb(20, 20, 20, 0.6); }
QColor KVColor::green40() { return Rgb(133, 215, 51, 0.2); }
QColor KVColor::green700() { return Rgb(61, 102, 20); }
QColor KVColor::green500() { return Rgb(102, 170, 34); }
QColor KVColor::cobalt100() { return Rgb(63, 100, 222); }
QColor KVColor::cobalt400() { return Rgb(33, 70, 192); }
QColor KVColor::platinum100() { return Rgb(171, 191, 217); }
// From here to white50, white8Solid aside, the number is the opacity in percent: white2 has alpha
// 0.02 and shows mostly what lies beneath.
QColor KVColor::white2() { return Rgb(255, 255, 255, 0.02); }
QColor KVColor::white5() { return Rgb(255, 255, 255, 0.05); }
QColor KVColor::white8() { return Rgb(255, 255, 255, 0.08); }
// Opaque, unlike white8: a grey of 204, which is 0.8 of 255, whatever lies beneath.
QColor KVColor::white8Solid() { return Rgb(204, 204, 204); }
QColor KVColor::white10() { return Rgb(255, 255, 255, 0.1); }
QColor KVColor::white20() { return Rgb(255, 255, 255, 0.2); }
QColor KVColor::white50() { return Rgb(255, 255, 255, 0.5); }

QColor KVColor::colorWithRed_green_blue_alpha(double red, double green, double blue, double alpha)
{
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            static_cast<float>(alpha));
}

// For "#FF8000" the loop builds 0xFF8000 and the shifts give 255, 128 and 0. Without the leading
// sign, "FF8000" loses its first F and reads as 0x0F8000, so red becomes 15.
QColor KVColor::colorFromHexString(std::string_view text)
{
    size_t i = text.empty() ? 0 : 1;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // The prefix counts only with a digit after it; "#0x" alone is read as the digit 0, stops at
    // the x and gives black.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < text.size() &&
        HexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) break;
        value = value * 16 + static_cast<uint64_t>(digit);
        // Pinning the value just past 32 bits keeps the next multiplication by 16 well inside 64
        // bits however long the text is. "#100000000" therefore ends as 0xFFFFFFFF, which is
        // white.
        if (value > UINT32_MAX) value = UINT32_MAX + uint64_t{1};  // saturates below
    }
    const uint32_t rgb = value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
    // An eight-digit value loses its top byte here: "#80FF0000" gives opaque red, not a
    // translucent one.
    return colorWithRed_green_blue_alpha(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                         (rgb & 0xFF) / 255.0, 1.0);
}

}  // namespace kit
