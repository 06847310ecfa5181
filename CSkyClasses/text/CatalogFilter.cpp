/*
 * Turns a comma-separated text of catalogue names into a flat list of 64-bit catalogue numbers.
 * Each item goes through TrimSpaces and is upper-cased, then compared with a fixed table of names
 * and also offered to three designation parsers, for double-star discoverers, clusters and
 * nebulae. Whatever these four sources yield is appended in that order, item after item. Repeated
 * items give repeated numbers, and the caller is not told which item produced which number.
 */
#include "CatalogFilter.h"

#include "CatalogNumbers.h"
#include "DeepSkyDesignations.h"
#include "DesignationText.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

struct CatalogName {
    // Items are upper-cased before an exact comparison, so a key with a lower-case letter could
    // never match.
    const char* key;  // upper case
    int code;
};

// Every accepted spelling needs its own row, because the whole item must equal the key: "GSC-II"
// and "GSC II" are separate rows with one code, and "NGC 7000" does not match "NGC". Row order
// does not decide between keys, but a key entered twice would add its number twice.
constexpr CatalogName kCatalogNames[] = {
    {"BAYER", kCatalogBayer},
    {"FLAMSTEED", kCatalogFlamsteed},
    {"GCVS", kCatalogVariableStar},
    {"GENERAL CATALOG OF VARIABLE STARS", kCatalogVariableStar},
    {"HR", kCatalogHR},
    {"HARVARD REVISED", kCatalogHR},
    {"HD", kCatalogHD},
    {"HENRY DRAPER", kCatalogHD},
    {"SAO", kCatalogSAO},
    {"SMITHSONIAN ASTROPHYSICAL OBSERVATORY", kCatalogSAO},
    {"BD", kCatalogBD},
    {"BONNER DURCHMUSTERUNG", kCatalogBD},
    {"CD", kCatalogCoD},
    {"COD", kCatalogCoD},
    {"CORDOMA DURCHMUSTERUNG", kCatalogCoD},
    {"CP", kCatalogCPD},
    {"CPD", kCatalogCPD},
    {"CAPE PHOTOGRAPHIC DURCHMUSTERUNG", kCatalogCPD},
    {"HIP", kCatalogHIP},
    {"HIPPARCOS", kCatalogHIP},
    {"TYC", kCatalogGSC},
    {"TYCHO", kCatalogGSC},
    {"TYCHO-2", kCatalogGSC},
    {"TYCHO 2", kCatalogGSC},
    {"GSC", kCatalogGSC},
    {"GUIDE STAR CATALOG", kCatalogGSC},
    {"GSC2", kCatalogGSCII},
    {"GSC-2", kCatalogGSCII},
    {"GSCII", kCatalogGSCII},
    {"GSC-II", kCatalogGSCII},
    {"GSC II", kCatalogGSCII},
    {"GUIDE STAR CATALOG-2", kCatalogGSCII},
    {"GUIDE STAR CATALOG 2", kCatalogGSCII},
    {"GUIDE STAR CATALOG-II", kCatalogGSCII},
    {"GUIDE STAR CATALOG II", kCatalogGSCII},
    {"GAIA", kCatalogGAIA},
    {"GJ", kCatalogGliese},
    {"GLIESE", kCatalogGliese},
    {"GLIESE JAHREISS", kCatalogGliese},
    {"LUYTEN", kCatalogLuyten},
    {"LP", kCatalogLP},
    {"LUYTEN-PALOMAR", kCatalogLP},
    {"LUYTEN PALOMAR", kCatalogLP},
    {"LTT", kCatalogLTT},
    {"LUYTEN TWO-TENTHS", kCatalogLTT},
    {"LUYTEN TWO TENTHS", kCatalogLTT},
    {"LHS", kCatalogLHS},
    {"LUYTEN HALF-SECOND", kCatalogLHS},
    {"LUYTEN HALF SECOND", kCatalogLHS},
    {"GICLAS", kCatalogGiclas},
    {"ADS", kCatalogADS},
    {"AITKEN DOUBLE STAR", kCatalogADS},
    {"WDS", kCatalogWDS},
    {"WASHINGTON DOUBLE STAR", kCatalogWDS},
    {"M", kCatalogMessier},
    {"MESSIER", kCatalogMessier},
    {"C", kCatalogCaldwell},
    {"CALDWELL", kCatalogCaldwell},
    {"NGC", kCatalogNGC},
    {"NEW GENERAL CATALOG", kCatalogNGC},
    {"IC", kCatalogIC},
    {"INDEX CATALOG", kCatalogIC},
    {"LBN", kCatalogLBN},
    {"LYNDS BRIGHT NEBULA", kCatalogLBN},
    {"LDN", kCatalogLDN},
    {"LYNDS DARK NEBULA", kCatalogLDN},
    {"B", kCatalogBarnard},
    {"BARNARD", kCatalogBarnard},
    {"PK", kCatalogPK},
    {"PEREK-KOHOUTEK", kCatalogPK},
    {"PEREK KOHOUTEK", kCatalogPK},
    {"PNG", kCatalogPNG},
    {"STRASBOURG-ESO CATALOG OF GALACTIC PLANETARY NEBULAE", kCatalogPNG},
    {"UGC", kCatalogUGC},
    {"UPPSALA GENERAL CATALOG", kCatalogUGC},
    {"UGCA", kCatalogUGCA},
    {"UPPSALA GENERAL CATALOG APPENDIX", kCatalogUGCA},
    {"MCG", kCatalogMCG},
    {"MORPHOLOGICAL CATALOG OF GALAXIES", kCatalogMCG},
    {"CGCG", kCatalogCGCG},
    {"CATALOG OF GALAXIES AND CLUSTERS OF GALAXIES", kCatalogCGCG},
    {"ESO", kCatalogESO},
    {"EUROPEAN SOUTHERN OBSERVATORY", kCatalogESO},
    {"ESOLV", kCatalogESOLV},
    {"ESO-LV", kCatalogESOLV},
    {"ESO LAUBERTS VALENTIJN", kCatalogESOLV},
    {"ESO-LAUBERTS-VALENTIJN", kCatalogESOLV},
    {"ARP", kCatalogArp},
    {"ABELL", kCatalogAbell},
    {"HCG", kCatalogHickson},
    {"HICKSON", kCatalogHickson},
    {"HICKSON COMPACT GROUP", kCatalogHickson},
    {"VV", kCatalogVV},
    {"VORONTSOV-VELYAMINOV", kCatalogVV},
    {"MK", kCatalogMarkarian},
    {"MARKARIAN", kCatalogMarkarian},
    {"ARAK", kCatalogArakelian},
    {"ARAKELIAN", kCatalogArakelian},
    {"IRAS", kCatalogIRAS},
    {"INFRARED ASTRONOMICAL SATELLITE", kCatalogIRAS},
    {"INFRA-RED ASTRONOMICAL SATELLITE", kCatalogIRAS},
    {"SDSS", kCatalogSDSS},
    {"SLOAN DIGITAL SKY SURVEY", kCatalogSDSS},
    {"2MASS", kCatalog2MASS},
    {"TWO-MICRON ALL SKY SURVEY", kCatalog2MASS},
    {"TWO MICRON ALL SKY SURVEY", kCatalog2MASS},
};

// Adding or removing a row stops the build until this count is changed with it.
static_assert(sizeof kCatalogNames / sizeof kCatalogNames[0] == 106, "catalogue-name table has 106 keys");

constexpr int kTableParseRoom = 16;

}  // namespace

// A null text gives an empty list. For "ngc, Messier" the table adds the NGC number first and the
// Messier number second.
std::vector<int64_t> ParseCatalogFilterList(const char* text)
{
    std::vector<int64_t> result;
    if (!text) return result;
    const char* start = text;
    for (;;) {
        const char* comma = strchr(start, ',');
        std::string raw = comma ? std::string(start, comma) : std::string(start);
        std::string item = TrimSpaces(raw.c_str());
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which bytes above 127 have where char is signed.
        for (char& c : item) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        for (const CatalogName& name : kCatalogNames)
            if (item == name.key) result.push_back(MakeCatalogNumber(name.code, 0));
        // Left uninitialised and shared by the three parsers, so each result must be appended
        // before the next call overwrites it, and only the first n entries may be read.
        int64_t values[kTableParseRoom];
        // The parsers run even after a table match, so one item can contribute numbers from
        // several sources.
        int n = ParseDoubleStarDiscovererDesignation(item.c_str(), values, kTableParseRoom, false);
        result.insert(result.end(), values, values + n);
        n = ParseClusterDesignation(item.c_str(), values, kTableParseRoom);
        result.insert(result.end(), values, values + n);
        n = ParseNebulaDesignation(item.c_str(), values, kTableParseRoom);
        result.insert(result.end(), values, values + n);
        // Tested only after the item is handled, so the text behind the last comma still counts;
        // after a trailing comma that is an empty item.
        if (!comma) break;
        start = comma + 1;
    }
    return result;
}
