// Bounded string helpers for the engine's fixed buffers, and the engine language.
#pragma once

#include <cstddef>

// Copies at most size - 1 bytes and always terminates when size > 0; a cut falls between UTF-8
// characters. Returns the source length, so a result >= size means the copy was cut short.
size_t SafeStrCopy(char* destination, const char* source, size_t size);

// Appends within size bytes, cutting between UTF-8 characters. Returns the length of the string it tried to make (>= size means cut
// short); when the destination holds no terminator within size bytes nothing is written.
size_t SafeStrCat(char* destination, const char* source, size_t size);

// Engine language index 0 (English, no translation) to 13; see SetEngineLanguage.
constexpr int kEngineLanguageCount = 14;
int GetEngineLanguage();
// Stores the index and switches the C library's LC_TIME to its locale; out-of-range indexes and
// the current index change nothing.
void SetEngineLanguage(int index);
// The application's locale code ("en", "pt-PT", ...) of a language index, and the index of a
// preferred locale code (0 for one not in the table).
const char* EngineLanguageLocaleCode(int index);
int EngineLanguageForLocale(const char* localeCode);

// Copies the translation of key with the semantics of strncpy (zero-filled, no terminator when
// the translation fills all size bytes). Returns destination.
char* LocalizedStrCopy(char* destination, const char* key, size_t size);
// Formats through the translated format string into buffer (at most size - 1 characters).
char* LocalizedFormat(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Runs a piece of work with the English engine language and restores the previous one; used
// wherever names are matched against names stored in references or settings.
class EnglishLanguageScope {
public:
    EnglishLanguageScope();
    ~EnglishLanguageScope();
    EnglishLanguageScope(const EnglishLanguageScope&) = delete;
    EnglishLanguageScope& operator=(const EnglishLanguageScope&) = delete;

private:
    int saved_;
};
