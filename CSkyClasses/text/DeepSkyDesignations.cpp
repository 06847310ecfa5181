/*
 * Converts deep-sky designations such as "NGC 4038A" or "Sh 2-155" between text and packed
 * catalogue numbers. ParseDeepSkyDesignation tries the keyword table first, then SDSS and 2MASS,
 * then the cluster and nebula tables, and collects a value for each reading that fits. Each reader
 * packs the parts of its number into one integer with fixed multipliers, and
 * FormatDeepSkyDesignation takes that integer apart with the same multipliers, so the two sides
 * must change together. Cluster and nebula values also contain a 1-based table row, which makes
 * the row order part of stored numbers. Formatters called with a null buffer share one static
 * buffer.
 */
#include "DeepSkyDesignations.h"

#include "CatalogNumbers.h"
#include "DesignationText.h"
#include "EngineStrings.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The long name is filled in for each row and the short one may be empty. The formatter and the
// parser both test shortName[0] before using it.
struct ClusterCatalog {
    const char* longName;
    const char* shortName;
};

// Row n (1-based) is the part above the last four digits of a cluster number: Berkeley 29 is row
// 13, so 130029. Inserting, removing or moving a row would change the meaning of stored numbers,
// so new catalogues can only go at the end, together with a larger kClusterCatalogCount.
constexpr ClusterCatalog kClusterCatalogs[kClusterCatalogCount] = {
    {"Alessi", ""},  // 1
    {"Alessi-Teutsch", ""},  // 2
    {"Alicante", ""},  // 3
    {"Andrews-Lindsay", ""},  // 4
    {"Antalova", "Ant"},  // 5
    {"Archinal", ""},  // 6
    {"Arp-Madore", "AM"},  // 7
    {"Auner", ""},  // 8
    {"Aveni-Hunter", "Av-H"},  // 9
    {"Baractova", "Bar"},  // 10
    {"Barkhatova", "Bar"},  // 11
    {"Basel", "Bas"},  // 12
    {"Berkeley", "Be"},  // 13
    {"Bica", ""},  // 14
    {"Biurakan", "Bi"},  // 15
    {"Blanco", "Bl"},  // 16
    {"Bochum", "Bo"},  // 17
    {"Bologna", "Bol"},  // 18
    {"Briceno", ""},  // 19
    {"Carraro", ""},  // 20
    {"Chupina", ""},  // 21
    {"Collinder", "Cr"},  // 22
    {"Czernik", "Cz"},  // 23
    {"DC", ""},  // 24
    {"Danks", ""},  // 25
    {"Dias", ""},  // 26
    {"Djorgovski", "Djorg"},  // 27
    {"Dolidze", "Do"},  // 28
    {"Dolidze-Dzimselejsvili", "Dol-Dzim"},  // 29
    {"Dutra-Bica", ""},  // 30
    {"Feibelman", ""},  // 31
    {"Feigelson", ""},  // 32
    {"Feinstein", "Fei"},  // 33
    {"Ferrero", ""},  // 34
    {"Frolov", "Fr"},  // 35
    {"FSR", ""},  // 36
    {"G", "G"},  // 37
    {"Graham", ""},  // 38
    {"Grasdalen", ""},  // 39
    {"Haffner", "Haf"},  // 40
    {"Harvard", "Ha"},  // 41
    {"Haute Provence", "HP"},  // 42
    {"Havlen-Moffat", ""},  // 43
    {"Herschel", ""},  // 44
    {"Hogg", "Ho"},  // 45
    {"Iskudarian", ""},  // 46
    {"Ivanov", ""},  // 47
    {"Johansson", ""},  // 48
    {"Juchert", ""},  // 49
    {"Juchert-Saloran", ""},  // 50
    {"Kharchenko", "ASCC"},  // 51
    {"King", "K"},  // 52
    {"Koposov", ""},  // 53
    {"Kronberger", ""},  // 54
    {"Latham", ""},  // 55
    {"Latysev", ""},  // 56
    {"Loden", "Lo"},  // 57
    {"Loiano", ""},  // 58
    {"Lynga", ""},  // 59
    {"Mamajek", ""},  // 60
    {"Markarian", "Mrk"},  // 61
    {"Mayer", ""},  // 62
    {"Melotte", "Mel"},  // 63
    {"Miller", ""},  // 64
    {"Moffat", ""},  // 65
    {"Moitinho", ""},  // 66
    {"Muzzio", ""},  // 67
    {"Negueruela", ""},  // 68
    {"OCl", ""},  // 69
    {"Palomar", "Pal"},  // 70
    {"Patchick", ""},  // 71
    {"Pfleiderer", ""},  // 72
    {"Pismis", "Pi"},  // 73
    {"Pismis-Moreno", ""},  // 74
    {"Platais", ""},  // 75
    {"Poole", ""},  // 76
    {"Pozzo", ""},  // 77
    {"Reiland", ""},  // 78
    {"Riddle", ""},  // 79
    {"Roslund", "Ro"},  // 80
    {"Ruprecht", "Ru"},  // 81
    {"SAI", ""},  // 82
    {"Saurer", ""},  // 83
    {"Schuster", "Sch"},  // 84
    {"Sher", ""},  // 85
    {"Shorlin", ""},  // 86
    {"Sigma", ""},  // 87
    {"Skiff", ""},  // 88
    {"Stephenson", "Ste"},  // 89
    {"Stock", "St"},  // 90
    {"Terzan", "Te"},  // 91
    {"Teutsch", ""},  // 92
    {"Toepler", ""},  // 93
    {"Tombaugh", "Tom"},  // 94
    {"Tonanzintla", "Ton"},  // 95
    {"Trumpler", "Tr"},  // 96
    {"Turner", ""},  // 97
    {"Upgren", ""},  // 98
    {"van den Bergh", "vdB"},  // 99
    {"van den Bergh-Hagen", "BH"},  // 100
    {"Waterloo", ""},  // 101
    {"Westerlund", "We"},  // 102
};

// The fields run the other way round from ClusterCatalog: the short name comes first and is filled
// in for each row, while the long name may be empty.
struct NebulaCatalog {
    const char* shortName;
    const char* longName;
};

// Row n (1-based) is the part above the last five digits of a nebula number: "Sh 2-155" is row
// 114, so 11402155. The order is fixed for the same reason as in the cluster table, and the row
// constants and the cases of IsGalacticPositionRow refer to these positions too. Several rows may
// share a long name, so one text can give several values.
constexpr NebulaCatalog kNebulaCatalogs[kNebulaCatalogCount] = {
    {"A", "Abell"},  // 1
    {"Al", "Allen"},  // 2
    {"Ap", "Apriamsvili"},  // 3
    {"ARO", ""},  // 4
    {"AS", ""},  // 5
    {"BDN", ""},  // 6
    {"BI", "Blanco"},  // 7
    {"BV", "Bohm-Vitense"},  // 8
    {"Ba", "Baade"},  // 9
    {"Bl", "Blanco"},  // 10
    {"BlDz", "Blaauw-Danziger"},  // 11
    {"BoBn", "Boeshaar-Bond"},  // 12
    {"BHR", ""},  // 13
    {"CB", ""},  // 14
    {"CODIR", ""},  // 15
    {"CRBB", "McCarthy-Rich-Becker-Butler"},  // 16
    {"CRL", ""},  // 17
    {"CTIO", "Smith"},  // 18
    {"CTS", "Capellaro-Turatto-Sabbadin"},  // 19
    {"CTSS", "Capellaro-Turatto-Salvadori-Sabbadin"},  // 20
    {"Ced", "Cederblad"},  // 21
    {"Cha", ""},  // 22
    {"CoA", ""},  // 23
    {"CoS", ""},  // 24
    {"Cn", "Cannon"},  // 25
    {"DBDN", ""},  // 26
    {"DBIRDN", ""},  // 27
    {"DG", "Dorschner-Gurtler"},  // 28
    {"DIR", ""},  // 29
    {"DS", "Drilling"},  // 30
    {"Dd", "Dolidze"},  // 31
    {"DdDm", "Dolidze-Dzimselejsvili"},  // 32
    {"DeHt", "Dengel-Hartl"},  // 33
    {"DuRe", "Duerbeck"},  // 34
    {"EGB", "Ellis"},  // 35
    {"Em", ""},  // 36
    {"FeSt", ""},  // 37
    {"Fg", "Fleming"},  // 38
    {"G", ""},  // 39
    {"GCRV", ""},  // 40
    {"GDC", ""},  // 41
    {"GJJC", "Gillett-Jacoby-Joyce-Cohen"},  // 42
    {"Gum", "Gum"},  // 43
    {"H", "Haro"},  // 44
    {"HBDS", "Heber-Drilling"},  // 45
    {"HDW", "Hartl-Dengel-Weinberger"},  // 46
    {"HFG", "Heckathorn-Fesen-Gull"},  // 47
    {"HMSTG", ""},  // 48
    {"HMT", ""},  // 49
    {"HRK", ""},  // 50
    {"HSVMT", ""},  // 51
    {"HaTr", "Hartl-Tritton"},  // 52
    {"HaWe", "Hartl-Weinberger"},  // 53
    {"Hb", "Hubble"},  // 54
    {"He", "Henize"},  // 55
    {"Hf", "Hoffleit"},  // 56
    {"Hu", "Humason"},  // 57
    {"IREC", ""},  // 58
    {"IsWe", "Ishida-Weinberger"},  // 59
    {"ir", ""},  // 60
    {"J", "Jonckheere"},  // 61
    {"Jn", "Jones"},  // 62
    {"JnEr", "Jones-Emberson"},  // 63
    {"K", "Kohoutek"},  // 64
    {"KFL", "Kinman-Feast-Lasker"},  // 65
    {"KM", ""},  // 66
    {"KO", ""},  // 67
    {"KjPn", "Kazaryan-Parsamian"},  // 68
    {"KoRe", "Koester-Reimers"},  // 69
    {"LM", ""},  // 70
    {"LSA", "Lundstrom-Stenholm-Acker"},  // 71
    {"Lo", "Longmore"},  // 72
    {"LoTr", "Longmore-Tritton"},  // 73
    {"Lu", ""},  // 74
    {"M", "Minkowski"},  // 75
    {"MA", "Maehara"},  // 76
    {"MBM", ""},  // 77
    {"MGP", "Manchado-Garcia-Pottasch"},  // 78
    {"MHa", ""},  // 79
    {"MLB", ""},  // 80
    {"MaC", "MacConnell"},  // 81
    {"Me", "Merrill"},  // 82
    {"MeWe", "Melmer-Weinberger"},  // 83
    {"Mu", ""},  // 84
    {"My", "Mayall"},  // 85
    {"MWC", ""},  // 86
    {"MyCn", "Mayall-Cannon"},  // 87
    {"Mz", "Menzel"},  // 88
    {"N", ""},  // 89
    {"Na", "Nassau"},  // 90
    {"Ns", "Nordstrom"},  // 91
    {"P", ""},  // 92
    {"PB", "Peimbert"},  // 93
    {"PBOZ", "Pottasch"},  // 94
    {"PC", "Peimbert"},  // 95
    {"PHL", ""},  // 96
    {"PM", "Preite-Martinez"},  // 97
    {"PP", ""},  // 98
    {"PRMG", "Pena-Ruiz-Maza-Gonzalez"},  // 99
    {"PRTM", "Pena-Ruiz-Torres-Maza"},  // 100
    {"Pe", "Perek"},  // 101
    {"Ps", "Pease"},  // 102
    {"Pu", "Purgathofer"},  // 103
    {"PuWe", "Purgathofer-Weinberger"},  // 104
    {"RCW", "Rodgers-Campbell-Whiteoak"},  // 105
    {"SCHO", ""},  // 106
    {"SDN", ""},  // 107
    {"SLDN", ""},  // 108
    {"Sa", "Sanduleak"},  // 109
    {"SaSt", "Sanduleak-Stephenson"},  // 110
    {"SaWe", "Saurer-Weinberger"},  // 111
    {"Sc", ""},  // 112
    {"Sd", "Sherwood"},  // 113
    {"Sh", "Sharpless"},  // 114
    {"ShWi", "Shaw-Wirth"},  // 115
    {"Simeiz", "Simeiz"},  // 116
    {"Sn", "Shane"},  // 117
    {"Sp", "Stephenson"},  // 118
    {"St", "Stephenson"},  // 119
    {"StWr", "Stock-Wroblewski"},  // 120
    {"Ste", "Stenholm"},  // 121
    {"SuWt", "Schuster-West"},  // 122
    {"SwSt", "Swings"},  // 123
    {"TDC", "Thompson-Djorgovski-de Carvalho"},  // 124
    {"Tc", "Thackeray"},  // 125
    {"Te", "Terzan"},  // 126
    {"TeJu", "Terzan-Ju"},  // 127
    {"Th", "The"},  // 128
    {"TrBr", "Terzan-Bernard"},  // 129
    {"Trz", "Terzan"},  // 130
    {"UT", ""},  // 131
    {"V", ""},  // 132
    {"V-V", "Vorontsov-Velyaminov"},  // 133
    {"VBRC", "van den Bergh-Racine"},  // 134
    {"VBe", "van den Bergh"},  // 135
    {"VMF", ""},  // 136
    {"Vd", "Vandervort"},  // 137
    {"Ve", "Velghe"},  // 138
    {"Vo", "Volk"},  // 139
    {"Vy", "Vyssotsky"},  // 140
    {"vdB", "van den Bergh"},  // 141
    {"vdBH", "van den Bergh-Herbst"},  // 142
    {"We", "Weinberger"},  // 143
    {"WeDe", "Weinberger-Dengel"},  // 144
    {"WeSb", "Weinberger-Sabbadin"},  // 145
    {"WhMe", "Whitelock-Menzies"},  // 146
    {"Wray", "Wray"},  // 147
    {"Y-C", ""},  // 148
    {"YM", ""},  // 149
};

// Nebula rows whose numbers encode a galactic position (l x 180 + b + 90, whole degrees).
bool IsGalacticPositionRow(int row)
{
    // These rows are BDN, CODIR, DBDN, DIR, G, HMSTG, HRK and KM. None has a long name, so the
    // short one is printed in both forms.
    switch (row) {
    case 6:
    case 15:
    case 26:
    case 29:
    case 39:
    case 48:
    case 50:
    case 66: return true;
    default: return false;
    }
}

// 1-based rows of kNebulaCatalogs whose numbers are packed or printed by rules of their own. They
// must follow the table if its rows ever move.
constexpr int kAllenRow = 2;
constexpr int kBlancoRow = 10;
constexpr int kCederbladRow = 21;
constexpr int kTerzanRow = 126;

// Shared by the formatters here when the caller passes no buffer, so the next such call overwrites
// the earlier result.
char gDeepSkyBuffer[kDesignationBufferSize];

constexpr auto InRangeDeepSkyDesignations = InDesignationRange;

// Returns 0 for equal texts. A count n limits the comparison to a leading part; the callers pass 0
// when the whole texts must be equal.
int Compare(const char* a, const char* b, size_t n) { return CompareDesignationText(a, b, n, false); }

// Returns 0 for null text, an overlong number or one outside 0 to high. The number 0 itself passes
// and gives the bare catalogue code, which is the pattern for the whole catalogue.
int64_t IntegerIn(const char* text, int code, long long high)
{
    if (!text || HasOverlongNumber(text)) return 0;
    long long n = ReadDesignationInteger(text);
    return InRangeDeepSkyDesignations(n, 0, high) ? MakeCatalogNumber(code, n) : 0;
}

int64_t ParseNGCStyle(const char* text, int code, long long high)
{
    if (!text) return 0;
    int number = 0;
    char letter = 0;
    // "%c" does not skip blanks, so a letter counts as a suffix only when it directly follows the
    // digits; other characters there are ignored.
    sscanf(text, "%d%c", &number, &letter);
    int suffix = 0;
    if (letter >= 'A' && letter <= 'I') suffix = letter - 'A' + 1;
    if (letter >= 'a' && letter <= 'i') suffix = letter - 'a' + 1;
    return InRangeDeepSkyDesignations(number, 0, high) ? MakeCatalogNumber(code, number * 10LL + suffix) : 0;
}

// Doubles the number to make room for one suffix bit: "33" becomes 66 and "33a" becomes 67. No
// suffix letter other than a is kept.
int64_t ParseBarnard(const char* text)
{
    int number = 0;
    char letter = 0;
    sscanf(text, "%d%c", &number, &letter);
    int suffix = letter == 'a' || letter == 'A' ? 1 : 0;
    return InRangeDeepSkyDesignations(number, 0, 370) ? MakeCatalogNumber(kCatalogBarnard, number * 2LL + suffix) : 0;
}

// l, sign, b and tenths of the Perek-Kohoutek and PN G numbers; b is packed by its size.
int64_t PackGalacticTenths(int code, long long lTenths, char sign, int bDegrees, int bTenths)
{
    // These limits keep the latitude at 899 tenths or less, below the 900 that marks north, so
    // neither part can spill into the other.
    if (!InRangeDeepSkyDesignations(bDegrees, -89, 89) || !InRangeDeepSkyDesignations(bTenths, 0, 9)) return 0;
    // The sign arrives as a separate character because an integer cannot hold the minus of
    // "-00.5"; without it, positions just south of the galactic equator would turn into northern
    // ones.
    bool north = sign == '+' && bDegrees >= 0;
    // Each longitude step spans 1800 values, 900 south and 900 north. For "100+05.2" in the PK
    // form that is 100 x 1800 + 900 + 52 = 180952.
    return MakeCatalogNumber(code, lTenths * 1800 + (north ? 900 : 0) + llabs(bDegrees) * 10LL + bTenths);
}

// PK longitudes are whole degrees, so l goes in unscaled although the packing parameter is named
// for tenths; the formatter likewise prints n / 1800 as whole degrees.
int64_t ParsePK(const char* text)
{
    int l = 0, b = 0, tenths = 0;
    char sign = 0, separator = 0;
    sscanf(text, "%d%c%d%c%d", &l, &sign, &b, &separator, &tenths);
    if (!InRangeDeepSkyDesignations(l, 0, 359)) return 0;
    return PackGalacticTenths(kCatalogPK, l, sign, b, tenths);
}

int64_t ParsePNG(const char* text)
{
    int l = 0, lTenths = 0, b = 0, bTenths = 0;
    char separator1 = 0, sign = 0, separator2 = 0;
    sscanf(text, "%d%c%d%c%d%c%d", &l, &separator1, &lTenths, &sign, &b, &separator2, &bTenths);
    if (!InRangeDeepSkyDesignations(l, 0, 359) || !InRangeDeepSkyDesignations(lTenths, 0, 9)) return 0;
    // Here the longitude does count tenths of a degree: "001.2+03.4" gives 12 x 1800 + 900 + 34 =
    // 22534.
    return PackGalacticTenths(kCatalogPNG, l * 10LL + lTenths, sign, b, bTenths);
}

// Packs position-based numbers of the form hhmmm+ddmm. Each step of the first part spans 18000
// values, and 9000 is added for a plus sign: "05327+3404" becomes 5327 x 18000 + 9000 + 3404 =
// 95898404.
int64_t ParseHoursDegrees(const char* text, int code)
{
    int hhmmm = 0, ddmm = 0;
    char sign = 0;
    sscanf(text, "%d%c%d", &hhmmm, &sign, &ddmm);
    // The limit of 8999 keeps the second part below the 9000 that marks north.
    if (!InRangeDeepSkyDesignations(hhmmm, 0, 23999) || !InRangeDeepSkyDesignations(ddmm, 0, 8999)) return 0;
    return MakeCatalogNumber(code, hhmmm * 18000LL + (sign == '+' ? 9000 : 0) + ddmm);
}

// Packs the field times 10000 plus a second part whose thousands digit tells the printed form: 0
// plain, 1 EN, 2 N, 3 PN and 4 SC. "97-13" becomes 970013 and "97-SC13" becomes 974013.
int64_t ParseESO(const char* text)
{
    int field = 0, second = 0;
    // The all-digit forms are tried first. On a lettered form such as "97-SC13" these patterns
    // stop after the field, return 1 and fall through to the table.
    if (sscanf(text, "%d-%d", &field, &second) == 2 || sscanf(text, "%d %d", &field, &second) == 2 ||
        sscanf(text, "%d-**%d", &field, &second) == 2) {
        // plain second part
    } else {
        struct Form {
            const char* format;
            int offset;
        };
        // Each offset divided by 1000 is the index of the matching entry of kForms in
        // FormatDeepSkyDesignation, so the two lists must stay in step. "*N" is read as another
        // spelling of "N" and prints without the star.
        constexpr Form kForms[] = {
            {"%d-EN%d", 1000}, {"%d-*N%d", 2000}, {"%d-N%d", 2000}, {"%d-PN%d", 3000}, {"%d-SC%d", 4000}};
        bool found = false;
        for (const Form& form : kForms) {
            int f = 0, s = 0;
            if (sscanf(text, form.format, &f, &s) == 2) {
                // A second part of 1000 or more would carry into the next form's thousands digit,
                // so the whole designation is refused.
                if (!InRangeDeepSkyDesignations(s, 0, 999)) return 0;
                field = f;
                second = s + form.offset;
                found = true;
                break;
            }
        }
        // No form matched, so only the field is read: "97" becomes 970000, with second part 0.
        if (!found) {
            second = 0;
            field = 0;
            sscanf(text, "%d", &field);
        }
        if (!InRangeDeepSkyDesignations(field, 0, 999)) return 0;
        return MakeCatalogNumber(kCatalogESO, field * 10000LL + second);
    }
    // A plain second part of 1000 or more would read back as one of the lettered forms.
    if (!InRangeDeepSkyDesignations(field, 0, 999) || !InRangeDeepSkyDesignations(second, 0, 999)) return 0;
    return MakeCatalogNumber(kCatalogESO, field * 10000LL + second);
}

int64_t ParseCGCG(const char* text)
{
    int first = 0, second = 0;
    char separator = 0;
    sscanf(text, "%d%c%d", &first, &separator, &second);
    if (!InRangeDeepSkyDesignations(first, 0, 999) || !InRangeDeepSkyDesignations(second, 0, 999)) return 0;
    // Three decimal digits are kept for the second part, so "97-73" becomes 97073.
    return MakeCatalogNumber(kCatalogCGCG, first * 1000LL + second);
}

int64_t ParseMCG(const char* text)
{
    int zone = 0, field = 0, number = 0;
    sscanf(text, "%d-%d-%d", &zone, &field, &number);
    if (!InRangeDeepSkyDesignations(zone, -99, 99) || !InRangeDeepSkyDesignations(field, 0, 99) ||
        !InRangeDeepSkyDesignations(number, 0, 99))
        return 0;
    // A negative zone is stored as 100 plus its size, because the packed number must not be
    // negative. "-2-1-5" becomes 1000000 + 20000 + 100 + 5 = 1020105, and the formatter turns the
    // leading 102 back into -2.
    long long zonePart = zone >= 0 ? zone * 10000LL : 1000000LL + llabs(zone) * 10000LL;
    return MakeCatalogNumber(kCatalogMCG, zonePart + field * 100LL + number);
}

int64_t ParseMessierText(const char* text)
{
    if (!text) return 0;
    int first = 0, second = 0;
    // A two-part number after "M" is a Minkowski nebula (row 75), not a Messier object. "M 1-92"
    // is refused here, so that ParseNebulaDesignation can read it as 7501092.
    if (sscanf(text, "%d-%d", &first, &second) == 2) return 0;
    return IntegerIn(text, kCatalogMessier, 110);
}

// Selects the reader for a keyword's number in ReadKeywordNumberDeepSkyDesignations; a new value
// needs a case there.
enum class ReadingDeepSkyDesignations { Messier, Integer, NGC, Barnard, PNG, PK, IRAS, ESO, CGCG, MCG };

// Which printed form a keyword is: the full one, the abbreviated one, both or neither.
enum Printed { kPrintedNever = 0, kPrintedFull = 1, kPrintedShort = 2, kPrintedAlways = 3 };

// One spelling of a catalogue's name. A catalogue may have several rows, each with its own
// matching rule and its own printed forms.
struct DeepSkyKeyword {
    const char* keyword;
    size_t minimumPrefix;  // 0: the whole prefix must equal the keyword; else a leading part this long
    int code;
    ReadingDeepSkyDesignations reading;
    // The largest number accepted, used by the Integer and NGC readings alone. The other readers
    // carry their own limits, so changing this field for Messier or Barnard has no effect.
    long long high;
    // A row that leaves this out is printed in both the full and the short form.
    Printed printed = kPrintedAlways;
};

// The largest 32-bit signed integer, for catalogues that get no limit of their own.
constexpr long long kAny = 0x7FFFFFFF;

// The deep-sky catalogues' prefixes, for parsing and printing alike: a designation is printed
// with the first keyword of its catalogue that is printed in the form asked for.
constexpr DeepSkyKeyword kDeepSkyKeywords[] = {
    {"Messier", 2, kCatalogMessier, ReadingDeepSkyDesignations::Messier, 110, kPrintedFull},
    {"M", 0, kCatalogMessier, ReadingDeepSkyDesignations::Messier, 110, kPrintedShort},
    {"Caldwell", 2, kCatalogCaldwell, ReadingDeepSkyDesignations::Integer, 110, kPrintedFull},
    {"C", 0, kCatalogCaldwell, ReadingDeepSkyDesignations::Integer, 110, kPrintedShort},
    {"NGC", 0, kCatalogNGC, ReadingDeepSkyDesignations::NGC, 7840},
    {"IC", 0, kCatalogIC, ReadingDeepSkyDesignations::NGC, 5386},
    {"LBN", 0, kCatalogLBN, ReadingDeepSkyDesignations::Integer, 1125},
    {"Barnard", 2, kCatalogBarnard, ReadingDeepSkyDesignations::Barnard, 370, kPrintedFull},
    {"B", 0, kCatalogBarnard, ReadingDeepSkyDesignations::Barnard, 370, kPrintedShort},
    {"LDN", 0, kCatalogLDN, ReadingDeepSkyDesignations::Integer, 1806},
    {"PNG", 0, kCatalogPNG, ReadingDeepSkyDesignations::PNG, 0, kPrintedNever},
    {"PN G", 0, kCatalogPNG, ReadingDeepSkyDesignations::PNG, 0},
    {"PK", 0, kCatalogPK, ReadingDeepSkyDesignations::PK, 0},
    {"UGC", 0, kCatalogUGC, ReadingDeepSkyDesignations::Integer, 12921},
    {"UGCA", 0, kCatalogUGCA, ReadingDeepSkyDesignations::Integer, 99998},
    {"PGC", 0, kCatalogPGC, ReadingDeepSkyDesignations::Integer, 9999999},
    {"Arp", 0, kCatalogArp, ReadingDeepSkyDesignations::Integer, kAny},
    {"Abell", 0, kCatalogAbell, ReadingDeepSkyDesignations::Integer, kAny, kPrintedFull},
    {"ACO", 0, kCatalogAbell, ReadingDeepSkyDesignations::Integer, kAny,
     kPrintedShort},  // the short form, so stored numbers read back
    {"Hickson", 0, kCatalogHickson, ReadingDeepSkyDesignations::Integer, kAny, kPrintedFull},
    {"HCG", 0, kCatalogHickson, ReadingDeepSkyDesignations::Integer, kAny, kPrintedShort},
    {"Markarian", 3, kCatalogMarkarian, ReadingDeepSkyDesignations::Integer, kAny, kPrintedFull},
    {"Mk", 0, kCatalogMarkarian, ReadingDeepSkyDesignations::Integer, kAny, kPrintedShort},
    {"Velyaminov-Vorontosov", 3, kCatalogVV, ReadingDeepSkyDesignations::Integer, kAny, kPrintedNever},
    {"VV", 0, kCatalogVV, ReadingDeepSkyDesignations::Integer, kAny},
    {"Arakelian", 5, kCatalogArakelian, ReadingDeepSkyDesignations::Integer, kAny, kPrintedFull},
    {"Arak", 0, kCatalogArakelian, ReadingDeepSkyDesignations::Integer, kAny, kPrintedShort},
    {"IRAS", 0, kCatalogIRAS, ReadingDeepSkyDesignations::IRAS, 0},
    {"ESO-LV", 0, kCatalogESOLV, ReadingDeepSkyDesignations::Integer, 9999999},
    {"ESO", 0, kCatalogESO, ReadingDeepSkyDesignations::ESO, 0},
    {"CGCG", 0, kCatalogCGCG, ReadingDeepSkyDesignations::CGCG, 0},
    {"MCG", 0, kCatalogMCG, ReadingDeepSkyDesignations::MCG, 0},
};

// The printed prefix of a catalogue, in its abbreviated or full form.
const char* DeepSkyPrefix(int code, bool abbreviate)
{
    // The Printed values are bit flags, so kPrintedAlways (3) passes the test for either form and
    // kPrintedNever (0) for neither. For PN G numbers the search therefore skips the spelling
    // "PNG", which is accepted only as input, and stops at "PN G".
    const int form = abbreviate ? kPrintedShort : kPrintedFull;
    for (const DeepSkyKeyword& k : kDeepSkyKeywords)
        if (k.code == code && (k.printed & form)) return k.keyword;
    return "";
}

int64_t ReadKeywordNumberDeepSkyDesignations(const DeepSkyKeyword& k, const char* numberPart)
{
    // No number of these catalogues has more digits than an int holds; "%d" would wrap them.
    if (HasOverlongNumber(numberPart)) return 0;
    // numberPart is the text after the keyword. A result of 0 means that the number does not fit
    // this catalogue, and the caller drops it.
    switch (k.reading) {
    case ReadingDeepSkyDesignations::Messier: return ParseMessierText(numberPart);
    case ReadingDeepSkyDesignations::Integer: return IntegerIn(numberPart, k.code, k.high);
    case ReadingDeepSkyDesignations::NGC: return ParseNGCStyle(numberPart, k.code, k.high);
    case ReadingDeepSkyDesignations::Barnard: return ParseBarnard(numberPart);
    case ReadingDeepSkyDesignations::PNG: return ParsePNG(numberPart);
    case ReadingDeepSkyDesignations::PK: return ParsePK(numberPart);
    case ReadingDeepSkyDesignations::IRAS: return ParseHoursDegrees(numberPart, kCatalogIRAS);
    case ReadingDeepSkyDesignations::ESO: return ParseESO(numberPart);
    case ReadingDeepSkyDesignations::CGCG: return ParseCGCG(numberPart);
    case ReadingDeepSkyDesignations::MCG: return ParseMCG(numberPart);
    }
    return 0;
}

// Five decimal digits are kept for the number inside a catalogue, so n must stay below 100000 or
// it would change the row. The callers check their ranges first.
int64_t NebulaValue(int row, long long n) { return MakeCatalogNumber(kCatalogNebula, row * 100000LL + n); }

int64_t ParseCederbladNumber(const char* text)
{
    int number = 0;
    char letter = 0;
    sscanf(text, "%d%c", &number, &letter);
    if (!InRangeDeepSkyDesignations(number, 0, 330)) return 0;
    // The letter takes 27 values, 0 for none and 1 to 26 for a to z, which is why the number is
    // multiplied by 27. "55a" becomes 55 x 27 + 1 = 1486, and the formatter gets 55 and a back by
    // division and remainder.
    int index = isalpha(static_cast<unsigned char>(letter)) ? tolower(static_cast<unsigned char>(letter)) - 'a' + 1 : 0;
    return NebulaValue(kCederbladRow, number * 27LL + index);
}

// Blanco's objects are lettered ("Bl A") or numbered in two parts ("Bl 1-234"); the catalogue's
// name alone stands for all of them, and a plain number names none.
int64_t ParseBlancoNumber(const char* text)
{
    int first = 0, second = 0;
    // The first part must be at least 1, which puts two-part numbers at 1000 and above, clear of
    // the letters stored as 1 to 26. "1-234" is stored as 1234 within the row.
    if (sscanf(text, "%d-%d", &first, &second) == 2)
        return InRangeDeepSkyDesignations(first, 1, 99) && InRangeDeepSkyDesignations(second, 0, 999)
                   ? NebulaValue(kBlancoRow, first * 1000LL + second)
                   : 0;
    char c = text[0];
    if (isalpha(static_cast<unsigned char>(c)))
        return NebulaValue(kBlancoRow, toupper(static_cast<unsigned char>(c)) - 'A' + 1);
    return c ? 0 : NebulaValue(kBlancoRow, 0);
}

int64_t ParseAllenNumber(const char* text)
{
    int number = 0;
    char letter = 0;
    int read = sscanf(text, "%d-%c", &number, &letter);
    // The only numbered form accepted is "2-" and a letter. "2-A" becomes 2 x 27 + 1 = 55, using
    // the same 27-step packing as the Cederblad numbers.
    if (read == 2 && number == 2 && isalpha(static_cast<unsigned char>(letter)))
        return NebulaValue(kAllenRow, 2 * 27LL + toupper(static_cast<unsigned char>(letter)) - 'A' + 1);
    // Empty text, for which sscanf returns EOF, stands for the whole catalogue; any other text
    // that did not match names nothing.
    if (read <= 0 && !*text) return NebulaValue(kAllenRow, 0);
    return 0;
}

int64_t ParseGalacticPositionNumber(int row, const char* text)
{
    double l = 0, b = 0;
    // The second "%lf" takes the sign as part of its number, so "100+05" reads as 100 and 5
    // without a separator.
    sscanf(text, "%lf%lf", &l, &b);
    // Checked before the cast: a position outside the sky (or not a number) names nothing.
    if (!(l >= 0 && l < 360) || !(b > -90 && b < 90)) return 0;
    // The cast drops the fraction toward zero, and adding 90 makes the latitude positive: "100+05"
    // becomes 100 x 180 + 95 = 18095.
    long long wholeL = static_cast<long long>(l), wholeB = static_cast<long long>(b) + 90;
    // Both values stay 0 when the catalogue name stands alone, so this pair means the whole
    // catalogue and not the galactic centre.
    if (l == 0 && b == 0) return NebulaValue(row, 0);
    // wholeB stays within 1 to 179, so it cannot carry into the longitude when the formatter
    // divides by 180. A longitude below one degree is refused unless both values are 0.
    if (!InRangeDeepSkyDesignations(wholeL, 1, 359) || !InRangeDeepSkyDesignations(wholeB, 1, 179)) return 0;
    return NebulaValue(row, wholeL * 180 + wholeB);
}

// Returns the buffer to write to. For a null buffer it also replaces the caller's size, so
// whatever size was passed along with null is ignored.
char* DeepSkyOutput(char* buffer, size_t* size)
{
    if (buffer) return buffer;
    *size = sizeof gDeepSkyBuffer;
    return gDeepSkyBuffer;
}

// Writes nothing when the row is out of range, so the caller must have put an empty string into
// out beforehand.
void FormatNebula(long long number, char* out, size_t size, bool abbreviate)
{
    long long row = number / 100000, n = number % 100000;
    if (row < 1 || row > kNebulaCatalogCount) return;
    const NebulaCatalog& c = kNebulaCatalogs[row - 1];
    // The short name also stands in for a missing long one, so the full form of a row such as
    // "ARO" still has a name.
    const char* name = abbreviate || !c.longName[0] ? c.shortName : c.longName;
    // Number 0 is the whole catalogue, written as its name alone (which reads back so).
    if (n == 0) {
        snprintf(out, size, "%s", IsGalacticPositionRow(static_cast<int>(row)) ? c.shortName : name);
        return;
    }
    if (row == kAllenRow || row == kBlancoRow || row == kCederbladRow) {
        // A Blanco number holds the letter index directly, while Allen and Cederblad numbers hold
        // value x 27 + letter. Blanco's two-part numbers, 1000 and above, are tested first below.
        long long letter = row == kBlancoRow ? n : n % 27;
        long long value = row == kBlancoRow ? 0 : n / 27;
        bool hasLetter = letter >= 1 && letter <= 26;
        if (row == kBlancoRow && n >= 1000)
            snprintf(out, size, "%s %lld-%lld", name, n / 1000, n % 1000);
        else if (row == kBlancoRow && hasLetter)
            snprintf(out, size, "%s %c", name, static_cast<char>('A' + letter - 1));
        else if (row == kAllenRow && hasLetter)
            snprintf(out, size, "%s %lld-%c", name, value, static_cast<char>('A' + letter - 1));
        else if (row == kCederbladRow && hasLetter)
            snprintf(out, size, "%s %lld%c", name, value, static_cast<char>('a' + letter - 1));
        else
            snprintf(out, size, "%s %lld", name, row == kBlancoRow ? n : value);
        return;
    }
    if (IsGalacticPositionRow(static_cast<int>(row))) {
        // Undoes l x 180 + b + 90: 18095 gives 100 and 95 - 90 = 5. "%+" writes the sign that
        // separates the two numbers, so the parser can split them again.
        snprintf(out, size, "%s %03lld%+02lld", c.shortName, n / 180, n % 180 - 90);
        return;
    }
    // Terzan numbers are plain up to 9999. Under the general rule below, 2022 would be printed as
    // "2-22" and read back as a different designation.
    if (row == kTerzanRow) {
        snprintf(out, size, "%s %lld", name, n);
        return;
    }
    // Two-part numbers are stored as first x 1000 + second, so 2155 prints as "2-155" and 155 as
    // "155". The parser refuses plain numbers above 999 to keep the two apart.
    if (n >= 1000)
        snprintf(out, size, "%s %d-%lld", name, static_cast<int>(n / 1000), n % 1000);
    else
        snprintf(out, size, "%s %lld", name, n);
}

}  // namespace

// Takes a number already split from its catalogue code. An unknown code, or a cluster or nebula
// row outside its table, gives an empty string.
char* FormatDeepSkyDesignation(int code, int64_t number, char* buffer, size_t size, bool abbreviate)
{
    char* out = DeepSkyOutput(buffer, &size);
    if (size == 0) return out;
    out[0] = '\0';
    long long n = number;
    const char* prefix = DeepSkyPrefix(code, abbreviate);
    switch (code) {
    case kCatalogMessier:
    case kCatalogCaldwell:
    case kCatalogLBN:
    case kCatalogLDN:
    case kCatalogUGC:
    case kCatalogUGCA:
    case kCatalogPGC:
    case kCatalogESOLV:
    case kCatalogArp:
    case kCatalogAbell:
    case kCatalogHickson:
    case kCatalogVV:
    case kCatalogMarkarian:
    case kCatalogArakelian: snprintf(out, size, "%s %lld", prefix, n); break;
    case kCatalogNGC:
    case kCatalogIC: {
        const char* name = prefix;
        // The last digit is the component letter, 1 to 9 for A to I, so 40381 prints as "4038A".
        if (n % 10)
            snprintf(out, size, "%s %lld%c", name, n / 10, static_cast<char>('A' + n % 10 - 1));
        else
            snprintf(out, size, "%s %lld", name, n / 10);
        break;
    }
    case kCatalogCluster: {
        long long row = n / 10000, inside = n % 10000;
        // Leaves the empty string written at the top, since the row would index outside the table.
        if (row < 1 || row > kClusterCatalogCount) break;
        const ClusterCatalog& c = kClusterCatalogs[row - 1];
        const char* name = abbreviate && c.shortName[0] ? c.shortName : c.longName;
        // Number 0 is the whole catalogue, written as its name alone.
        if (inside == 0)
            snprintf(out, size, "%s", name);
        else
            snprintf(out, size, "%s %d", name, static_cast<int>(inside));
        break;
    }
    case kCatalogNebula: FormatNebula(n, out, size, abbreviate); break;
    case kCatalogBarnard: snprintf(out, size, "%s %lld%s", prefix, n / 2, n % 2 ? "a" : ""); break;
    case kCatalogPK: {
        // The remainder holds the latitude in tenths, with 900 added for north: 952 prints as
        // "+05.2".
        long long rest = n % 1800;
        snprintf(out, size, "%s %03lld%c%02lld.%d", prefix, n / 1800, rest >= 900 ? '+' : '-', rest % 900 / 10,
                 static_cast<int>(rest % 900 % 10));
        break;
    }
    case kCatalogPNG: {
        // The prefix "PN G" runs into the longitude without a space.
        long long rest = n % 1800;
        snprintf(out, size, "%s%05.1f%c%04.1f", prefix, (n / 1800) / 10.0, rest >= 900 ? '+' : '-',
                 (rest % 900) / 10.0);
        break;
    }
    case kCatalogMCG: {
        long long zonePart = n / 10000;
        // A leading part of 100 or more marks a negative zone, so 102 becomes -2; its minus sign
        // then comes from "%lld".
        long long zone = zonePart >= 100 ? -(zonePart - 100) : zonePart;
        snprintf(out, size, "%s %lld-%lld-%lld", prefix, zone, n % 10000 / 100, n % 100);
        break;
    }
    case kCatalogCGCG: snprintf(out, size, "%s %lld-%lld", prefix, n / 1000, n % 1000); break;
    case kCatalogESO: {
        long long field = n / 10000, second = n % 10000;
        constexpr const char* kForms[] = {"%s %lld-%lld", "%s %lld-EN%lld", "%s %lld-N%lld", "%s %lld-PN%lld",
                                          "%s %lld-SC%lld"};
        // The thousands digit picks the form, and the test keeps the index inside the five entries
        // of kForms.
        if (second / 1000 < 5) snprintf(out, size, kForms[second / 1000], prefix, field, second % 1000);
        break;
    }
    case kCatalogIRAS: {
        long long rest = n % 18000;
        snprintf(out, size, "%s %05lld%c%04lld", prefix, n / 18000, rest >= 9000 ? '+' : '-', rest % 9000);
        break;
    }
    case kCatalogSDSS: {
        // The last eight digits hold the declination in tenths, with 10000000 added for north; the
        // digits above them are the right ascension in hundredths. 1234567810123456 prints as
        // "SDSS 123456.78+012345.6".
        long long rest = n % 100000000;
        snprintf(out, size, "SDSS %09.2lf%c%08.1lf", (n / 100000000) / 100.0, rest >= 10000000 ? '+' : '-',
                 (rest % 10000000) / 10.0);
        break;
    }
    case kCatalog2MASS: {
        long long rest = n % 100000000;
        snprintf(out, size, "2MASS %08lld%c%07lld", n / 100000000, rest >= 10000000 ? '+' : '-', rest % 10000000);
        break;
    }
    default: break;
    }
    return out;
}

char* FormatDeepSkyCatalogNumber(int64_t value, char* buffer, size_t size, bool abbreviate)
{
    int code;
    int64_t number;
    SplitCatalogNumber(value, &code, &number);
    // A bare catalogue pattern such as the whole NGC has number 0 and prints as an empty string.
    // Whole cluster and nebula catalogues still print their names, because their numbers contain
    // the row and are not 0.
    if (code == 0 || number == 0) {
        char* out = DeepSkyOutput(buffer, &size);
        if (size) out[0] = '\0';
        return out;
    }
    return FormatDeepSkyDesignation(code, number, buffer, size, abbreviate);
}

// Joins the names and then the numbers, each number in its long form. Either array may be null and
// is then skipped.
char* FormatDeepSkyNameList(const int64_t* numbers, int count, const char* const* names, int nameCount, char* buffer,
                            size_t size)
{
    char* out = DeepSkyOutput(buffer, &size);
    if (size == 0) return out;
    out[0] = '\0';
    for (int i = 0; names && i < nameCount; i++) AppendListItem(out, names[i], size);
    for (int i = 0; numbers && i < count; i++) {
        // Each number is formatted into a local buffer, because out may be gDeepSkyBuffer itself
        // and a formatter using that would overwrite the list being built.
        char item[kDesignationBufferSize];
        AppendListItem(out, FormatCatalogNumber(numbers[i], item, sizeof item, false), size);
    }
    return out;
}

// Returns how many values were written, one for each table row that fits the name: "Bar 1" fits
// both Baractova and Barkhatova and gives 100001 and 110001.
int ParseClusterDesignation(const char* text, int64_t* values, int maximum)
{
    if (!text || !values || maximum <= 0) return 0;
    char prefix[kDesignationBufferSize];
    const char* digit = SplitBeforeFirstDigit(text, prefix, sizeof prefix);
    // A name without digits gets number 0, the pattern for the whole cluster catalogue.
    long long number = *digit ? atoll(digit) : 0;
    // Four decimal digits are kept below the row, so a larger number would run into the next row.
    if (number > 9999) return 0;
    size_t length = strlen(prefix);
    int count = 0;
    for (int row = 1; row <= kClusterCatalogCount && count < maximum; row++) {
        const ClusterCatalog& c = kClusterCatalogs[row - 1];
        // A long name matches by a leading part of three letters or more, or typed whole ("DC").
        bool match = ((length >= 3 || length == strlen(c.longName)) && Compare(prefix, c.longName, length) == 0) ||
                     (c.shortName[0] && Compare(prefix, c.shortName, 0) == 0);
        if (match) values[count++] = MakeCatalogNumber(kCatalogCluster, row * 10000LL + number);
    }
    return count;
}

// Writes one value for each row whose name fits and whose number is valid there. "Terzan 5" fits
// rows 126, 127, 129 and 130, so it gives four values if maximum allows.
int ParseNebulaDesignation(const char* text, int64_t* values, int maximum)
{
    if (!text || !values || maximum <= 0) return 0;
    size_t textLength = strlen(text);
    const char* letter = nullptr;
    // Lettered Blanco objects such as "Bl A" have no digit at which to split name from number, so
    // they are handled before the split. A hit returns at once with that single value.
    if (textLength > 3 && strncmp(text, "Bl ", 3) == 0 && isupper(static_cast<unsigned char>(text[3])))
        letter = text + 3;
    else if (textLength > 7 && strncmp(text, "Blanco ", 7) == 0 && isupper(static_cast<unsigned char>(text[7])))
        letter = text + 7;
    if (letter) {
        int64_t value = ParseBlancoNumber(letter);
        if (value) {
            values[0] = value;
            return 1;
        }
    }
    char prefix[kDesignationBufferSize];
    const char* digit = SplitBeforeFirstDigit(text, prefix, sizeof prefix);
    if (HasOverlongNumber(digit)) return 0;
    int first = 0, second = 0;
    // A single number belongs in the lower part: "21" becomes 0 and 21, while "2-155" stays 2 and
    // 155. Without any digits both remain 0, which gives the whole-catalogue pattern.
    if (sscanf(digit, "%d-%d", &first, &second) == 1) {
        second = first;
        first = 0;
    }
    size_t length = strlen(prefix);
    int count = 0;
    for (int row = 1; row <= kNebulaCatalogCount && count < maximum; row++) {
        const NebulaCatalog& c = kNebulaCatalogs[row - 1];
        // A long name matches by a leading part of four letters or more, or typed whole ("The").
        bool match = (c.shortName[0] && Compare(prefix, c.shortName, 0) == 0) ||
                     (c.longName[0] && (length >= 4 || length == strlen(c.longName)) &&
                      Compare(prefix, c.longName, length) == 0);
        if (!match) continue;
        int64_t value = 0;
        if (row == kCederbladRow) {
            value = ParseCederbladNumber(digit);
        } else if (row == kBlancoRow) {
            // Row 7 shares the long name "Blanco" but follows the general rule, so "Blanco 1"
            // gives 700001 from row 7 and nothing from this row, which takes no plain numbers.
            value = ParseBlancoNumber(digit);
        } else if (row == kAllenRow) {
            value = ParseAllenNumber(digit);
        } else if (IsGalacticPositionRow(row)) {
            value = ParseGalacticPositionNumber(row, digit);
        } else if (row == kTerzanRow) {
            long long n = *digit ? ReadDesignationInteger(digit) : 0;
            if (InRangeDeepSkyDesignations(n, 0, 9999)) value = NebulaValue(row, n);
        } else if (InRangeDeepSkyDesignations(first, 0, 99) && InRangeDeepSkyDesignations(second, 0, 999)) {
            value = NebulaValue(row, first * 1000LL + second);
        }
        if (value) values[count++] = value;
    }
    return count;
}

// Collects the readings of one text in a fixed order, at most maximum of them. "M 31" with an
// unknown type gives Messier 31 first and then row 75 of the nebula table.
int ParseDeepSkyDesignation(const char* text, int objectType, int64_t* values, int maximum)
{
    if (!text || !values || maximum <= 0) return 0;
    int count = 0;
    auto add = [&](int64_t v) {
        // Readers return 0 when a number does not fit, so a keyword match alone adds nothing.
        if (v && count < maximum) values[count++] = v;
    };
    char prefix[kDesignationBufferSize];
    const char* numberPart = SplitDesignationPrefix(text, prefix, sizeof prefix);
    size_t p = strlen(prefix);
    for (const DeepSkyKeyword& k : kDeepSkyKeywords) {
        if (count >= maximum) break;
        // With a minimum set, a leading part is enough: "Mes" finds "Messier". The short spellings
        // need an exact match, so that "M" does not also accept longer names that begin with it.
        bool match = k.minimumPrefix ? p >= k.minimumPrefix && Compare(prefix, k.keyword, p) == 0
                                     : Compare(prefix, k.keyword, 0) == 0;
        if (match) add(ReadKeywordNumberDeepSkyDesignations(k, numberPart));
    }
    if (count < maximum && Compare(text, "SDSS", 4) == 0) add(ParseSDSSNumber(numberPart));
    // This name itself starts with a digit, so the number is taken at a fixed offset of five
    // characters and not from the split. The length test keeps text + 5 inside the string.
    if (count < maximum && Compare(text, "2MASS", 5) == 0) add(Parse2MASSNumber(strlen(text) >= 5 ? text + 5 : ""));
    // The name tables are consulted only for an unknown type or for the type codes tied to them,
    // 10 to 12 for clusters and 13 to 15 for nebulae, which cuts down on ambiguous extra readings.
    if (count < maximum && (objectType == 0 || (objectType >= 10 && objectType <= 12)))
        count += ParseClusterDesignation(text, values + count, maximum - count);
    if (count < maximum && (objectType == 0 || (objectType >= 13 && objectType <= 15)))
        count += ParseNebulaDesignation(text, values + count, maximum - count);
    return count;
}

// With room for one value the first reading wins, so keyword catalogues take precedence over the
// cluster and nebula tables: "M 31" is Messier 31.
int64_t ParseDeepSkyDesignationValue(const char* text, int objectType)
{
    int64_t value = 0;
    return ParseDeepSkyDesignation(text, objectType, &value, 1) > 0 ? value : 0;
}

// These entry points take the number text without a catalogue name. Their limits repeat those of
// kDeepSkyKeywords, so a limit has to be changed in both places.
int64_t ParseMessierNumber(const char* text) { return ParseMessierText(text); }
int64_t ParseCaldwellNumber(const char* text) { return IntegerIn(text, kCatalogCaldwell, 110); }
int64_t ParseNGCNumber(const char* text) { return ParseNGCStyle(text, kCatalogNGC, 7840); }
int64_t ParseICNumber(const char* text) { return ParseNGCStyle(text, kCatalogIC, 5386); }
int64_t ParseLBNNumber(const char* text) { return IntegerIn(text, kCatalogLBN, 1125); }
int64_t ParseLDNNumber(const char* text) { return IntegerIn(text, kCatalogLDN, 1806); }
int64_t ParseUGCNumber(const char* text) { return IntegerIn(text, kCatalogUGC, 12921); }
int64_t ParseUGCANumber(const char* text) { return IntegerIn(text, kCatalogUGCA, 99998); }
int64_t ParsePGCNumber(const char* text) { return IntegerIn(text, kCatalogPGC, 9999999); }
int64_t ParseArpNumber(const char* text) { return IntegerIn(text, kCatalogArp, kAny); }
int64_t ParseMarkarianNumber(const char* text) { return IntegerIn(text, kCatalogMarkarian, kAny); }

int64_t ParseSDSSNumber(const char* text)
{
    if (!text) return 0;
    double ra = 0, dec = 0;
    char sign = 0;
    sscanf(text, "%lf%c%lf", &ra, &sign, &dec);
    // Checked before the cast: hhmmss.ss below 24 h and ddmmss.s below 90 degrees.
    if (!(ra >= 0 && ra < 240000) || !(dec >= 0 && dec < 900000)) return 0;
    // Adding 0.5 before the cast rounds to the nearest hundredth or tenth, since a decimal such as
    // 123456.78 has no exact binary form and plain truncation could lose a unit.
    long long raPart = static_cast<long long>(ra * 100 + 0.5), decPart = static_cast<long long>(dec * 10 + 0.5);
    // Rounding can lift a value over the limit tested above: 239999.999 becomes 24000000, which is
    // 24 hours, and is refused here.
    if (raPart >= 24000000 || decPart >= 9000000) return 0;
    return MakeCatalogNumber(kCatalogSDSS, raPart * 100000000LL + (sign == '+' ? 10000000 : 0) + decPart);
}

int64_t Parse2MASSNumber(const char* text)
{
    if (!text) return 0;
    long long ra = 0, dec = 0;
    char sign = 0;
    // The digits carry no decimal points, so both parts are read as integers: "05341234+2200123"
    // becomes 534123412200123, with 10000000 again marking north. The formatter restores the
    // leading zeros.
    sscanf(text, "%lld%c%lld", &ra, &sign, &dec);
    if (!InRangeDeepSkyDesignations(ra, 0, 23999999) || !InRangeDeepSkyDesignations(dec, 0, 8999999)) return 0;
    return MakeCatalogNumber(kCatalog2MASS, ra * 100000000LL + (sign == '+' ? 10000000 : 0) + dec);
}

int64_t StripNGCSuffix(int64_t value)
{
    int code;
    int64_t number;
    SplitCatalogNumber(value, &code, &number);
    if (code != kCatalogNGC && code != kCatalogIC) return value;
    // Integer division clears the suffix digit, so NGC 4038A (40381) becomes NGC 4038 (40380).
    // Values of other catalogues are returned unchanged, since their last digit is not a suffix.
    return MakeCatalogNumber(code, number / 10 * 10);
}

// Both arguments are numbers inside the cluster catalogue, without the catalogue code. A pattern
// whose last four digits are 0 covers its whole row: 130000 matches 130029.
bool ClusterNumbersMatch(int64_t pattern, int64_t number)
{
    return pattern == number || (pattern % 10000 == 0 && pattern / 10000 == number / 10000);
}

// The same rule with five digits below the row: 11400000 matches 11402155, while 11402155 as a
// pattern matches only itself.
bool NebulaNumbersMatch(int64_t pattern, int64_t number)
{
    return pattern == number || (pattern % 100000 == 0 && pattern / 100000 == number / 100000);
}
