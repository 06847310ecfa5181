// The information and search screens over a real sky: the default catalogues of the build
// (stars, deep-sky objects, constellations) with a solar-system file of the planets, the Moon and
// the space station's published element set, a chart on a headless surface and the main run
// loop on its virtual clock. The screens run on Qt's offscreen platform; their bundle is a
// temporary folder that each test fills with the description files it needs.
#pragma once

#include "AppBridge.h"
#include "AppTheme.h"
#include "ChartFixtures.h"
#include "ChartModel.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSatellite.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataWriter.h"
#include "InfoScreens.h"
#include "KVAlertController.h"
#include "KVTableViewCell.h"
#include "KVThemeStyle.h"
#include "ListMgr.h"
#include "MissingPeer.h"
#include "ObjectInfoViewController.h"
#include "QtTestApplication.h"
#include "RecordClasses.h"
#include "RunLoop.h"
#include "SatelliteElementSets.h"
#include "SkyDatabaseCatalogue.h"
#include "SkyObjects.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Window.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace infotest {

// 2008 September 20, 21:00 UT: the station's element set is fresh.
constexpr double kChartJD = 2454730.375;

// The station's two-line set of 2008 September 20 (the format's published example).
inline SatelliteElements Station()
{
    SatelliteElements el = MakeSatelliteElements(2454465.5 + 264.51782528, 51.6416, 247.4627, 0.0006703, 130.5360,
                                                 325.0288, 15.72125391, -0.11606e-4);
    el.catalogueNumber = 25544;
    std::strcpy(el.name, "ISS (ZARYA)");
    return el;
}

// The sky: opened once for every test of the program.
class Sky {
public:
    static Sky& shared()
    {
        static Sky* sky = new Sky;
        return *sky;
    }
    CSkyDatabase* database() const { return database_.get(); }
    const std::filesystem::path& folder() const { return folder_; }

private:
    Sky()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zenithara-info-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        // The sky lives as long as the process (it is never deleted): its folder goes at exit.
        static std::string made;
        made = folder_.string();
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(made, error);
        });
        CSkyDataWriter writer;
        const float lo[3] = {-50, -50, -50}, hi[3] = {50, 50, 50};
        writer.addRegion(0, -27, 30, lo, hi);
        for (const chartfixtures::BodyRow& row : chartfixtures::kBodies) chartfixtures::AddBody(writer, row);
        std::unique_ptr<CSkyObject> station(CreateSkyObject(kTypeSatellite));
        const SatelliteElements el = Station();
        AsSatellite(station.get())->setElements(&el);
        AsSatellite(station.get())->setName(el.name);
        writer.addObject(0, station.get());
        writer.write((folder_ / "SolarSystem.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                     CSkyDataWriter::Form::kSingleFile);
        for (const char* file : {"Stars.skydat", "TychoStars.skydat", "DeepSky.skydat", "Constellations.skydat"})
            std::filesystem::create_symlink(std::filesystem::path(SKYDATA_DIR) / file, folder_ / file);
        database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        database_->openSolarSystemFile("SolarSystem.skydat", true);
        database_->openStarsFile("Stars.skydat");
        database_->openTychoStarsFile("TychoStars.skydat");
        database_->openDeepSkyDataFile("DeepSky.skydat");
        database_->openConstellationsFile("Constellations.skydat");
    }
    std::filesystem::path folder_;
    std::unique_ptr<CSkyDatabase> database_;
};

class InfoScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The screens drawn as the program draws them: the theme's palette and style sheet.
        kit::KVThemeStyle::install(appfixture::QtTestApplication());
        if (virtualClock) fnd::RunLoop::main().useVirtualClock();
        app::SetExecutablePath(ZENITHARA_SOURCE_DIR "/resources/zenithara");
        window = ui::Window::createHeadless(400, 300);
        if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
        view = std::make_unique<app::ChartView>(Sky::shared().database(), &window->surface(), 1.0);
        controller = std::make_unique<app::ChartViewController>(view.get(), app::UserProfile::userProfile(),
                                                                fnd::UserDefaults::standard());
        controller->setRealTime(false);
        window->setRootView(view.get());
        controller->setJulianDate(kChartJD);
        // The screens are handed the model of this chart, as the program hands them its own.
        model = std::make_unique<app::ChartModel>();
        model->attach(controller.get());
        ListMgr::setSkyDatabase(Sky::shared().database());
        ListMgr::setChart(&chart()->editableMechanics());
        std::string pattern = (std::filesystem::temp_directory_path() / "zenithara-info-bundle-XXXXXX").string();
        bundle = mkdtemp(pattern.data());
        info::ObjectInfoViewController::setBundleDirectory(bundle.string());
        setTheme(kit::AppTheme::kDefault);
        fnd::UserDefaults::standard().setBool(info::ObjectInfoViewController::kShowDescriptionsKey, true);
    }
    void TearDown() override
    {
        closeAlerts();
        // Every window is hidden before any goes; the windows without a parent go first, each with
        // the menus and dialogs it holds, then any left: a menu or dialog deleted apart from the
        // window that holds it, in the set's order, took its actions off a navigation bar already
        // deleted.
        for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) windows.emplace_back(w);
        for (const QPointer<QWidget>& w : windows)
            if (w && !w->parentWidget()) delete w.data();
        for (const QPointer<QWidget>& w : windows) delete w.data();
        QApplication::processEvents();
        // The screens go before the model they were handed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        info::ObjectInfoViewController::setBundleDirectory({});
        info::ObjectInfoViewController::setURLOpener(nullptr);
        info::ObjectInfoViewController::setImageViewer(nullptr);
        info::ObjectInfoViewController::setMessageHandler(nullptr);
        setTheme(kit::AppTheme::kDefault);
        ListMgr::setChart(nullptr);
        if (window) window->setRootView(nullptr);
        model.reset();
        controller.reset();
        view.reset();
        fnd::RunLoop::main().runFor(1);
        std::filesystem::remove_all(bundle);
    }
    CSkyChart* chart() const { return view->chart(); }
    // What the screens under test are handed: the chart's model, without a delegate.
    info::InfoContext context() const
    {
        return {*model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
    }
    // The observing records resolve their objects in this sky.
    void useObservingRecords() const
    {
        app::RegisterObservingRecordClasses();
        app::SkyDatabaseCatalogue::installFor(Sky::shared().database(), chart());
    }
    // A theme change as the application makes it: the cells' colours are taken again.
    static void setTheme(int theme)
    {
        kit::AppTheme::setAppTheme(theme);
        kit::KVTableViewCell::appThemeChanged();
    }
    // Writes a file of the bundle.
    void bundleFile(const std::string& relative, const std::string& content = "<html><body>x</body></html>") const
    {
        const auto path = bundle / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    // The ID of the first object the text finds.
    SkyObjectID find(const char* text) const
    {
        SkyObjectID ids[16];
        Sky::shared().database()->resetSearchFilter();
        const int n = Sky::shared().database()->searchByText(text, ids, 16);
        EXPECT_GE(n, 1) << text;
        return ids[0];
    }
    // The open alerts' "title: message" texts, and closing them.
    static QStringList alerts()
    {
        fnd::RunLoop::main().runFor(0);
        QStringList texts;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* alert = dynamic_cast<kit::KVAlertController*>(w); alert && alert->isVisible())
                texts << alert->text().remove(QRegularExpression("<[^>]*>")) + ": " + alert->informativeText();
        return texts;
    }
    static void closeAlerts()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* alert = dynamic_cast<kit::KVAlertController*>(w)) alert->close();
    }

    // Tests against the object server run on the real clock (the client's retries wait on it).
    bool virtualClock = true;
    std::unique_ptr<ui::Window> window;
    std::unique_ptr<app::ChartView> view;
    std::unique_ptr<app::ChartViewController> controller;
    std::unique_ptr<app::ChartModel> model;
    std::filesystem::path bundle;
};

}  // namespace infotest
