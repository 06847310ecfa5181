// Translation of the engine's English texts through the "CSkyClasses" string table of the engine
// language: the engine's LocalizeEngineString in every program over the kit, which installs it
// into the engine's bridge before main (EngineTranslationInstall.cpp).
//
// The table of a language is the file strings/<locale code>.lproj/CSkyClasses.strings of the
// resources folder (format in StringTable.h), read once, on the first translation into that
// language. A translated text lives in a ring of buffers of the calling thread and stays valid
// for the next kTranslationRingSize - 1 translations on that thread: long enough for every
// caller, which copies it or uses it at once.
#pragma once

#include "EngineBridge.h"

#include <cstddef>
#include <string>

namespace kit {

constexpr size_t kTranslationRingSize = 64;

// Where the string tables are found: the bundle's resources folder (the build tree's resources
// folder until this is called). Tables read so far are read again from the new folder.
void SetStringTablesFolder(const std::string& resourcesFolder);

// The translation of one text (what LocalizeEngineString answers once it is installed).
const char* TranslateEngineString(const char* text);
// Installs TranslateEngineString as the engine's text translation.
void InstallEngineTranslation();

}  // namespace kit
