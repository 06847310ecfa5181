// The printf conversions of a text, so that a translated format string can be checked against
// the English one before it is ever used as a format.
#pragma once

#include <string>
#include <string_view>

// The conversions of a printf format in order, each as its argument position (when written as
// "%N$"), its length modifier and conversion letter, with one "*" token for every width or
// precision taken from an argument; tokens are separated by ",". "%%" is no conversion; a "%"
// that ends the text or is followed by no conversion letter gives the token "?". Flags, widths and
// precisions do not change what is read from the arguments and are left out. Numbered
// conversions are listed in the order of their numbers, wherever they stand in the text.
std::string FormatPlaceholderSignature(std::string_view text);

// True when a translation reads the same arguments in the same way as its English text.
inline bool SameFormatPlaceholders(std::string_view english, std::string_view translation)
{
    return FormatPlaceholderSignature(english) == FormatPlaceholderSignature(translation);
}
