#include "BuiltInObjectTables.h"

#include "CSkyObject.h"
#include "CatalogNumbers.h"
#include "DeepSkyDesignations.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

// The rows are kept as the designations people write; their packed numbers are read once, with
// the engine's own parsers, the first time a table is used.
struct BestObjectText {
    int32_t level;
    int32_t type;
    const char* designation;
};
struct HighlightText {
    int32_t group;
    int32_t mask;
    int32_t type;
    const char* designation;  // null for the Moon, planets and the comet row
    int64_t body;             // their number
    const char* name;
};
struct DoubleText {
    const char* primary;
    const char* secondary;
};

const BestObjectText kBestObjects[] = {
    {2, kTypeStar, "Gamma1 And"},
    {1, kTypeSpiralGalaxy, "M 31"},
    {2, kTypeSpiralGalaxy, "NGC 2997"},
    {1, kTypeStar, "Alpha Aql"},
    {2, kTypeStar, "Eta Aql"},
    {2, kTypeStar, "Zeta1 Aqr"},
    {2, kTypeGlobularCluster, "M 2"},
    {2, kTypePlanetaryNebula, "NGC 7009"},
    {2, kTypePlanetaryNebula, "NGC 7293"},
    {2, kTypeBrightNebula, "NGC 6188"},
    {2, kTypeOpenCluster, "NGC 6193"},
    {2, kTypeGlobularCluster, "NGC 6397"},
    {1, kTypeStar, "Alpha Aur"},
    {2, kTypeOpenCluster, "M 36"},
    {2, kTypeOpenCluster, "M 37"},
    {2, kTypeOpenCluster, "M 38"},
    {1, kTypeStar, "Alpha Boo"},
    {2, kTypeStar, "Epsilon Boo"},
    {2, kTypeStar, "Zeta Boo"},
    {2, kTypeStar, "Xi Boo"},
    {1, kTypeStar, "Alpha1 Cap"},
    {1, kTypeStar, "Beta1 Cap"},
    {2, kTypeGlobularCluster, "M 30"},
    {1, kTypeStar, "Alpha Car"},
    {1, kTypeBrightNebula, "NGC 3372"},
    {1, kTypeOpenCluster, "IC 2602"},
    {2, kTypeGlobularCluster, "NGC 2808"},
    {2, kTypeOpenCluster, "NGC 3293"},
    {2, kTypeOpenCluster, "NGC 3532"},
    {2, kTypeStar, "Eta Cas"},
    {2, kTypeOpenCluster, "M 52"},
    {2, kTypeStar, "Gamma Cas"},
    {2, kTypeBrightNebula, "IC 2948"},
    {1, kTypeStar, "Alpha1 Cen"},
    {1, kTypeStar, "Beta Cen"},
    {1, kTypeEllipticalGalaxy, "NGC 5128"},
    {1, kTypeGlobularCluster, "NGC 5139"},
    {2, kTypeStar, "Delta Cep"},
    {2, kTypeStar, "Beta Cep"},
    {2, kTypeStar, "Gamma Cet"},
    {2, kTypeStar, "Tau Cet"},
    {2, kTypeSpiralGalaxy, "M 77"},
    {1, kTypeStar, "Omicron Cet"},
    {1, kTypeStar, "Alpha CMa"},
    {2, kTypeOpenCluster, "M 41"},
    {1, kTypeStar, "Alpha CMi"},
    {2, kTypeStar, "Zeta1 Cnc"},
    {1, kTypeOpenCluster, "M 44"},
    {2, kTypeOpenCluster, "M 67"},
    {2, kTypeSpiralGalaxy, "M 64"},
    {2, kTypeSpiralGalaxy, "C 38"},
    {1, kTypeOpenCluster, "Mel 111"},
    {2, kTypeGlobularCluster, "NGC 6541"},
    {2, kTypeStar, "Zeta1 CrB"},
    {1, kTypeDarkNebula, "C 99"},
    {1, kTypeStar, "Alpha1 Cru"},
    {1, kTypeStar, "Beta Cru"},
    {1, kTypeOpenCluster, "NGC 4755"},
    {2, kTypeStar, "Alpha2 CVn"},
    {1, kTypeSpiralGalaxy, "M 51"},
    {2, kTypeSpiralGalaxy, "M 63"},
    {2, kTypeSpiralGalaxy, "M 94"},
    {1, kTypeGlobularCluster, "M 3"},
    {2, kTypeBrightNebula, "NGC 7000"},
    {2, kTypeBrightNebula, "NGC 6960"},
    {2, kTypeBrightNebula, "NGC 6992"},
    {1, kTypeStar, "Alpha Cyg"},
    {1, kTypeStar, "Beta2 Cyg"},
    {2, kTypeStar, "61 Cyg"},
    {2, kTypeStar, "Chi Cyg"},
    {2, kTypeOpenCluster, "M 29"},
    {2, kTypeOpenCluster, "M 39"},
    {2, kTypeStar, "Gamma1 Del"},
    {2, kTypeBrightNebula, "NGC 2070"},
    {1, kTypeIrregularGalaxy, "PGC 17223"},
    {2, kTypePlanetaryNebula, "NGC 6543"},
    {1, kTypeStar, "Alpha Eri"},
    {2, kTypeStar, "Epsilon Eri"},
    {2, kTypeStar, "40 Eri"},
    {2, kTypeStar, "Theta1 Eri"},
    {2, kTypePlanetaryNebula, "NGC 1535"},
    {2, kTypeSpiralGalaxy, "NGC 1365"},
    {1, kTypeStar, "Alpha Gem"},
    {1, kTypeStar, "Beta Gem"},
    {2, kTypeOpenCluster, "M 35"},
    {2, kTypePlanetaryNebula, "NGC 2392"},
    {2, kTypeStar, "Zeta Gem"},
    {2, kTypeStar, "Alpha Her"},
    {2, kTypeStar, "Zeta Her"},
    {1, kTypeGlobularCluster, "M 13"},
    {2, kTypeGlobularCluster, "M 92"},
    {2, kTypeGlobularCluster, "M 68"},
    {2, kTypeOpenCluster, "M 48"},
    {1, kTypeSpiralGalaxy, "M 83"},
    {2, kTypeStar, "Epsilon Ind"},
    {1, kTypeStar, "Alpha Leo"},
    {2, kTypeStar, "Gamma1 Leo"},
    {2, kTypeSpiralGalaxy, "M 65"},
    {2, kTypeSpiralGalaxy, "M 66"},
    {2, kTypeSpiralGalaxy, "M 95"},
    {2, kTypeSpiralGalaxy, "M 96"},
    {2, kTypeGlobularCluster, "M 79"},
    {2, kTypeStar, "Delta Lib"},
    {2, kTypeStar, "Kappa Lup"},
    {2, kTypeGlobularCluster, "NGC 5986"},
    {1, kTypeStar, "Alpha Lyr"},
    {1, kTypeStar, "Epsilon1 Lyr"},
    {1, kTypePlanetaryNebula, "M 57"},
    {2, kTypeStar, "Beta Lyr"},
    {2, kTypeBrightNebula, "NGC 2237"},
    {2, kTypeOpenCluster, "NGC 2244"},
    {2, kTypeOpenCluster, "NGC 2264"},
    {2, kTypeBrightNebula, "NGC 2261"},
    {2, kTypeStar, "Beta Mon"},
    {2, kTypeStar, "Beta Mus"},
    {2, kTypeGlobularCluster, "NGC 4372"},
    {2, kTypeOpenCluster, "NGC 6067"},
    {2, kTypeOpenCluster, "NGC 6087"},
    {2, kTypeStar, "HIP 87937"},
    {2, kTypeStar, "70 Oph"},
    {1, kTypeGlobularCluster, "M 10"},
    {1, kTypeGlobularCluster, "M 12"},
    {2, kTypeOpenCluster, "IC 4665"},
    {1, kTypeBrightNebula, "M 42"},
    {2, kTypeBrightNebula, "M 78"},
    {3, kTypeDarkNebula, "B 33"},
    {1, kTypeStar, "Beta Ori"},
    {1, kTypeStar, "Alpha Ori"},
    {2, kTypeStar, "Sigma Ori"},
    {2, kTypeSpiralGalaxy, "NGC 6744"},
    {2, kTypeGlobularCluster, "NGC 6752"},
    {2, kTypeGlobularCluster, "M 15"},
    {1, kTypeOpenCluster, "NGC 869"},
    {1, kTypeOpenCluster, "NGC 884"},
    {2, kTypeOpenCluster, "M 34"},
    {1, kTypeStar, "Beta Per"},
    {1, kTypeStar, "Beta Phe"},
    {2, kTypeStar, "l2 Pup"},
    {2, kTypeOpenCluster, "M 46"},
    {2, kTypeOpenCluster, "M 47"},
    {2, kTypeOpenCluster, "M 93"},
    {2, kTypeStar, "Alpha Psc"},
    {1, kTypeStar, "Alpha PsA"},
    {2, kTypeSpiralGalaxy, "M 74"},
    {1, kTypeStar, "Zeta1 Ret"},
    {2, kTypeSpiralGalaxy, "NGC 253"},
    {1, kTypeStar, "Alpha Sco"},
    {2, kTypeStar, "Beta1 Sco"},
    {1, kTypeGlobularCluster, "M 4"},
    {1, kTypeOpenCluster, "M 6"},
    {1, kTypeOpenCluster, "M 7"},
    {1, kTypeOpenCluster, "M 11"},
    {2, kTypeStar, "Theta1 Ser"},
    {1, kTypeBrightNebula, "M 16"},
    {1, kTypeGlobularCluster, "M 5"},
    {2, kTypeOpenCluster, "IC 4756"},
    {2, kTypeGlobularCluster, "M 71"},
    {1, kTypeBrightNebula, "M 8"},
    {1, kTypeBrightNebula, "M 20"},
    {1, kTypeBrightNebula, "M 17"},
    {1, kTypeGlobularCluster, "M 22"},
    {2, kTypeOpenCluster, "M 21"},
    {1, kTypeOpenCluster, "M 24"},
    {2, kTypePlanetaryNebula, "NGC 6818"},
    {1, kTypeStar, "Alpha Tau"},
    {1, kTypeBrightNebula, "M 1"},
    {1, kTypeOpenCluster, "M 45"},
    {1, kTypeOpenCluster, "Mel 25"},
    {1, kTypeSpiralGalaxy, "M 33"},
    {2, kTypeStar, "Beta1 Tuc"},
    {1, kTypeIrregularGalaxy, "NGC 292"},
    {1, kTypeGlobularCluster, "NGC 104"},
    {2, kTypeGlobularCluster, "NGC 362"},
    {1, kTypeStar, "Zeta UMa"},
    {2, kTypeStar, "Xi UMa"},
    {1, kTypeSpiralGalaxy, "M 81"},
    {2, kTypeIrregularGalaxy, "M 82"},
    {1, kTypeSpiralGalaxy, "M 101"},
    {1, kTypeStar, "Alpha UMi"},
    {2, kTypeStar, "Gamma1 Vel"},
    {2, kTypeOpenCluster, "NGC 2547"},
    {2, kTypePlanetaryNebula, "NGC 3132"},
    {1, kTypeStar, "Alpha Vir"},
    {2, kTypeStar, "Gamma Vir"},
    {1, kTypeEllipticalGalaxy, "M 87"},
    {2, kTypeEllipticalGalaxy, "M 84"},
    {2, kTypeEllipticalGalaxy, "M 86"},
    {2, kTypeEllipticalGalaxy, "M 49"},
    {1, kTypeSpiralGalaxy, "M 104"},
    {1, kTypeOpenCluster, "Cr 399"},
    {1, kTypePlanetaryNebula, "M 27"},
    {2, kTypePlanetaryNebula, "NGC 6781"},
};
const HighlightText kHighlights[] = {
    {1, 1, kTypeMoon, nullptr, 301, "Moon"},
    {1, 1, kTypePlanet, nullptr, 1, "Mercury"},
    {1, 1, kTypePlanet, nullptr, 2, "Venus"},
    {1, 1, kTypePlanet, nullptr, 4, "Mars"},
    {1, 1, kTypePlanet, nullptr, 5, "Jupiter"},
    {1, 1, kTypePlanet, nullptr, 6, "Saturn"},
    {1, 2, kTypePlanet, nullptr, 7, "Uranus"},
    {1, 2, kTypePlanet, nullptr, 8, "Neptune"},
    {2, 2, kTypeComet, nullptr, 1, "comet"},
    {1, 1, kTypeOpenCluster, "M 44", 0, "M 44"},
    {2, 1, kTypeOpenCluster, "M 47", 0, "M 47"},
    {2, 1, kTypeBrightNebula, "M 8", 0, "M 8"},
    {2, 1, kTypeGlobularCluster, "M 22", 0, "M 22"},
    {2, 1, kTypeOpenCluster, "M 25", 0, "M 25"},
    {1, 1, kTypeOpenCluster, "M 6", 0, "M 6"},
    {1, 1, kTypeOpenCluster, "M 7", 0, "M 7"},
    {1, 1, kTypeSpiralGalaxy, "M 31", 0, "M 31"},
    {1, 1, kTypeOpenCluster, "M 39", 0, "M 39"},
    {1, 1, kTypeOpenCluster, "NGC 869", 0, "NGC 869"},
    {1, 1, kTypeOpenCluster, "NGC 884", 0, "NGC 884"},
    {2, 1, kTypeOpenCluster, "M 35", 0, "M 35"},
    {1, 1, kTypeOpenCluster, "M 45", 0, "M 45"},
    {1, 1, kTypeOpenCluster, "Mel 25", 0, "Mel 25"},
    {1, 1, kTypeOpenCluster, "M 41", 0, "M 41"},
    {1, 1, kTypeBrightNebula, "M 42", 0, "M 42"},
    {1, 2, kTypeOpenCluster, "NGC 1981", 0, "NGC 1981"},
    {2, 1, kTypeOpenCluster, "Cr 399", 0, "Cr 399"},
    {2, 2, kTypeGlobularCluster, "M 3", 0, "M 3"},
    {2, 2, kTypeGlobularCluster, "M 5", 0, "M 5"},
    {2, 2, kTypeOpenCluster, "M 67", 0, "M 67"},
    {1, 1, kTypeGlobularCluster, "M 13", 0, "M 13"},
    {2, 2, kTypeGlobularCluster, "M 4", 0, "M 4"},
    {2, 2, kTypeBrightNebula, "M 16", 0, "M 16"},
    {2, 2, kTypeOpenCluster, "M 23", 0, "M 23"},
    {1, 2, kTypeOpenCluster, "M 24", 0, "M 24"},
    {2, 2, kTypeGlobularCluster, "M 10", 0, "M 10"},
    {2, 2, kTypeGlobularCluster, "M 2", 0, "M 2"},
    {2, 2, kTypeGlobularCluster, "M 12", 0, "M 12"},
    {2, 2, kTypeOpenCluster, "M 11", 0, "M 11"},
    {1, 2, kTypeOpenCluster, "M 39", 0, "M 39"},
    {2, 2, kTypeOpenCluster, "M 29", 0, "M 29"},
    {2, 2, kTypePlanetaryNebula, "M 27", 0, "M 27"},
    {2, 2, kTypeBrightNebula, "M 17", 0, "M 17"},
    {2, 2, kTypeGlobularCluster, "M 92", 0, "M 92"},
    {2, 2, kTypeGlobularCluster, "M 15", 0, "M 15"},
    {2, 2, kTypeOpenCluster, "M 34", 0, "M 34"},
    {2, 2, kTypeOpenCluster, "M 52", 0, "M 52"},
    {2, 2, kTypeOpenCluster, "M 103", 0, "M 103"},
    {2, 2, kTypeOpenCluster, "M 36", 0, "M 36"},
    {2, 2, kTypeOpenCluster, "M 37", 0, "M 37"},
    {2, 2, kTypeOpenCluster, "M 38", 0, "M 38"},
    {1, 2, kTypeOpenCluster, "M 41", 0, "M 41"},
    {2, 2, kTypeOpenCluster, "M 46", 0, "M 46"},
    {2, 2, kTypeOpenCluster, "M 47", 0, "M 47"},
    {2, 2, kTypeOpenCluster, "M 48", 0, "M 48"},
    {2, 2, kTypeOpenCluster, "M 50", 0, "M 50"},
    {2, 2, kTypeOpenCluster, "M 93", 0, "M 93"},
    {2, 1, kTypeSpiralGalaxy, "M 81", 0, "M 81"},
    {2, 2, kTypeIrregularGalaxy, "M 82", 0, "M 82"},
    {1, 2, kTypeOpenCluster, "NGC 4755", 0, "NGC 4755"},
    {2, 2, kTypeBrightNebula, "NGC 7000", 0, "NGC 7000"},
    {1, 2, kTypeOpenCluster, "Mel 111", 0, "Mel 111"},
    {1, 1, kTypeGlobularCluster, "NGC 5139", 0, "NGC 5139"},
    {1, 1, kTypeBrightNebula, "NGC 3372", 0, "NGC 3372"},
    {2, 1, kTypeBrightNebula, "NGC 2070", 0, "NGC 2070"},
    {2, 1, kTypeIrregularGalaxy, "PGC 17223", 0, "PGC 17223"},
    {2, 1, kTypeIrregularGalaxy, "NGC 292", 0, "NGC 292"},
    {1, 1, kTypeOpenCluster, "NGC 3532", 0, "NGC 3532"},
    {1, 1, kTypeOpenCluster, "NGC 2362", 0, "NGC 2362"},
    {1, 1, kTypeGlobularCluster, "NGC 104", 0, "NGC 104"},
    {1, 2, kTypeStar, "Eta Cas", 0, "Eta Cas"},
    {1, 2, kTypeStar, "Gamma Ari", 0, "Gamma Ari"},
    {1, 1, kTypeStar, "Gamma1 And", 0, "Gamma1 And"},
    {1, 2, kTypeStar, "Beta Mon", 0, "Beta Mon"},
    {1, 2, kTypeStar, "Gamma1 Leo", 0, "Gamma1 Leo"},
    {1, 1, kTypeStar, "Zeta UMa", 0, "Zeta UMa"},
    {1, 2, kTypeStar, "Beta1 Sco", 0, "Beta1 Sco"},
    {1, 2, kTypeStar, "Epsilon1 Lyr", 0, "Epsilon1 Lyr"},
    {1, 1, kTypeStar, "Beta2 Cyg", 0, "Beta2 Cyg"},
    {1, 2, kTypeStar, "Gamma1 Del", 0, "Gamma1 Del"},
    {1, 2, kTypeStar, "Delta Cep", 0, "Delta Cep"},
    {1, 1, kTypeStar, "Alpha Gem", 0, "Alpha Gem"},
    {1, 1, kTypeStar, "24 Com", 0, "24 Com"},
    {1, 1, kTypeStar, "Theta Ind", 0, "Theta Ind"},
    {1, 1, kTypeStar, "Delta Tuc", 0, "Delta Tuc"},
    {1, 2, kTypeStar, "Gamma1 Vol", 0, "Gamma1 Vol"},
    {1, 2, kTypeStar, "Gamma1 Vel", 0, "Gamma1 Vel"},
    {1, 2, kTypeStar, "Upsilon Car", 0, "Upsilon Car"},
    {1, 2, kTypeStar, "Alpha1 Cru", 0, "Alpha1 Cru"},
    {1, 2, kTypeStar, "Gamma Cru", 0, "Gamma Cru"},
    {1, 2, kTypeStar, "Mu1 Cru", 0, "Mu1 Cru"},
    {1, 1, kTypeStar, "Alpha CMa", 0, "Alpha CMa"},
    {1, 1, kTypeStar, "Alpha Car", 0, "Alpha Car"},
    {1, 1, kTypeStar, "Alpha1 Cen", 0, "Alpha1 Cen"},
    {1, 1, kTypeStar, "Alpha Boo", 0, "Alpha Boo"},
    {1, 1, kTypeStar, "Alpha Lyr", 0, "Alpha Lyr"},
    {1, 1, kTypeStar, "Alpha Aur", 0, "Alpha Aur"},
    {1, 1, kTypeStar, "Beta Ori", 0, "Beta Ori"},
    {1, 1, kTypeStar, "Alpha CMi", 0, "Alpha CMi"},
    {1, 1, kTypeStar, "Alpha Eri", 0, "Alpha Eri"},
    {1, 1, kTypeStar, "Alpha Ori", 0, "Alpha Ori"},
    {1, 1, kTypeStar, "Alpha UMi", 0, "Alpha UMi"},
};
const char* const kBestVariableStars[] = {
    "HD 1967", "HD 221650", "HD 82610", "TYC 2807-1623-1", "HD 122250", "HD 187929", "HD 177940", "HD 222800",
    "HD 149730", "HD 31964", "HD 44537", "HD 34019", "HD 45412", "HD 133640", "HD 128609", "HD 29844",
    "HD 69243", "HD 88366", "HD 95109", "HD 5394", "HD 1845", "HD 218997", "HD 17138", "HD 124601",
    "HD 119090", "HD 127297", "HD 205021", "HD 213306", "HD 206936", "HD 5679", "HD 14386", "HD 57167",
    "HD 59950", "HD 112413", "HD 141527", "HD 143454", "HD 107199", "HD 111123", "HD 187796", "HD 193237",
    "HD 185456", "HD 197572", "HD 206697", "HD 37350", "HD 35343", "GSC 4588-1570", "HD 149880", "HD 42995",
    "HD 52973", "HD 53791", "HD 64511", "HD 212087", "HD 148783", "HD 148206", "HD 166382", "HD 149749",
    "HD 18242", "HD 18949", "HD 117287", "HD 84748", "HD 84346", "HD 31996", "HD 132742", "HD 174638",
    "HD 175865", "HD 182989", "BD +08 1427", "HD 47839", "HD 44639", "HD 110311", "HD 210967", "HD 40857",
    "HD 154721", "HD 162714", "HD 162214", "HD 39801", "HD 39816", "HD 19356", "HD 19058", "HD 6882",
    "HD 11695", "HD 223065", "HD 30551", "HD 56096", "HD 65818", "HD 9203", "HD 1115", "HD 172748",
    "HD 173819", "HD 148478", "BD -17 4554", "HD 153004", "HD 139216", "HD 141850", "HD 181182", "HD 180275",
    "HD 164975", "HD 180093", "HD 25204", "HD 284419", "HD 283868", "HD 16210", "HD 214575", "HD 112185",
    "HD 110813", "HD 109729", "HD 83950", "HD 103681", "HD 8890", "HD 69213", "HD 109914", "HD 108105",
    "HD 200687", "HD 198726",
};
const DoubleText kBestDoubleStars[] = {
    {"HD 12533", "HD 12534"}, {"HD 5286", "HD 5286"}, {"HD 11749", "HD 11749"}, {"HD 213051", "HD 213052"},
    {"HD 219834", "HD 219834"}, {"HD 177463", "HD 177463"}, {"HD 188293", "HD 188294"},
    {"HD 11503", "HD 11502"}, {"HD 18519", "HD 18520"}, {"HD 11973", "HD 11972"}, {"HD 11154", "HD 11155"},
    {"HD 40312", "HD 40312"}, {"HD 135722", "HD 135722"}, {"HD 129989", "HD 129988"},
    {"HD 129246", "HD 129247"}, {"HD 125161", "HD 125161"}, {"HD 124674", "HD 124675"},
    {"HD 137391", "HD 137392"}, {"HD 129174", "HD 129175"}, {"HD 131156", "HD 131156"},
    {"HD 28446", "HD 28446"}, {"HD 32343", "HD 32357"}, {"HD 112028", "HD 112014"}, {"HD 68257", "HD 68256"},
    {"HD 80416", "HD 80415"}, {"HD 71151", "HD 71150"}, {"HD 112413", "HD 112412"}, {"HR 2491", "HD 48915"},
    {"HD 52089", "HD 52089"}, {"HD 56577", "HD 56578"}, {"HD 61421", "HD 61421"}, {"HD 192876", "HD 192947"},
    {"HD 193495", "HD 193452"}, {"HD 85123", "HD 85124"}, {"HD 4614", "HD 4614"}, {"HD 15089", "HD 15089"},
    {"HD 224572", "HD 224572"}, {"HD 128620", "HD 128621"}, {"HD 122451", "HD 122451"},
    {"HD 105435", "HD 105435"}, {"HD 205021", "HD 205021"}, {"HD 213306", "HD 213306"},
    {"HD 209790", "HD 209790"}, {"HD 16970", "HD 16970"}, {"HD 11171", "HD 11171"},
    {"HD 128898", "HD 128898"}, {"HD 109511", "HD 109510"}, {"HD 177474", "HD 177475"},
    {"HD 139892", "HD 139891"}, {"HD 146361", "HD 146362"}, {"HD 108767", "HD 108767"},
    {"HD 108248", "HD 108249"}, {"HD 108903", "HD 108925"}, {"HD 112092", "HD 112091"},
    {"HD 183912", "HD 183914"}, {"HD 186882", "HD 186882"}, {"HD 206826", "HD 206827"},
    {"HD 186408", "HD 186408"}, {"HD 192577", "HD 192577"}, {"HD 201092", "HD 201092"},
    {"HD 197964", "HD 197963"}, {"HD 154906", "HD 154905"}, {"HD 159541", "HD 159560"},
    {"HD 162003", "HD 162004"}, {"HD 150117", "HD 150118"}, {"HD 166866", "HD 166865"},
    {"HD 18622", "HD 18623"}, {"HD 10360", "HD 10361"}, {"HD 24555", "HD 24554"}, {"HD 26965", "HD 26965"},
    {"HD 30021", "HD 30020"}, {"HD 20010", "HD 20010"}, {"HD 60179", "HD 60178"}, {"HD 56986", "HD 56986"},
    {"HD 156014", "HD 156015"}, {"HD 145001", "HD 145000"}, {"HD 156164", "HD 156164"},
    {"HD 157779", "HD 157778"}, {"HD 164669", "HD 164668"}, {"HD 166046", "HD 166045"},
    {"HD 74874", "HD 74874"}, {"HD 100287", "HD 100286"}, {"SAO 246965", "SAO 202730"},
    {"HD 214168", "HD 214167"}, {"HD 87901", "HD 87901"}, {"HD 89484", "HD 89485"}, {"HD 94601", "HD 94602"},
    {"HD 38393", "HD 38393"}, {"HD 130841", "HD 130819"}, {"HD 143118", "HD 143118"},
    {"HD 134481", "HD 134482"}, {"HD 135734", "HD 135734"}, {"HD 142629", "HD 142630"},
    {"HD 133242", "HD 133243"}, {"HD 48250", "HD 48250"}, {"HD 57103", "HD 57102"}, {"HD 80081", "HD 80081"},
    {"HD 174638", "HD 174638"}, {"HD 175588", "HD 175426"}, {"HD 173582", "HD 173583"},
    {"HD 173607", "HD 173608"}, {"HD 173648", "HD 173649"}, {"HD 44769", "HD 44770"},
    {"HD 45725", "HD 45726"}, {"HD 110879", "HD 110879"}, {"HD 147971", "HD 147971"},
    {"HD 156349", "HD 156350"}, {"HD 147933", "HD 147934"}, {"HD 155885", "HD 155886"},
    {"HD 165341", "HD 165341"}, {"HD 34085", "HD 34085"}, {"HD 36486", "HD 36485"}, {"HD 35411", "HD 35411"},
    {"HD 37742", "HD 37743"}, {"HD 37043", "HD 37043"}, {"HD 36861", "HD 36862"}, {"HD 37468", "HD 37468"},
    {"HD 37022", "HD 37020"}, {"HD 206778", "HD 206778"}, {"HD 17506", "HD 17506"}, {"HD 6882", "HD 6882"},
    {"HD 31203", "HD 31204"}, {"HD 12447", "HD 12446"}, {"HD 7344", "HD 7345"}, {"HD 6456", "HD 6457"},
    {"HD 4757", "HD 4758"}, {"HD 61555", "HD 61556"}, {"HD 20807", "HD 20766"}, {"HD 148478", "HD 148478"},
    {"HD 144217", "HD 144218"}, {"HD 145502", "HD 145501"}, {"HD 144069", "HD 144069"},
    {"HD 138918", "HD 138917"}, {"HD 175638", "HD 175639"}, {"HD 28319", "HD 28307"},
    {"HD 27638", "HD 27638"}, {"SAO 77201", "SAO 35943"}, {"HD 13480", "HD 13480"}, {"HD 2884", "HD 2885"},
    {"HD 212581", "HD 212581"}, {"HD 116656", "HD 116842"}, {"HD 98230", "HD 98230"}, {"HD 8890", "HD 8890"},
    {"HD 68273", "HD 68243"}, {"HD 89890", "HD 89890"}, {"HD 110379", "HD 110380"}, {"HD 55865", "HD 55864"},
};

const NamedNebulaRow kNamedNebulae[kNamedNebulaCount] = {
    {1.3804613048, 0.5996194881, kTypeBrightNebula, 0, "Flaming Star Nebula"},
    {5.7310600364, 0.8249867713, kTypeBrightNebula, 0, "Cocoon Nebula"},
    {5.5048523023, 1.1898104018, kTypeBrightNebula, 0, "Iris Nebula"},
    {1.7099745857, 0.0861081327, kTypeBrightNebula, 0, "Rosette Nebula"},
    {5.6550660596, 1.0030503199, kTypeBrightNebula, 0, "Elephant Trunk"},
    {5.4578134232, 0.7695564915, kTypeBrightNebula, 0, "Pelican Nebula"},
    {1.7503670371, 0.1647433566, kTypeBrightNebula, 0, "Cone Nebula"},
    {5.4375288770, 0.5351363236, kTypeBrightNebula, 0, "Western Veil Nebula"},
};
const char* const kNamedNebulaDesignations[kNamedNebulaCount] = {"IC 405",   "IC 5146",  "NGC 7023", "NGC 2237",
                                                                 "IC 1396",  "IC 5067",  "NGC 2264", "NGC 6960"};

static_assert(std::size(kBestObjects) == kBestObjectCount);
static_assert(std::size(kHighlights) == kLumisightHighlightCount);
static_assert(std::size(kBestVariableStars) == kBestVariableStarCount);
static_assert(std::size(kBestDoubleStars) == kBestDoubleStarCount);

bool IsStarType(int type) { return type >= kTypeStar && type <= kTypeNonexistentStar; }

int64_t ParseRowNumber(const char* text, int type)
{
    return IsStarType(type) ? ParseStarDesignationValue(text, type) : ParseDeepSkyDesignationValue(text, type);
}

struct Tables {
    BestObjectRow best[kBestObjectCount];
    HighlightRow highlights[kLumisightHighlightCount];
    NamedNebulaRow nebulae[kNamedNebulaCount];
    VariableStarRow variables[kBestVariableStarCount];
    DoubleStarRow doubles[kBestDoubleStarCount];

    Tables()
    {
        for (int i = 0; i < kBestObjectCount; i++) {
            const BestObjectText& t = kBestObjects[i];
            best[i] = {0, t.level, t.type, ParseRowNumber(t.designation, t.type), t.designation};
        }
        for (int i = 0; i < kLumisightHighlightCount; i++) {
            const HighlightText& t = kHighlights[i];
            const int64_t number = t.designation ? ParseRowNumber(t.designation, t.type) : t.body;
            highlights[i] = {t.group, t.mask, t.type, number, t.name};
        }
        for (int i = 0; i < kNamedNebulaCount; i++) {
            nebulae[i] = kNamedNebulae[i];
            nebulae[i].number = ParseDeepSkyDesignationValue(kNamedNebulaDesignations[i], kTypeBrightNebula);
        }
        for (int i = 0; i < kBestVariableStarCount; i++)
            variables[i] = {ParseStarDesignationValue(kBestVariableStars[i], kTypeVariableStar), kBestVariableStars[i]};
        for (int i = 0; i < kBestDoubleStarCount; i++)
            doubles[i] = {ParseStarDesignationValue(kBestDoubleStars[i].primary, kTypeDoubleStar),
                          ParseStarDesignationValue(kBestDoubleStars[i].secondary, kTypeDoubleStar),
                          kBestDoubleStars[i].primary};
    }
};

const Tables& GetTables()
{
    static const Tables tables;
    return tables;
}

template <typename Row>
bool CopyRow(const Row* rows, int count, int index, Row* out)
{
    if (index < 0 || index >= count || !out) return false;
    *out = rows[index];
    return true;
}

const SatelliteRadioRecord* gRadioRecords = nullptr;
int gRadioRecordCount = 0;

}  // namespace

bool BestObjectEntry(int index, BestObjectRow* row) { return CopyRow(GetTables().best, kBestObjectCount, index, row); }

bool LumisightHighlightEntry(int index, HighlightRow* row)
{
    return CopyRow(GetTables().highlights, kLumisightHighlightCount, index, row);
}

int LumisightHighlightCount() { return kLumisightHighlightCount; }

int LumisightHighlightGroupOf(const int64_t* numbers, int n)
{
    if (!numbers) return 0;
    for (const HighlightRow& row : GetTables().highlights)
        for (int i = 0; i < n; i++)
            if (row.number == numbers[i]) return row.group;
    return 0;
}

int GetNamedNebulaCount() { return kNamedNebulaCount; }

bool GetNamedNebulaPosition(int index, NamedNebulaRow* row)
{
    return CopyRow(GetTables().nebulae, kNamedNebulaCount, index, row);
}

bool BestVariableStarEntry(int index, VariableStarRow* row)
{
    return CopyRow(GetTables().variables, kBestVariableStarCount, index, row);
}

bool BestDoubleStarEntry(int index, DoubleStarRow* row)
{
    return CopyRow(GetTables().doubles, kBestDoubleStarCount, index, row);
}

void SetSatelliteRadioRecords(const SatelliteRadioRecord* records, int count)
{
    gRadioRecords = count > 0 ? records : nullptr;
    gRadioRecordCount = records && count > 0 ? count : 0;
}

int FindSatelliteRadioRecords(int32_t satellite, SatelliteRadioRecord* out, int maximum)
{
    if (!gRadioRecords || !out || maximum <= 0) return 0;
    const SatelliteRadioRecord* end = gRadioRecords + gRadioRecordCount;
    const SatelliteRadioRecord* first = std::lower_bound(
        gRadioRecords, end, satellite, [](const SatelliteRadioRecord& r, int32_t key) { return r.satellite < key; });
    int count = 0;
    for (const SatelliteRadioRecord* r = first; r < end && r->satellite == satellite && count < maximum; r++)
        out[count++] = *r;
    return count;
}
