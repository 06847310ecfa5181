// libFuzzer target over the designation readers and the names of comets and asteroids. Every
// catalogue number read from a star or deep-sky designation is printed in its long and short
// form and each must read back to a list that holds the same number; a catalogue's number 0 (the
// whole catalogue, which has no text of its own) is left out. A comet or asteroid named from the
// input is saved as settings text and loaded twice: the name it shows must not change.
#include "CatalogNumbers.h"
#include "CPlanet.h"
#include "CSettings.h"
#include "DeepSkyDesignations.h"
#include "SettingsText.h"
#include "SkyObjects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kMost = 64;

void Fail(const char* what, const std::string& detail)
{
    fprintf(stderr, "%s: %s\n", what, detail.c_str());
    abort();
}

bool Holds(const int64_t* values, int count, int64_t value)
{
    for (int i = 0; i < count; i++)
        if (values[i] == value) return true;
    return false;
}

using Parser = int (*)(const char*, int, int64_t*, int);

void DesignationRoundTrip(const std::string& text, int objectType, Parser parse, const char* kind)
{
    int64_t values[kMost];
    const int count = parse(text.c_str(), objectType, values, kMost);
    for (int i = 0; i < count; i++) {
        int code;
        int64_t number;
        SplitCatalogNumber(values[i], &code, &number);
        if (number == 0) continue;
        for (bool abbreviate : {false, true}) {
            char printed[kDesignationBufferSize];
            FormatCatalogNumber(values[i], printed, sizeof printed, abbreviate);
            int64_t again[kMost];
            const int againCount = parse(printed, objectType, again, kMost);
            if (!Holds(again, againCount, values[i]))
                Fail(kind,
                     "'" + text + "' -> " + std::to_string(values[i]) + " -> '" + printed + "' does not read back");
        }
    }
}

std::string Shown(CPlanet* body)
{
    char buffer[kDesignationBufferSize];
    return body->getName(buffer, sizeof buffer);
}

// Writes the body to settings text and reads a fresh one of the same type from it.
std::unique_ptr<CSkyObject> SavedAndLoaded(CSkyObject* body, int type)
{
    CSettings* list = new CSettings("Object", "");
    body->writeToCSettings(list);
    const std::string text = SettingsToText(list);
    DeleteCSettingsTree(list);
    list = SettingsFromText(text);
    std::unique_ptr<CSkyObject> loaded(CreateSkyObject(type));
    const bool read = loaded->readFromCSettings(list);
    DeleteCSettingsTree(list);
    if (!read) Fail("a saved body does not load", "");
    return loaded;
}

void NameRoundTrip(const std::string& text, unsigned char selector)
{
    // "name|designation"; without a bar the whole text is the designation.
    const size_t bar = text.find('|');
    const std::string name = bar == std::string::npos ? std::string() : text.substr(0, bar);
    const std::string designation = bar == std::string::npos ? text : text.substr(bar + 1);
    const int type = selector & 1 ? kTypeComet : kTypeAsteroid;
    std::unique_ptr<CSkyObject> body(CreateSkyObject(type));
    CPlanet* planet = AsPlanet(body.get());
    planet->setNumber(selector & 2 ? 1 + (selector >> 2) : 0);
    planet->setCommonName(name.c_str());
    planet->setDesignation(designation.c_str());
    const std::string before = Shown(planet);
    std::unique_ptr<CSkyObject> once = SavedAndLoaded(body.get(), type);
    const std::string afterOnce = Shown(AsPlanet(once.get()));
    std::unique_ptr<CSkyObject> twice = SavedAndLoaded(once.get(), type);
    const std::string afterTwice = Shown(AsPlanet(twice.get()));
    // A name that only repeats the designation is no name of its own and is not kept.
    if ((name != designation && afterOnce != before) || afterTwice != afterOnce)
        Fail("a body's shown name changes when saved and loaded", before + " -> " + afterOnce + " -> " + afterTwice);
}

// A few double-star discoverers; the real table comes with the catalogues.
const DoubleStarDiscoverer kDiscoverers[] = {
    {"STF", "Struve,Struve F.G.W."},
    {"STT", "Struve O.,Otto Struve"},
    {"BU", "Burnham"},
    {"TYC", "Tycho Brahe"},
    {"H", "Herschel W."},
    {"HJ", "Herschel J."},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (SetDoubleStarDiscovererTable(kDiscoverers, 6), true);
    (void)installed;
    if (size == 0) return 0;
    // The first byte picks the object type the readers are told and the body's type and number;
    // the rest, up to a zero byte, is the text.
    static const int kObjectTypes[] = {0, 1, 2, 4, 10, 13, 16, 3};
    const std::string text(reinterpret_cast<const char*>(data) + 1,
                           strnlen(reinterpret_cast<const char*>(data) + 1, size - 1));
    const int objectType = kObjectTypes[data[0] % 8];
    DesignationRoundTrip(text, objectType, ParseStarDesignation, "a star designation");
    DesignationRoundTrip(text, objectType, ParseDeepSkyDesignation, "a deep-sky designation");
    (void)ParseCatalogNumberText(text.c_str());
    NameRoundTrip(text, data[0]);
    return 0;
}
