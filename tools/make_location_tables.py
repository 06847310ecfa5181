#!/usr/bin/env python3
"""Writes CSkyClasses/database/LocationTables.cpp: the built-in city lists and the country table.

Inputs (all open data, see resources/DATA-SOURCES.md):
  - the city list of the npm package "city-timezones" (data/cityMap.json): names, coordinates,
    population, province and the time-zone name of each city;
  - Debian's tzdata (the system zoneinfo): the standard-time offset of each time-zone name;
  - Debian's iso-codes (iso_3166-1.json, iso_3166-2.json): the country codes and the codes of
    states and provinces;
  - Debian's unicode-cldr-core (CLDR common/main): country names in the nine table languages.

Usage:
  npm pack city-timezones@1.3.4 && tar xzf city-timezones-1.3.4.tgz
  apt-get install tzdata iso-codes unicode-cldr-core
  tools/make_location_tables.py package/data/cityMap.json > CSkyClasses/database/LocationTables.cpp

Nothing is made up here: a city whose time zone or country cannot be established from the
inputs is left out, and fields the inputs do not carry (altitude) are 0.
"""

import datetime
import json
import sys
import unicodedata
import xml.etree.ElementTree as ET
import zoneinfo

ISO_CODES = "/usr/share/iso-codes/json"
CLDR_MAIN = "/usr/share/unicode/cldr/common/main"
# Column order of the country table: the engine's languages English ... Korean, then Chinese.
CLDR_LANGUAGES = ["en", "es", "fr", "de", "it", "ru", "ja", "ko", "zh"]
USER_GROUP_NAME = "User-Defined Observing Site"
# The small list keeps the cities of at least this many inhabitants.
SMALL_LIST_MIN_POPULATION = 50000
# Standard offsets are read from the zone rules in force in this year.
REFERENCE_YEAR = 2025
# Kosovo has no ISO 3166-1 code; the code XK is the one in common use (CLDR, EU, IANA).
EXTRA_COUNTRIES = ["XK"]
# Source rows whose country code is missing, mapped by the source's own country name to the
# ISO 3166-1 code of the territory they lie in.
COUNTRY_BY_NAME = {"Kosovo": "XK", "Somaliland": "SO"}


def fold(text):
    """Lower-case ASCII letters and digits of text, accents removed, for matching names."""
    decomposed = unicodedata.normalize("NFKD", text)
    return "".join(c for c in decomposed.lower() if c.isascii() and c.isalnum())


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def packed_code(alpha2):
    return ord(alpha2[0]) * 256 + ord(alpha2[1])


def standard_offset_hours(zone_name):
    """The zone's standard-time offset: the smaller of its January and July offsets."""
    zone = zoneinfo.ZoneInfo(zone_name)
    offsets = []
    for month in (1, 7):
        instant = datetime.datetime(REFERENCE_YEAR, month, 15, 12, tzinfo=datetime.timezone.utc)
        offsets.append(instant.astimezone(zone).utcoffset().total_seconds() / 3600.0)
    return min(offsets)


def country_codes():
    with open(f"{ISO_CODES}/iso_3166-1.json", encoding="utf-8") as f:
        codes = [row["alpha_2"] for row in json.load(f)["3166-1"]]
    return sorted(set(codes + EXTRA_COUNTRIES))


def country_names(codes):
    names = {code: [] for code in codes}
    for language in CLDR_LANGUAGES:
        root = ET.parse(f"{CLDR_MAIN}/{language}.xml").getroot()
        table = {}
        for element in root.iter("territory"):
            if element.get("alt") is None:
                table[element.get("type")] = element.text
        for code in codes:
            if code not in table:
                sys.exit(f"CLDR {language} has no name for {code}")
            names[code].append(table[code])
    return names


def subdivision_codes():
    """{(country, folded subdivision name): code without the country prefix}."""
    with open(f"{ISO_CODES}/iso_3166-2.json", encoding="utf-8") as f:
        rows = json.load(f)["3166-2"]
    table = {}
    for row in rows:
        country, _, short = row["code"].partition("-")
        table.setdefault((country, fold(row["name"])), short)
    return table


def load_cities(path, known_countries):
    with open(path, encoding="utf-8") as f:
        rows = json.load(f)
    subdivisions = subdivision_codes()

    def country_of(row):
        code = row["iso2"] if isinstance(row["iso2"], str) else ""
        if len(code) != 2 or not code.isalpha():
            code = COUNTRY_BY_NAME.get(row["country"], "")
        return code if code in known_countries else None

    # A row without a time zone takes the zone of its province when every other city of that
    # province in the source shares one zone; otherwise it is left out.
    province_zones = {}
    for row in rows:
        if row.get("timezone"):
            key = (country_of(row), row["province"])
            province_zones.setdefault(key, set()).add(row["timezone"])

    cities, skipped = [], []
    for row in rows:
        country = country_of(row)
        zone = row.get("timezone")
        if not zone:
            zones = province_zones.get((country, row["province"]), set())
            zone = next(iter(zones)) if len(zones) == 1 else None
        if country is None or zone is None:
            skipped.append(f'{row["city"]} ({row["country"]})')
            continue
        state = row.get("state_ansi") or subdivisions.get((country, fold(row["province"])), "")
        cities.append({
            "name": row["city"],
            "country": country,
            "longitude": float(row["lng"]),
            "latitude": float(row["lat"]),
            "timeZone": standard_offset_hours(zone),
            "population": int(round(float(row["pop"]))),
            "state": state,
        })
    # Exact repeats (same name and place) are kept once.
    unique = {}
    for city in cities:
        key = (city["country"], city["name"], round(city["longitude"], 4), round(city["latitude"], 4))
        unique.setdefault(key, city)
    cities = sorted(unique.values(), key=lambda c: (c["country"], c["name"], c["longitude"], c["latitude"]))
    return cities, skipped


def city_rows(cities):
    lines = []
    for c in cities:
        lines.append("    {%s, %d, %.6ff, %.6ff, 0.0f, %.2ff, %d, %s}," % (
            c_string(c["name"]), packed_code(c["country"]), c["longitude"], c["latitude"],
            c["timeZone"], c["population"], c_string(c["state"])))
    return lines


def country_row(code, row_names, width=100):
    """One row of the country table, its names wrapped to lines of about width characters."""
    head = "    {%d, {" % code
    lines, line = [], head
    for i, name in enumerate(row_names):
        item = c_string(name) + (", " if i + 1 < len(row_names) else "}},")
        if len(line) + len(item) > width and line.strip():
            lines.append(line.rstrip())
            line = " " * len(head)
        line += item
    lines.append(line)
    return lines


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_location_tables.py path/to/cityMap.json")
    codes = country_codes()
    names = country_names(codes)
    large, skipped = load_cities(sys.argv[1], set(codes))
    small = [i for i, c in enumerate(large) if c["population"] >= SMALL_LIST_MIN_POPULATION]
    if len(large) > 65535:
        sys.exit("the large list outgrows the 16-bit indices of the small one")
    for entry in skipped:
        print(f"left out: {entry}", file=sys.stderr)

    out = []
    out.append("// Generated by tools/make_location_tables.py from open data (resources/DATA-SOURCES.md).")
    out.append("// Do not edit by hand: change the tool and run it again.")
    out.append('#include "LocationTables.h"')
    out.append("")
    out.append(f"// {len(large)} cities in {len(set(c['country'] for c in large))} countries, grouped by country.")
    out.append("const Location kLargeCityList[] = {")
    out += city_rows(large)
    out.append("};")
    out.append(f"const int kLargeCityCount = {len(large)};")
    out.append("")
    out.append(f"// The small list, as indices into the large one: the cities of at least "
               f"{SMALL_LIST_MIN_POPULATION} inhabitants,")
    out.append(f"// {len(small)} cities in {len(set(large[i]['country'] for i in small))} countries.")
    out.append("const uint16_t kSmallCityIndices[] = {")
    for start in range(0, len(small), 12):
        out.append("    " + " ".join(f"{i}," for i in small[start:start + 12]))
    out.append("};")
    out.append(f"const int kSmallCityCount = {len(small)};")
    out.append("")
    out.append("// Row 0 is the group of the user's own sites; then the countries in order of their code.")
    out.append("// Names: English, Spanish, French, German, Italian, Russian, Japanese, Korean, Chinese.")
    out.append("const CountryRow kCountryTable[kCountryTableSize] = {")
    out += country_row(0, [USER_GROUP_NAME] * len(CLDR_LANGUAGES))
    for code in codes:
        out += country_row(packed_code(code), names[code])
    out.append("};")
    out.append("")
    out.append("const CountryCodeText kCountryCodeTexts[kCountryTableSize] = {")
    out.append('    {0, ""},')
    for code in codes:
        out.append("    {%d, %s}," % (packed_code(code), c_string(code)))
    out.append("};")
    if len(codes) + 1 != 251:
        sys.exit(f"the country table has {len(codes) + 1} rows, expected 251")
    print("\n".join(out))


if __name__ == "__main__":
    main()
