// The catalogue builders of the sky-data tool: each reads the table an extraction script wrote
// and writes one catalogue file with the engine's catalogue writer. Each returns false (after a
// message on stderr) when its table cannot be read or its file cannot be written.
#pragma once

#include <string>

bool BuildStarCatalogue(const std::string& table, const std::string& discoverersOut, const std::string& out);
bool BuildFaintStarCatalogue(const std::string& table, const std::string& out);
bool BuildDeepSkyCatalogue(const std::string& table, const std::string& out);
bool BuildConstellationCatalogue(const std::string& table, const std::string& out);
bool BuildSolarSystemCatalogue(const std::string& table, const std::string& features, const std::string& out);
