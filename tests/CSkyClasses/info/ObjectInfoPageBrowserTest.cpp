// The composed object page opened in headless Chromium: the browser parses it into the expected
// document (object texts stay text), the style-sheet switch of the address accepts the bundle's
// sheets and ignores any other address, and the page renders with the chosen sheet's colours.
// Chromium is pointed at a dead loopback proxy with its background services off, so nothing
// leaves the machine.
#include "CObjectInfo.h"
#include "CSettings.h"
#include "CSkyMechanics.h"
#include "MissingPeer.h"
#include "ObjectRoundTrip.h"
#include "SkyObjects.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const char* const kChromium = "/usr/bin/chromium";

std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
        pclose(pipe);
    }
    return out;
}

class PageInBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(kChromium)) SKIP_MISSING_PEER() << "chromium is not installed (scripts/deps.txt lists it)";
        folder_ = testpaths::MakeTemporaryFolder("objpage");
        for (const char* sheet : {"Onyx.css", "NightVision.css", "Classic.css"})
            fs::copy_file(fs::path(ZENITHARA_SOURCE_DIR) / "resources/html" / sheet, folder_ / sheet);
        // A proxy page that names an outside-looking sheet the switch must refuse.
        std::ofstream(folder_ / "Evil.css") << "body { background-color: #00ff00; }";

        CSettings* list = new CSettings("Type", ObjectTypeNameFromCode(kTypeDoubleStar));
        CSettings::appendString(list, "CommonName", "<img src=x onerror=alert(1)> Star & Co");
        CSettings::appendString(list, "Vmag", "310");
        CSettings::appendString(list, "Commag", "510");
        CSettings::appendString(list, "Sep", "34.6");
        CSettings::appendString(list, "RA", "5.1");
        CSettings::appendString(list, "Dec", "0.49");
        CSettings::appendString(list, "Distance", "133");
        CSettings::appendString(list, "Spectype", "K3II");
        ObjectPtr star = MakeObject(kTypeDoubleStar);
        ASSERT_TRUE(star->readFromCSettings(list));
        DeleteCSettingsTree(list);
        CSkyMechanics sky(nullptr);
        sky.setJulianDate(2460676.5);
        char page[8192];
        ASSERT_EQ(CObjectInfo(&sky, {}).buildObjectInfoHTML(star.get(), page, sizeof page, false), 1);
        std::ofstream(folder_ / "page.html") << page;
    }
    void TearDown() override
    {
        if (!folder_.empty()) fs::remove_all(folder_);
    }
    std::string chromium(const std::string& options, const std::string& query)
    {
        const std::string url = "file://" + (folder_ / "page.html").string() + query;
        return RunCommand(
            std::string(kChromium) + " --headless --no-sandbox --disable-gpu --proxy-server=127.0.0.1:9 " +
            "--disable-background-networking --disable-component-update --disable-sync --no-first-run " +
            "--user-data-dir=" + (folder_ / "profile").string() + " " + options + " '" + url + "' 2>/dev/null");
    }
    // The colour of the screenshot's top-left corner (the body's background).
    bool screenshotCorner(const std::string& query, unsigned char rgb[3])
    {
        const fs::path shot = folder_ / "shot.png";
        fs::remove(shot);
        chromium("--window-size=480,360 --screenshot=" + shot.string(), query);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, shot.c_str())) return false;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
        for (int k = 0; k < 3; k++) rgb[k] = pixels[(2 * image.width + 2) * 3 + k];
        if (getenv("OBJECT_PAGE_SHOT"))
            fs::copy_file(shot, getenv("OBJECT_PAGE_SHOT"), fs::copy_options::overwrite_existing);
        return true;
    }
    fs::path folder_;
};

}  // namespace

TEST_F(PageInBrowser, ParsesWithObjectTextsAsTextAndSwitchesOnlyBundleSheets)
{
    const std::string dom = chromium("--dump-dom", "?cssfile=Classic.css");
    ASSERT_NE(dom.find("<h1>"), std::string::npos) << dom;
    // The name stayed text: no image element was made of it.
    EXPECT_EQ(dom.find("<img"), std::string::npos);
    EXPECT_NE(dom.find("&lt;img src=x onerror=alert(1)&gt; Star &amp; Co</h1>"), std::string::npos);
    EXPECT_NE(dom.find("href=\"Classic.css\""), std::string::npos);
    EXPECT_NE(dom.find("This star is part of a double or multiple star system"), std::string::npos);

    const std::string refused = chromium("--dump-dom", "?cssfile=http://127.0.0.1:9/Evil.css");
    EXPECT_NE(refused.find("href=\"Onyx.css\""), std::string::npos);
    EXPECT_EQ(refused.find("Evil.css\""), std::string::npos);
}

TEST_F(PageInBrowser, RendersWithTheChosenSheet)
{
    unsigned char onyx[3], classic[3], evil[3];
    ASSERT_TRUE(screenshotCorner("", onyx));
    EXPECT_LT(onyx[0] + onyx[1] + onyx[2], 3 * 40);  // Onyx: near-black
    ASSERT_TRUE(screenshotCorner("?cssfile=Classic.css", classic));
    EXPECT_GT(classic[0] + classic[1] + classic[2], 3 * 240);  // Classic: white
    ASSERT_TRUE(screenshotCorner("?cssfile=Evil.css", evil));
    EXPECT_LT(evil[1], 100);  // a sheet outside the bundle's list is never applied
}
