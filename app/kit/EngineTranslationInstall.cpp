// Compiled into every program that links the interface kit (an interface source of its library),
// so that the engine translates its texts through the kit's string tables from the start.
#include "EngineTranslation.h"

namespace {
const bool gEngineTranslationInstalled = (kit::InstallEngineTranslation(), true);
}  // namespace
