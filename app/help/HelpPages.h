// Where the help pages are and how a page is addressed: the language folder of the bundle's help
// (English for languages the help is not written in), the style sheet that follows the colour
// theme, and a page reference ("Object Info.html#GalaxyView") turned into the address of the
// page with its sheet and its anchor.
#pragma once

#include <string>

namespace help {

// The folder name of a language: the preferred localisation's language in upper case ("de_DE"
// gives "DE"); "English" and an unknown locale give "EN".
std::string HelpLanguageFolderFor(const std::string& locale);
// The bundle's "Help/<language>" folder for the preferred language, or "Help/EN" when the help
// has no folder for it.
std::string HelpFolder();
// The folder of the basic-concepts pages: "SkyInfo/<language>/BasicConcepts" of the bundle,
// falling back to English alike.
std::string BasicConceptsFolder();
// The bundle's folder of the pages' style sheets.
std::string StyleSheetFolder();

// The sheet's name for a theme: "Onyx" for themes 2, 4 and 5, "NightVision" for 3 (night vision),
// "Classic" for the others; with "-iPad" for the large layout; then ".css".
std::string HelpStyleSheetName(int theme, bool large);

// A page reference split at its first "#": the page and the fragment with its "#" ("" without).
struct PageReference {
    std::string page, fragment;
};
PageReference SplitPageReference(const std::string& reference);

// The address of a page of the folder: its file URL, "?cssfile=" with the sheet folder
// (percent-encoded as a path) and the sheet's name, then the fragment; "" when the folder has no
// such page.
std::string HelpPageAddress(const std::string& reference, const std::string& folder, int theme, bool large);

}  // namespace help
