// A live chart for the settings screens: the chart view of the application core's tests (a
// headless surface over the small solar-system catalogue, the run loop on its virtual clock),
// a Qt application on the offscreen platform, and a Documents folder of the test's own.
#pragma once

#include "AppCoreFixture.h"
#include "AppTheme.h"
#include "ChartModel.h"
#include "KVNavigationController.h"
#include "KVTableViewCell.h"
#include "KVThemeStyle.h"
#include "Settings.h"
#include "SettingsViewController.h"
#include "TemporaryPaths.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"

#include <QApplication>
#include <QImage>
#include <QPointer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <unistd.h>

namespace settingstest {

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test process keeps its documents and preferences in a folder of its own, so that tests
// run side by side never write one another's settings document.
inline void UseOwnHome()
{
    static const bool once = [] {
        const char* base = std::getenv("ZENITHARA_HOME");
        static const std::string home =
            (base && *base ? std::string(base) : testpaths::TemporaryPath("zenithara-settings")) + "/run-" +
            std::to_string(getpid());
        setenv("ZENITHARA_HOME", home.c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(home); });
        return true;
    }();
    (void)once;
}

inline QApplication& TestApplication()
{
    UseOwnHome();
    static int argc = 1;
    static char name[] = "test_ZenitharaSettings";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

class SettingsFixture : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        // The screens drawn as the program draws them: the theme's palette and style sheet.
        kit::KVThemeStyle::install(TestApplication());
        useTheme(kit::AppTheme::kDefault);
        ChartViewFixture::SetUp();
        if (IsSkipped()) return;
        // The chart model the program hands the screens, on the test's chart.
        model = std::make_unique<app::ChartModel>();
        model->attach(controller.get());
        documents = kit::Utility::documentsDirectory();
        std::filesystem::remove_all(documents);
        std::filesystem::create_directories(documents);
        // The program's window, over which the settings and their alerts are shown.
        host = new QWidget;
        host->resize(1000, 700);
        host->show();
        // The first frame (drawn with an object selected) tells the chart its texture size limit,
        // which vets panoramas.
        const SkyObjectID sun = sky.bodyID(0);
        chart()->setSelectedObject(&sun);
        view->drawImmediately(true);
        ASSERT_GT(chart()->maxTextureSize(), 0);
    }
    void TearDown() override
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->parentWidget()) windows.append(top);
        }
        for (const QPointer<QWidget>& top : windows) delete top.data();
        useTheme(kit::AppTheme::kDefault);
        model.reset();
        ChartViewFixture::TearDown();
    }
    // A theme as the application applies it: the cells' cached colours are made anew.
    static void useTheme(int theme)
    {
        kit::AppTheme::setAppTheme(theme);
        kit::KVTableViewCell::appThemeChanged();
    }
    app::Settings& settings() const { return *controller->settings(); }

public:
    // A page on a navigation stack of its own, on screen; handed what it takes of the model, the
    // user's profile and the settings store (the process's own, as the program hands them).
    template <class Page>
    Page* open()
    {
        app::UserProfile& profile = app::UserProfile::userProfile();
        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        Page* page = nullptr;
        if constexpr (std::is_constructible_v<Page, app::ChartModel&, app::UserProfile&, fnd::UserDefaults&>)
            page = new Page(*model, profile, defaults);
        else if constexpr (std::is_constructible_v<Page, app::ChartModel&, app::UserProfile&>)
            page = new Page(*model, profile);
        else if constexpr (std::is_constructible_v<Page, app::ChartModel&, fnd::UserDefaults&>)
            page = new Page(*model, defaults);
        else if constexpr (std::is_constructible_v<Page, app::ChartModel&>)
            page = new Page(*model);
        else if constexpr (std::is_constructible_v<Page, fnd::UserDefaults&>)
            page = new Page(defaults);
        else
            page = new Page;
        stack = new kit::KVNavigationController(page);
        stack->resize(420, 640);
        stack->show();
        QApplication::processEvents();
        return page;
    }

protected:
    // Leaves the page (the stack closes).
    void close()
    {
        stack->close();
        QApplication::processEvents();
    }
    const ChartDocument& doc() const { return chart()->document(); }
    // Changes the chart's document through the model, as another screen would.
    void editDoc(const std::function<void(ChartDocument&)>& edit) const { model->changeDocument(edit); }
    // A PNG of width x height pixels, 8-bit RGBA when alpha is set.
    static void WritePng(const std::string& path, int width, int height, bool alpha = true)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        QImage image(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        image.fill(QColor(40, 90, 30, alpha ? 200 : 255));
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    }

    std::unique_ptr<app::ChartModel> model;
    std::string documents;
    QWidget* host = nullptr;
    kit::KVNavigationController* stack = nullptr;
};

}  // namespace settingstest
