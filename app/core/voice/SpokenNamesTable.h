// Pronunciations (the recognizer's phones) of the words of spoken object names that its
// pronouncing dictionary lacks, generated at build time from espeak-ng's letter-to-sound rules.
#pragma once

#include <utility>
#include <vector>

namespace app {

// {lower-case word, phones separated by spaces}; empty when the build had no espeak-ng.
const std::vector<std::pair<const char*, const char*>>& SpokenNamePronunciations();

}  // namespace app
