/*
 * Holds the process's one shared catalogue; installed() lends a plain pointer to it, which callers
 * should not keep across another install.
 */
#include "SkyObjectCatalogue.h"

namespace app {

namespace {
std::shared_ptr<const SkyObjectCatalogue>& current()
{
    static std::shared_ptr<const SkyObjectCatalogue> catalogue;
    return catalogue;
}
}  // namespace

void SkyObjectCatalogue::install(std::shared_ptr<const SkyObjectCatalogue> catalogue)
{
    current() = std::move(catalogue);
}

const SkyObjectCatalogue* SkyObjectCatalogue::installed() { return current().get(); }

}  // namespace app
