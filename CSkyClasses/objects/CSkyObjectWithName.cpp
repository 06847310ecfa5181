/*
 * Owns the single name of an object as a heap string, with null standing for no name.
 */
#include "CSkyObjectWithName.h"

#include "EngineStrings.h"

#include <cstdlib>
#include <cstring>

void ReplaceOwnedText(char** slot, const char* text)
{
    // Without this test the string would be freed before strdup reads it. A pointer into its
    // middle is not caught.
    if (text == *slot) return;
    free(*slot);
    *slot = text && *text ? strdup(text) : nullptr;
}

void CSkyObjectWithName::setName(const char* text) { ReplaceOwnedText(&name_, text); }

CSkyObjectWithName::~CSkyObjectWithName() { free(name_); }

const char* CSkyObjectWithName::getNameText() { return name_ ? name_ : ""; }

const char* CSkyObjectWithName::getName(char* buffer, size_t size)
{
    if (!buffer || size == 0) return getNameText();
    SafeStrCopy(buffer, getNameText(), size);
    return buffer;
}
