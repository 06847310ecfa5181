/*
 * Turns a page reference into a file URL that carries its style sheet and anchor, and finds the
 * folders those pages live in. The preferred locale becomes an upper-case folder name, which is
 * tried in the bundle and replaced by EN when no such folder exists. HelpPageAddress then joins
 * folder, page and sheet.
 */
#include "HelpPages.h"

#include "Locale.h"
#include "Paths.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace help {

namespace {

std::string PreferredLocale()
{
    const std::vector<std::string> languages = fnd::Locale::preferredLanguages();
    return languages.empty() ? std::string("en") : languages.front();
}

// bundle/<prefix><language><suffix>, English when the language has no folder.
std::string LanguageFolder(const std::string& prefix, const std::string& suffix)
{
    const std::string bundle = fnd::Paths::bundleDirectory();
    const std::string folder = bundle + "/" + prefix + HelpLanguageFolderFor(PreferredLocale()) + suffix;
    std::error_code ignored;
    // The error_code overload makes a missing or unreadable folder count as false instead of
    // throwing.
    if (std::filesystem::is_directory(folder, ignored)) return folder;
    return bundle + "/" + prefix + "EN" + suffix;
}

}  // namespace

std::string HelpLanguageFolderFor(const std::string& locale)
{
    // "pt-BR" is cut to "pt"; without a separator the search gives npos and the whole string
    // stays.
    std::string language = locale.substr(0, locale.find_first_of("_-.@"));
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // "English" has seven letters and fails the length test, so it falls to EN below; "C" passes
    // it and is caught by name.
    const bool letters = !language.empty() && language.size() <= 3 &&
                         std::all_of(language.begin(), language.end(), [](unsigned char c) { return std::isalpha(c); });
    if (!letters || language == "C") return "EN";
    return language;
}

std::string HelpFolder() { return LanguageFolder("Help/", ""); }

std::string BasicConceptsFolder() { return LanguageFolder("SkyInfo/", "/BasicConcepts"); }

std::string StyleSheetFolder() { return fnd::Paths::bundleDirectory() + "/html"; }

std::string HelpStyleSheetName(int theme, bool large)
{
    const char* sheet = theme == 2 || theme == 4 || theme == 5 ? "Onyx" : theme == 3 ? "NightVision" : "Classic";
    return std::string(sheet) + (large ? "-iPad" : "") + ".css";
}

PageReference SplitPageReference(const std::string& reference)
{
    const size_t hash = reference.find('#');
    if (hash == std::string::npos) return {reference, {}};
    return {reference.substr(0, hash), reference.substr(hash)};
}

std::string HelpPageAddress(const std::string& reference, const std::string& folder, int theme, bool large)
{
    const PageReference split = SplitPageReference(reference);
    const std::optional<std::string> path = fnd::Paths::childPath(folder, split.page);
    // An empty answer tells the caller there is no such page.
    if (!path || !QFileInfo(QString::fromStdString(*path)).isFile()) return {};
    const QString sheets = QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(StyleSheetFolder()), "/"));
    // The fragment goes last because a URL's query must come before its "#".
    return QUrl::fromLocalFile(QString::fromStdString(*path)).toString(QUrl::FullyEncoded).toStdString() +
           "?cssfile=" + sheets.toStdString() + "/" + HelpStyleSheetName(theme, large) + split.fragment;
}

}  // namespace help
