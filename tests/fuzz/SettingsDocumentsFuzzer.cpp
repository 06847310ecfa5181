// libFuzzer target over settings documents as the program opens them: the text is read into a
// settings tree, and a chart without a window or a sky database reads its keys from it (observer,
// time, view, formats, selection and home object, the user's sites, highlighted and configured
// objects, the chart document's switches, styles and limits). Whatever was read is written out
// and read again until the writing settles: a document the program wrote from a document it read
// opens to the same state. Numbers may differ in their last digits (angles are kept in
// radians and written in degrees, with 16 significant digits).
#include "CSettings.h"
#include "CSkyChart.h"
#include "LocationDatabase.h"
#include "SettingsText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The chart's keys as the program writes a document: a version key first, the chart's behind it.
std::string Written(CSkyChart& chart)
{
    CSettings* list = new CSettings("ZenitharaSettingsVersion", "3");
    chart.writeToCSettings(list, true, true);
    std::string text = SettingsToText(list);
    DeleteCSettingsTree(list);
    return text;
}

// Whether two written documents say the same: line by line, numbers within 1e-12 of each other
// (relative, or absolute below 1), everything else equal.
bool SameDocument(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        const size_t endA = std::min(a.find('\n', i), a.size()), endB = std::min(b.find('\n', j), b.size());
        const std::string lineA = a.substr(i, endA - i), lineB = b.substr(j, endB - j);
        if (lineA != lineB) {
            const size_t equalsA = lineA.find('='), equalsB = lineB.find('=');
            if (equalsA == std::string::npos || equalsA != equalsB || lineA.compare(0, equalsA, lineB, 0, equalsB) != 0)
                return false;
            const char* textA = lineA.c_str() + equalsA + 1;
            const char* textB = lineB.c_str() + equalsB + 1;
            char *stopA = nullptr, *stopB = nullptr;
            const double x = std::strtod(textA, &stopA), y = std::strtod(textB, &stopB);
            if (stopA == textA || *stopA || stopB == textB || *stopB) return false;
            if (!(std::fabs(x - y) <= 1e-12 * std::max(1.0, std::fabs(x)))) return false;
        }
        i = endA + 1;
        j = endB + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = InitLocationDatabase(false);
    (void)ready;
    // A chart is large (its drawing lists are made with it): two are made once and each input read
    // into them. Reading sets every key, the missing ones to their defaults, so what an input
    // leaves does not depend on the inputs before.
    static CSkyChart* const reader = new CSkyChart(nullptr, "");
    static CSkyChart* const rereader = new CSkyChart(nullptr, "");
    CSettings* list = SettingsFromText(std::string(reinterpret_cast<const char*>(data), size));
    if (!list) return 0;
    reader->readFromCSettings(list, true, true);
    DeleteCSettingsTree(list);
    // The chart's own writing of the input, read again and written (twice, as one pass may still
    // settle what the input held: a grid code of no grid system reads as no grid and is then not
    // written, so the next reading takes the default grid).
    std::string written[3] = {Written(*reader)};
    for (int pass = 1; pass < 3; pass++) {
        CSettings* again = SettingsFromText(written[pass - 1]);
        if (!again) return 0;
        CSkyChart* chart = pass == 1 ? rereader : reader;
        chart->readFromCSettings(again, true, true);
        DeleteCSettingsTree(again);
        written[pass] = Written(*chart);
    }
    if (!SameDocument(written[1], written[2])) {
        std::fprintf(stderr, "a written settings document reads back otherwise:\n%s\n---- written again:\n%s\n",
                     written[1].c_str(), written[2].c_str());
        std::abort();
    }
    return 0;
}
