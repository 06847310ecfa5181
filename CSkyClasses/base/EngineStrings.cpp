#include "EngineStrings.h"

#include "EngineBridge.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The longest part of source[0, n) that ends at a UTF-8 character boundary, when the text is
// cut there: a cut never splits a character (names are UTF-8).
size_t CharacterBoundary(const char* source, size_t n, size_t length)
{
    if (n >= length) return n;
    while (n > 0 && (static_cast<unsigned char>(source[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

size_t SafeStrCopy(char* destination, const char* source, size_t size)
{
    size_t length = strlen(source);
    if (size == 0) return length;
    size_t n = CharacterBoundary(source, length < size - 1 ? length : size - 1, length);
    memcpy(destination, source, n);
    destination[n] = '\0';
    return length;
}

size_t SafeStrCat(char* destination, const char* source, size_t size)
{
    size_t sourceLength = strlen(source);
    const void* end = memchr(destination, '\0', size);
    if (!end) return size + sourceLength;
    size_t existing = static_cast<const char*>(end) - destination;
    size_t room = size - existing - 1;
    size_t n = CharacterBoundary(source, sourceLength < room ? sourceLength : room, sourceLength);
    memcpy(destination + existing, source, n);
    destination[existing + n] = '\0';
    return existing + sourceLength;
}

namespace {

struct EngineLanguage {
    const char* localeCode;  // what the application's preferred locale is matched against
    const char* timeLocale;  // the C library's LC_TIME locale
};

constexpr EngineLanguage kLanguages[kEngineLanguageCount] = {
    {"en", "en_US.UTF-8"},    {"es", "es_ES.UTF-8"},      {"fr", "fr_FR.UTF-8"}, {"de", "de_DE.UTF-8"},
    {"it", "it_IT.UTF-8"},    {"ru", "ru_RU.UTF-8"},      {"ja", "ja_JP.UTF-8"}, {"ko", "ko_KR.UTF-8"},
    {"pt-PT", "pt_PT.UTF-8"}, {"zh-Hans", "zh_CN.UTF-8"}, {"hi", "hi_IN.UTF-8"}, {"id", "id_ID.UTF-8"},
    {"th", "th_TH.UTF-8"},    {"el", "el_GR.UTF-8"},
};

int gEngineLanguage = 0;

}  // namespace

int GetEngineLanguage() { return gEngineLanguage; }

void SetEngineLanguage(int index)
{
    if (static_cast<unsigned>(index) >= kEngineLanguageCount || index == gEngineLanguage) return;
    gEngineLanguage = index;
    // Thai prefers the Gregorian-calendar variant so that printed years stay Gregorian; a locale
    // the system lacks leaves LC_TIME as it was.
    if (index == 12 && setlocale(LC_TIME, "th_TH.UTF-8@calendar=gregorian")) return;
    setlocale(LC_TIME, kLanguages[index].timeLocale);
}

const char* EngineLanguageLocaleCode(int index)
{
    if (static_cast<unsigned>(index) >= kEngineLanguageCount) return kLanguages[0].localeCode;
    return kLanguages[index].localeCode;
}

int EngineLanguageForLocale(const char* localeCode)
{
    if (!localeCode) return 0;
    for (int i = 0; i < kEngineLanguageCount; i++)
        if (strcmp(kLanguages[i].localeCode, localeCode) == 0) return i;
    return 0;
}

char* LocalizedStrCopy(char* destination, const char* key, size_t size)
{
    return strncpy(destination, LocalizeEngineString(key), size);
}

char* LocalizedFormat(char* buffer, size_t size, const char* format, ...)
{
    const char* translated = LocalizeEngineString(format);
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    vsnprintf(buffer, size, translated, args);
#pragma GCC diagnostic pop
    va_end(args);
    return buffer;
}

EnglishLanguageScope::EnglishLanguageScope() : saved_(gEngineLanguage) { SetEngineLanguage(0); }
EnglishLanguageScope::~EnglishLanguageScope() { SetEngineLanguage(saved_); }
