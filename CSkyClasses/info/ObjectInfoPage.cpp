// The object information page: a small HTML document of sentences built from the object's
// catalogue data, for objects without a written description. Every text that comes from an
// object, a catalogue or an imported document is escaped before it reaches the markup, and the
// style-sheet switch of the page's address accepts only the bundle's own sheets.
#include "CBinaryStar.h"
#include "CDeepSkyObject.h"
#include "CDoubleStar.h"
#include "CObjectInfo.h"
#include "Constellations.h"
#include "CPlanet.h"
#include "CPlanetFeature.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "CStar.h"
#include "CVariableStar.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "MKClassification.h"
#include "ObjectInfoRows.h"
#include "Photometry.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Turns the parsecs of getStarDistance into the light years of the distance and size sentences:
// 100 parsecs give about 326 light years.
constexpr double kLightYearsPerParsecObjectInfoPage = 3.261563761906712;

// Appends whole pieces to the caller's buffer while they fit, keeping room for the closing
// markup, so that a page cut at the buffer's end still closes its paragraph, body and document
// and never ends inside a tag or an entity.
class Page {
public:
    // Closes what every page has open at its end. The sentence functions may end one paragraph and
    // begin another, but they always leave exactly one open for this text to close.
    static constexpr const char* kClosing = "</p></body></html>";
    Page(char* buffer, size_t size) : buffer_(buffer), size_(size)
    {
        // Writes to the first byte at once, so the buffer must hold at least one.
        // buildObjectInfoHTML turns away a size of zero before it makes a Page.
        buffer_[0] = 0;
        const size_t closing = strlen(kClosing);
        // The closing text has 18 characters. With a buffer of 1000 the limit is 982, so at most
        // 981 characters of content go in, and content, closing text and terminating null fill
        // exactly 1000 bytes.
        limit_ = size > closing ? size - closing : size;
    }
    void raw(const char* text)
    {
        const size_t n = strlen(text);
        // A piece goes in whole or not at all. The first one refused sets full_, and from then on
        // shorter pieces that would still fit are refused too, since otherwise the text would go
        // on after a gap.
        if (full_ || used_ + n >= limit_) {
            full_ = true;
            return;
        }
        // The extra byte is the terminating null, so the buffer is a valid string after each piece
        // and close() can append to it.
        memcpy(buffer_ + used_, text, n + 1);
        used_ += n;
    }
    // A translated sentence format; text arguments must already be escaped.
    void say(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[1024];
        va_list args;
        va_start(args, format);
        // The English format is the key of the translation, so a translation must keep the same
        // conversions in the same order. The compiler's format check sees only the English text. A
        // literal percent sign has to be written twice.
        vsnprintf(text, sizeof text, LocalizeEngineString(format), args);
        va_end(args);
        raw(text);
    }
    // Measures against the full size and not against limit_, because this text is what the
    // held-back room is for. It has to be the last call on the page.
    void close() { SafeStrCat(buffer_, kClosing, size_); }

private:
    char* buffer_;
    size_t size_, limit_, used_ = 0;
    bool full_ = false;
};

// Keeps the escaped text in its own array, so the pointer is good for as long as the object lives.
// A temporary lasts until the end of the full expression, which is long enough for one say() or
// raw() call.
struct Escaped {
    explicit Escaped(const char* text) { EscapeHTML(value, sizeof value, text); }
    char value[512];
    // Works where a parameter is declared as const char*, as in raw(). Arguments after the format
    // of say() get no such conversion, so those calls must name .value.
    operator const char*() const { return value; }
};

const char* ColorWordObjectInfoPage(double bv)
{
    // StarSentences uses the word only when the color index is finite, so this merely keeps the
    // result from being null.
    if (!std::isfinite(bv)) return "white";
    // The limits rise and each one is exclusive, so the first match decides: 0.0 is "white" and
    // 0.65 is "yellow". The words are English keys that the caller translates.
    if (bv < -0.2) return "blue";
    if (bv < 0.0) return "blue-white";
    if (bv < 0.2) return "white";
    if (bv < 0.5) return "yellow-white";
    if (bv < 0.8) return "yellow";
    if (bv < 1.0) return "yellow-orange";
    if (bv < 1.2) return "orange";
    if (bv < 1.5) return "orange-red";
    return "red";
}

const char* ClassWord(const char* spectrum, double bv)
{
    char head[64];
    SafeStrCopy(head, spectrum, sizeof head);
    // In a composite spectrum only the part before the plus sign counts: "K0III+A5V" is cut to
    // "K0III" and gives "giant", whatever the class of the second star.
    head[strcspn(head, "+")] = 0;
    // These are substring searches, so the longer numerals must come first. "III" also contains
    // "II" and "I", and "IV" contains both "I" and "V"; testing "I" earlier would turn giants and
    // subgiants into supergiants.
    if (strstr(head, "III")) return "giant";
    if (strstr(head, "II")) return "bright giant";
    if (strstr(head, "IV")) return "subgiant";
    if (strstr(head, "I")) return "supergiant";
    // The color index splits this class: "G2V" at 0.65 is a main-sequence star, while a red star
    // at 1.5 is called a dwarf.
    if (strstr(head, "V")) return bv < 1 ? "main-sequence star" : "dwarf";
    return "star";
}

const char* VariableNoun(int type, int k)
{
    // The object type outranks the variability code. A code without a class of its own falls back
    // to the general noun, so the caller always has a phrase to translate.
    if (type == kTypeSupernova) return "a supernova";
    const VariabilityClass* c = FindVariabilityClass(k);
    return c ? c->noun : "a variable star";
}

void StarSentences(Page& page, CStar* star, double distance)
{
    const double bv = star->getColorIndex();
    const char* color = LocalizeEngineString(ColorWordObjectInfoPage(bv));
    const char* spectrum = star->getSpectralType();
    // A spectral type may be null or empty. The color then stands alone, and if the color index is
    // unknown too, the page says nothing of either.
    if (spectrum && *spectrum) {
        if (!std::isfinite(bv))
            page.say(" It is of spectral type %s.", Escaped(spectrum).value);
        else
            page.say(" It is a %s %s of spectral type %s.", color, LocalizeEngineString(ClassWord(spectrum, bv)),
                     Escaped(spectrum).value);
    } else if (std::isfinite(bv)) {
        page.say(" It appears %s in color.", color);
    }
    // The distance is in parsecs. When it is unknown the result may not be finite, which both
    // branches below test for.
    double M = AbsoluteMagnitude(star->getMagnitude(), distance);
    int spectral = 0, luminosity = 0;
    // Infinity marks a value as unknown until GetStellarParameters fills it in.
    float T = INFINITY, bc = INFINITY, mass = INFINITY, Ms = INFINITY;
    if (spectrum && ParseSpectralType(spectrum, &spectral, &luminosity) &&
        GetStellarParameters(spectral, luminosity, &Ms, nullptr, &T, &bc, &mass) && std::isfinite(T)) {
        // Without a usable distance, the magnitude that GetStellarParameters gave for the spectral
        // and luminosity class stands in for the star's own.
        if (!std::isfinite(M)) M = Ms;
        // M + bc is the bolometric magnitude, and 4.75 is that of the Sun. Five magnitudes are a
        // factor of 100, so a star at -0.25 comes out at 100 times the Sun's output.
        const double L = std::pow(10.0, (4.75 - (M + bc)) / 2.5);
        // Luminosity grows with the square of the radius and the fourth power of the temperature,
        // all in solar units with 5770 K for the Sun. For L = 100 and T = 11540 the radius is the
        // root of 100 / 16, or 2.5.
        const double R = std::sqrt(L / std::pow(T / 5770.0, 4));
        page.say(" Its surface temperature is %.0f Kelvins", T);
        // Hotter stars get a ratio and the others a percentage: 11540 K reads "2.0 times hotter",
        // 2885 K reads "50% cooler".
        if (T > 5770)
            page.say(" - %.1f times hotter than the Sun's - ", T / 5770.0);
        else
            page.say(" - %.0f%% cooler than the Sun's - ", (1 - T / 5770.0) * 100);
        page.say("and it is %.1f times the Sun's diameter in size.", R);
        // The wording follows the size of the number, to keep it readable: 0.5 is printed as 50%
        // and 0.05 as 1/20. The sentence stays open after its comma until the mass is added.
        if (L > 10)
            page.say(" This star's total energy output, or luminosity, is %.0f times the Sun's, ", L);
        else if (L > 1)
            page.say(" This star's total energy output, or luminosity, is %.1f times the Sun's, ", L);
        else if (L > 0.1)
            page.say(" This star's total energy output, or luminosity, is %.0f%% of the Sun's, ", L * 100);
        else
            page.say(" This star's total energy output, or luminosity, is 1/%.0f of the Sun's, ", 1 / L);
        page.say("and it has a mass of %.1f Solar masses.", mass);
    } else if (std::isfinite(M)) {
        // Without stellar parameters there is no bolometric correction, so this compares visual
        // light only, with 4.82 as the Sun's absolute visual magnitude. A star at -0.18 gives 100.
        const double Lv = std::pow(10.0, (4.82 - M) / 2.5);
        if (Lv > 10)
            page.say(" Its energy output is %.0f times the Sun's luminosity.", Lv);
        else if (Lv > 1)
            page.say(" Its energy output is %.1f times the Sun's luminosity.", Lv);
        else if (Lv > 0.1)
            page.say(" Its energy output is %.0f%% of the Sun's luminosity.", Lv * 100);
        else
            page.say(" Its energy output is 1/%.0f of the Sun's luminosity.", 1 / Lv);
    }
}

void DoubleSentences(Page& page, CSkyMechanics* sky, CDoubleStar* pair, int type, double d)
{
    // Ends the paragraph in progress and begins a new one, so that one is still open for the
    // closing markup.
    page.raw("</p><p>");
    const double mc = pair->getCompanionMagnitude();
    double s = pair->getSeparation();
    if (type == kTypeBinaryStar || type == kTypeBinaryVariableStar) {
        CBinaryStar* binary = AsBinaryStar(pair);
        double t = s;
        double pa, separation, radius;
        // If the orbit yields a position, its separation and radius, converted from radians to
        // arcseconds, replace the catalogue's value in s and t. Otherwise both keep the
        // catalogue's separation.
        if (binary && sky && sky->binaryStarPosition(binary, &pa, &separation, &radius)) {
            s = separation * kRadToArcsec;
            t = radius * kRadToArcsec;
        }
        const double P = binary ? binary->getOrbitPeriod() : INFINITY;
        page.say("This star is part of a binary system with a known orbit.");
        if (std::isfinite(s)) {
            if (!std::isfinite(mc))
                page.say(" Its secondary component appears %.1f arcseconds away from the primary", s);
            else
                page.say(" Its %.0fth-magitude secondary component appears %.1f arcseconds away from the primary", mc,
                         s);
            if (std::isfinite(d))
                page.say(" - a physical distance of %.0f AU. Their mutual orbital period is %.0f years.", d * t, P);
            else
                page.say(". The orbital period of this binary system is %.0f years.", P);
        } else if (std::isfinite(mc)) {
            page.say(" Its has a magnitude %+.1f secondary component.", mc);
        }
        // The sentences below are for pairs without a known orbit and must not follow those above.
        return;
    }
    page.say("This star is part of a double or multiple star system, but its orbit is not known.");
    // With neither a separation nor a companion magnitude, the paragraph is left with its first
    // sentence alone.
    if (std::isfinite(s)) {
        if (!std::isfinite(mc))
            page.say(" Its secondary component appears %.1f arcseconds away", s);
        else
            page.say(" Its magitude %+.1f secondary component appears %.1f arcseconds away", mc, s);
        if (std::isfinite(d))
            page.say(", corresponding to a physical distance of at least %.0f AU from its primary.", d * s);
        else
            page.say(" from the primary.");
    } else if (std::isfinite(mc)) {
        page.say(" Its secondary component is of magnitude %+.1f.", mc);
    }
}

void VariableSentences(Page& page, CSkyMechanics* sky, CVariableStar* star, int type, const char* name)
{
    page.raw("</p><p>");
    const char* vartype = star->getVariabilityType();
    const int k = VariableStarTypeCode(vartype);
    const double maximum = star->getMaxMagnitude(), minimum = star->getMinMagnitude();
    // Codes 98 to 100 get the supernova wording even when the object's type is another one.
    if (type == kTypeSupernova || (k >= 98 && k <= 100)) {
        page.say("This type %s supernova ", Escaped(vartype).value);
        page.say("reached magnitude %.1f", maximum);
        if (std::isfinite(star->getEpoch()) && sky) {
            char date[64] = "";
            sky->formatUTDateTime(date, sizeof date, sky->dateFormat(), star->getEpoch());
            page.say(" on ");
            // The date goes through raw() because say() reads its first argument as a format to be
            // translated, in which a percent sign would start a conversion.
            page.raw(Escaped(date));
        } else {
            page.raw(".");
        }
        return;
    }
    // The name arrives already escaped from buildObjectInfoHTML and must not be escaped again. The
    // type text comes straight from the object, so it is escaped here.
    page.say("%s is %s of type %s. ", name, LocalizeEngineString(VariableNoun(type, k)), Escaped(vartype).value);
    // Each of the four cases leaves its sentence open, and the period test below finishes it.
    // Either limit may be missing by itself.
    if (std::isfinite(maximum) && std::isfinite(minimum))
        page.say("Its magnitude varies from %+.1f to %+.1f, ", maximum, minimum);
    else if (std::isfinite(maximum))
        page.say("Its magnitude reaches %+.1f at its brightest, ", maximum);
    else if (std::isfinite(minimum))
        page.say("At its faintest, it appears at magnitude %+.1f, ", minimum);
    else
        page.say("Its magnitude varies ");
    if (std::isfinite(star->getPeriod()))
        page.say("over a period of %.1f days.", star->getPeriod());
    else
        page.say("with an irregular or unknown period.");
}

void OrbitSentences(Page& page, CPlanet* body, int type, const char* name)
{
    // The distances are in AU and the period in days. The inclination is turned from radians into
    // degrees, which the limits below expect.
    const double a = body->getSemiMajorAxis(), q = body->getPerihelionDistance(), Q = body->getAphelionDistance();
    const double e = body->getEccentricity(), i = body->getInclination() / kDegToRad, P = body->getOrbitalPeriod();
    if (type == kTypeSatellite) {
        // Distances from the Earth's center become heights above its surface: AU to kilometers,
        // less the Earth's radius.
        const double low = q * kKmPerAU - kEarthRadiusKm, high = Q * kKmPerAU - kEarthRadiusKm;
        // The limit is 3.75 hours. A period of 0.0625 days reads as 90 minutes, one of 0.25 days
        // as 6.0 hours.
        if (P < 0.15625)
            page.say(" It orbits the Earth every %.0f minutes at altitudes from %.0f to %.0f km.", P * 1440, low, high);
        else
            page.say(" It orbits the Earth every %.1f hours at altitudes between %.0f and %.0f km.", P * 24, low, high);
        return;
    }
    // An orbit this close to parabolic has no useful period or average distance, so its closest
    // approach is given instead.
    if (e < 0.999)
        page.say(" It orbits the sun every %.1f years at an average distance of %.1f AU.", P / 365.25, a);
    else
        page.say(" Its orbit is parabolic, and its closest approach to the Sun is %.1f AU.", q);
    // Satellites have returned already; the group tests and the size paragraph are for asteroids
    // alone.
    if (type != kTypeAsteroid) return;
    if (e > 0.5) page.say(" Its orbit is unusally eccentric (e=%.2f).", e);
    if (i > 30)
        page.say(
            " The inclination of its orbital plane to the Ecliptic plane, where the major planets orbit, is "
            "unusually high (i=%.0f&deg;).",
            i);
    // Kepler's third law gives the period in units of Neptune's from the axis in units of 30.11
    // AU. An axis of 39.5 AU gives 1.50, the Plutino ratio, and one of 47.8 AU gives 2.00.
    const double r = std::pow(a / 30.11, 1.5);
    // The first match wins, so the order matters: an asteroid that comes inside Mercury's or
    // Venus's distance gets that sentence and no group name.
    if (q < 0.467)
        page.say(" It comes closer to the Sun than Mercury at the closest point on its orbit (perihelion).");
    else if (q < 0.728)
        page.say(" Its orbit brings it closer to the Sun than Venus at perihelion.");
    else if (q < 1.017 && Q > 0.983) {
        if (a < 1)
            page.say(" It is a near-Earth asteroid belonging to the Aten group.");
        else if (a > 1 && Q < 1.017)
            page.say(" It is a near-Earth asteroid belonging to the Apollo group.");
        else
            page.say(" It is an Earth-crossing asteroid.");
    } else if (q > 1.017 && q < 1.3)
        page.say(" It is an Amor-group object which orbits the Sun between Earth and Mars.");
    else if (a > 1.5235 && a < 1.5245 && e < 0.11 && i <= 45)
        page.say(" It is a Mars-trojan asteroid which leads or follows Mars in its orbit by 60&deg;.");
    else if (Q >= 1.3 && q <= 1.6667)
        page.say(" It is a Mars-crossing asteroid.");
    else if (q > 1.5 && Q < 4.5)
        page.say(" It is a main belt asteroid which orbits the Sun between Mars and Jupiter.");
    else if (a >= 5.05 && a <= 5.4 && i <= 45)
        page.say(" It is a Trojan asteroid which leads or follows Jupiter by approximately 60&deg; in its orbit.");
    else if (q > 5.455 && a < 30.317)
        page.say(" It is a Centaur object, orbiting between Jupiter and Neptune.");
    else if (a > 30.11) {
        // Real orbits only come near the resonance, so each ratio is allowed 0.05 either way.
        if (r > 1.45 && r < 1.55)
            page.say(
                " It is a Kuiper belt object, orbiting beyond Neptune, and belongs to the Plutino group with "
                "orbital periods 3/2 times Neptune's.");
        else if (r > 1.95 && r < 2.05)
            page.say(
                " It is a Kuiper belt object, orbiting beyond Neptune, and belongs to the &quot;twotino&quot; "
                "group with orbital periods twice that of Neptune.");
        else
            page.say(" It is a Kuiper belt object, orbiting beyond Neptune.");
    }
    page.raw("</p><p>");
    const double diameter = body->getDiameter();
    // A diameter that is not finite or is zero counts as unknown and adds no sentence.
    if (std::isfinite(diameter) && diameter > 0) {
        if (diameter > 100)
            page.say("%s is a large object, %.0f kilometers in diameter. ", name, diameter);
        else
            page.say("%s, a small asteroid, is roughly %.0f kilometers across. ", name, diameter);
    }
}

}  // namespace

int CObjectInfo::buildObjectInfoHTML(CSkyObject* object, char* buffer, size_t size, bool nightVision)
{
    // Zero means that nothing was written. Past this point the result is 1, also for a page that
    // was cut to fit the buffer.
    if (!object || !buffer || size == 0) return 0;
    Page page(buffer, size);
    const int type = CSkyObject::getType(object);
    char label[256] = "";
    getObjectLabel(object, label, sizeof label, 0);
    // Escaped once here and used for the whole page. Escaping it again would show entities such as
    // &amp; as text.
    const Escaped name(label);

    page.raw("<!DOCTYPE html>\n");
    page.raw("<html><head><meta charset=\"utf-8\"/><meta name=\"viewport\" content=\"initial-scale=1.0\">\n");
    // The script below finds this element by its id, so the id must stay the same in both
    // variants.
    page.raw(nightVision ? "<link id=\"cssfile\" rel=\"stylesheet\" type=\"text/css\" href=\"NightVision.css\">\n"
                         : "<link id=\"cssfile\" rel=\"stylesheet\" type=\"text/css\" href=\"Onyx.css\">\n");
    // The "cssfile=" parameter of the page's address may only name one of the bundle's sheets.
    page.raw(
        "<script type=\"text/javascript\">var cssparam=location.href.split(\"cssfile=\")[1];"
        "if(cssparam){cssparam=decodeURIComponent(cssparam.split(/[&#]/)[0]);"
        "if([\"Onyx.css\",\"NightVision.css\",\"Classic.css\"].indexOf(cssparam)>=0)"
        "document.getElementById('cssfile').href=cssparam;}</script>\n");
    // Leaves the first paragraph open for the sentences that follow.
    page.say("<title>%s</title></head><body><h1>%s</h1><p>", name.value, name.value);

    const Escaped typeName(GetObjectTypeName(type));
    char constellationText[64] = "";
    double p[3] = {INFINITY, INFINITY, INFINITY};
    object->getPosition(p);
    // An infinite first coordinate means the object has no position yet. Only then is it computed
    // and read again.
    if (!std::isfinite(p[0]) && sky_) {
        sky_->computeObject(object);
        object->getPosition(p);
    }
    const Vector3 direction = {p[0], p[1], p[2]};
    if (std::isfinite(p[0])) {
        const int number = GetConstellationAtPosition(&direction);
        // Constellation numbers start at 1 and the names at 0, so number 1 takes name 0. Zero or
        // less leaves the text empty.
        if (number > 0) SafeStrCopy(constellationText, GetConstellationName(number - 1), sizeof constellationText);
    }
    const Escaped constellation(constellationText);

    if (CPlanetFeature* feature = AsPlanetFeature(object)) {
        const Escaped featureType(LocalizeEngineString(FeatureTypeName(feature->getFeatureType())));
        const Escaped origin(feature->getNameOrigin());
        // For this type the fields are read differently: the name origin is printed as the place
        // and the diameter as a population.
        if (feature->getFeatureType() == 100) {
            page.say("%s in %s.", featureType.value, origin.value);
            if (feature->getDiameter() > 0) page.say(" Population %d.", static_cast<int>(feature->getDiameter()));
        } else {
            // The body may not be found, or there may be no database; its name is then empty.
            CPlanet* body = sky_ && sky_->database() ? sky_->database()->getPlanetOfFeature(feature) : nullptr;
            const Escaped bodyName(body ? body->getNameText() : "");
            const Escaped description(LocalizeEngineString(FeatureTypeDescription(feature->getFeatureType())));
            page.say("%s on %s. %s", featureType.value, bodyName.value, description.value);
            if (feature->getDiameter() > 0)
                page.say("; %.0f km across. ", feature->getDiameter());
            else
                page.raw(". ");
            page.raw(origin);
        }
        // A feature's page is complete here. The magnitude and constellation sentences are not
        // meant for it.
        page.close();
        return 1;
    }

    const double m = object->getMagnitude();
    if (std::isfinite(m))
        page.say("%s is a %dth magnitude %s appearing in the constellation %s.", name.value, static_cast<int>(m),
                 typeName.value, constellation.value);
    else
        page.say("%s is a %s appearing in the constellation %s.", name.value, typeName.value, constellation.value);

    if (IsStarLikeType(type)) {
        CStar* star = static_cast<CStar*>(object);
        const double d = star->getStarDistance();
        const double D = d * kLightYearsPerParsecObjectInfoPage;
        // The unit grows with the distance: 25,000 light years read as "25 thousand". An unknown,
        // infinite distance fails every comparison and gives no sentence.
        if (D < 1e4)
            page.say(" It is %.0f light years from our solar system.", D);
        else if (D < 1e6)
            page.say(" It is %.0f thousand light years from our solar system.", D / 1e3);
        else if (D < 1e9)
            page.say(" It is %.0f million light years from our solar system.", D / 1e6);
        else if (D < 1e12) {
            page.raw(" ");
            page.say("It is %.0f billion light years from our solar system.", D / 1e9);
        }
        // These tests are independent and add their text in turn. Types 4 to 7 lie within 1 to 8,
        // so a variable star gets the star sentences first and its own paragraph later.
        if (type >= 1 && type <= 8) StarSentences(page, star, d);
        if (IsDoubleStarType(type)) DoubleSentences(page, sky_, AsDoubleStar(object), type, d * kAUPerParsec);
        if (type >= 4 && type <= 7)
            if (CVariableStar* variable = AsVariableStar(object)) VariableSentences(page, sky_, variable, type, name);
        if (IsDeepSkyType(type)) {
            CDeepSkyObject* dso = static_cast<CDeepSkyObject*>(object);
            const double major = dso->getMajorSize(), minor = dso->getMinorSize();
            // Sizes are in arcseconds and zero means unknown. A missing minor size leaves a single
            // figure.
            if (major != 0) {
                page.raw("</p><p>");
                if (minor != 0)
                    page.say("%s appears roughly %.1f x %.1f arcminutes in size", name.value, major / 60, minor / 60);
                else
                    page.say("%s's apparent size is approximately %.1f arcminutes", name.value, major / 60);
                // A parsec has as many AU as a radian has arcseconds, about 206265, so the
                // division turns the size into radians. At a million light years, 600 arcseconds
                // span about 2909 light years.
                if (std::isfinite(D))
                    page.say(", corresponding to a physical diameter of %.0f light years.", D * major / kAUPerParsec);
                else
                    page.raw(".");
            }
            if (type >= 16 && type <= 19) {
                const char* morphology = dso->getMorphology();
                // "SB" must be tested before "S", or barred spirals would be called plain ones. An
                // empty or unlisted type matches nothing and falls back to "a".
                const char* article = morphology[0] == 'E'                ? "an elliptical"
                                      : morphology[0] == 'I'              ? "an irregular"
                                      : strncmp(morphology, "SB", 2) == 0 ? "a barred spiral"
                                      : morphology[0] == 'S'              ? "a spiral"
                                                                          : nullptr;
                page.say(" It is ");
                page.raw(article ? LocalizeEngineString(article) : "a");
                // The type is named where the catalogue knows it; without one the clause is left out.
                if (morphology[0])
                    page.say(" galaxy of morphological type %s", Escaped(morphology).value);
                else
                    page.say(" galaxy");
                // Converts parsecs per year to kilometers per second, through the kilometers in a
                // parsec and the seconds in a Julian year: 0.001 becomes about 978.
                const double v = dso->getRadialVelocity() * 30856775670536.098 / 3.15576e7;
                // The percentage appears only above a thousandth of light speed, so it does not
                // round to zero. 978 kilometers per second reads as 0.3%.
                if (!std::isfinite(v))
                    page.raw(".");
                else if (v > 299.792458)
                    page.say(", and is receding at %.0f kilometers per second - about %.1f%% of light speed.", v,
                             v * 100 / 299792.458);
                else if (v > 0)
                    page.say(", and it moving away from us at %.0f kilometers per second.", v);
                else
                    page.say(", and is moving toward us at %.0f kilometers per second.", -v);
            }
        }
    } else if (CPlanet* body = AsPlanet(object)) {
        OrbitSentences(page, body, type, name);
    }
    page.close();
    return 1;
}
