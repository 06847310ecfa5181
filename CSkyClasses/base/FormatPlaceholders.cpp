#include "FormatPlaceholders.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

std::string FormatPlaceholderSignature(std::string_view text)
{
    std::vector<std::string> tokens;
    bool positional = false;
    auto add = [&tokens](std::string token) { tokens.push_back(std::move(token)); };
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '%') continue;
        size_t j = i + 1;
        if (j < text.size() && text[j] == '%') {
            i = j;
            continue;
        }
        std::string position;
        size_t k = j;
        while (k < text.size() && isdigit(static_cast<unsigned char>(text[k]))) k++;
        if (k > j && k < text.size() && text[k] == '$') {
            position = std::string(text.substr(j, k - j)) + "$";
            positional = true;
            j = k + 1;
        }
        while (j < text.size() && strchr("-+ #0'", text[j])) j++;
        // Width and precision: digits, or "*" (an argument of its own).
        for (int part = 0; part < 2; part++) {
            if (part == 1) {
                if (j >= text.size() || text[j] != '.') break;
                j++;
            }
            if (j < text.size() && text[j] == '*') {
                add("*");
                j++;
                while (j < text.size() && (isdigit(static_cast<unsigned char>(text[j])) || text[j] == '$')) j++;
            } else {
                while (j < text.size() && isdigit(static_cast<unsigned char>(text[j]))) j++;
            }
        }
        size_t lengthStart = j;
        while (j < text.size() && strchr("hlLqjzt", text[j])) j++;
        if (j < text.size() && strchr("diouxXeEfFgGaAcspn@", text[j])) {
            add(position + std::string(text.substr(lengthStart, j - lengthStart + 1)));
            i = j;
        } else {
            add("?");
            i = j > i + 1 ? j - 1 : i;
        }
    }
    // Numbered conversions may come in any order in the text.
    if (positional) std::sort(tokens.begin(), tokens.end());
    std::string signature;
    for (const std::string& token : tokens) {
        if (!signature.empty()) signature += ',';
        signature += token;
    }
    return signature;
}
