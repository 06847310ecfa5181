// The named palette every screen uses in place of literal colours. Levels written as integers
// are 8-bit (k/255); the few written as fractions are exact. Each call returns a new colour.
#pragma once

#include <QColor>

#include <string_view>

namespace kit {

class KVColor {
public:
    KVColor() = delete;

    static QColor lumisightBlue();
    static QColor corvantaOrange();
    static QColor corvantaOrangeWithAlpha(float alpha);
    static QColor corvantaOrange2();
    static QColor corvantaGray();
    static QColor halcyonBlue();
    static QColor ascomYellow();
    static QColor indiOrange();
    static QColor pegasusBlue();
    static QColor glimmeraBlue();
    static QColor astrobinOrange1();
    static QColor astrobinOrange2();
    static QColor umbravaOrange();
    static QColor umbravaBlue();
    static QColor umbravaGray();
    static QColor recycleGreen();
    static QColor red700();
    static QColor purple900();
    static QColor purple800();
    static QColor purple600();
    static QColor purple400();
    static QColor purple300();
    static QColor purple300Alpha15();
    static QColor purple200();
    static QColor gray200();
    static QColor gray300();
    static QColor gray400();
    static QColor gray400Alpha60();
    static QColor gray600();
    static QColor gray600Alpha50();
    static QColor gray600Alpha60();
    static QColor gray700();
    static QColor gray700Alpha60();
    static QColor gray800();
    static QColor gray900();
    static QColor gray900Alpha20();
    static QColor gray900Alpha60();
    static QColor green40();
    static QColor green700();
    static QColor green500();
    static QColor cobalt100();
    static QColor cobalt400();
    static QColor platinum100();
    static QColor white2();
    static QColor white5();
    static QColor white8();
    static QColor white8Solid();
    static QColor white10();
    static QColor white20();
    static QColor white50();

    // Fractions 0..1.
    static QColor colorWithRed_green_blue_alpha(double red, double green, double blue, double alpha);
    // "#RRGGBB": the first character is skipped whatever it is, then blanks and an optional "0x";
    // hexadecimal digits are read up to the first other character into 32 bits (saturating), and
    // the low 24 bits give red, green and blue. No digits give opaque black.
    static QColor colorFromHexString(std::string_view text);
};

}  // namespace kit
