// libFuzzer target over the user's exchanged files: observing lists (".skylist", first byte 0),
// KML overlays (1) and shapefiles with their attribute tables (2: the ".shp" part, then after
// "#DBF#" the ".dbf" part). An observing list read and written must read and write again to the
// same text: entries that resolve to nothing (there is no catalogue here) keep their own lines.
#include "CKMLOverlay.h"
#include "CShapeFile.h"
#include "FuzzFiles.h"
#include "KMLReader.h"
#include "OldStyleObservingList.h"

#include <fstream>
#include <sstream>

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void FuzzList(const std::string& text)
{
    const std::string path = fuzzfiles::Write("in.skylist", text);
    auto list = OldStyleObservingList::readObservingListFromPath_title(path.c_str(), "fuzz");
    if (!list) return;
    const std::string first = fuzzfiles::Folder() + "/first.skylist", second = fuzzfiles::Folder() + "/second.skylist";
    if (!list->saveToPath(first.c_str())) return;
    auto again = OldStyleObservingList::readObservingListFromPath_title(first.c_str(), "fuzz");
    if (!again) fuzzfiles::Fail("a written list does not read");
    // An entry with no reference lines at all has no form to write and is left out; every
    // entry written must read back.
    if (again->count() > list->count()) fuzzfiles::Fail("entries made up between writing and reading");
    if (!again->saveToPath(second.c_str())) return;
    if (ReadText(first) != ReadText(second)) fuzzfiles::Fail("a list changes from one save to the next");
}

void FuzzKML(const std::string& text)
{
    const std::string path = fuzzfiles::Write("overlay.kml", text);
    CKMLOverlay overlay;
    KMLReader reader;
    importKML(&reader, path.c_str(), &overlay);
}

void FuzzShapes(const std::string& text)
{
    std::string parts[2];
    fuzzfiles::Split(text, "#DBF#", parts, 2);
    const std::string path = fuzzfiles::Write("shapes.shp", parts[0]);
    fuzzfiles::Write("shapes.dbf", parts[1]);
    CShapeFile shapes;
    if (!shapes.open(path)) return;
    shapes.fieldIndex("name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: FuzzList(text); break;
    case 1: FuzzKML(text); break;
    default: FuzzShapes(text); break;
    }
    return 0;
}
