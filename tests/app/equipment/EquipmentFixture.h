// The equipment screens over a live chart: the settings screens' fixture (a headless chart and its
// controller, the offscreen platform, the run loop on its virtual clock) with a signed-in user
// whose records are only pinned (the client's server is a closed local port), the profile's
// collections emptied before and after, and helpers that answer the alerts the screens show.
#pragma once

#include "SettingsFixture.h"

#include <CloudLog.h>
#include <Equipment.h>
#include <FOVIndicator.h>
#include <KVAlertController.h>
#include <ProfileCollections.h>
#include <RecordClasses.h>
#include <UserEquipment.h>
#include <UserProfile.h>

#include <Client.h>
#include <CTelescope.h>
#include <RunLoop.h>
#include <User.h>

#include <QAbstractButton>
#include <QTextDocumentFragment>

namespace equipmenttest {

// An alert's title and message, as the user reads them.
struct Alert {
    QString title, message;
    QStringList actions;
};

class EquipmentFixture : public settingstest::SettingsFixture {
protected:
    using ZNPFObjectList = app::ZNPFObjectClass::List;

    void SetUp() override
    {
        SettingsFixture::SetUp();
        if (IsSkipped()) return;
        app::RegisterObservingRecordClasses();
        cloud::Client::reset();
        cloud::Client::Configuration offline;
        offline.server = "http://127.0.0.1:9/1/";
        offline.localDatastorePath = documents + "/../store.sqlite";
        cloud::Client::configure(offline);
        nlohmann::json user = {{"objectId", "u1"}, {"username", "u1"}};
        cloud::Client::shared().setCurrentUser(
            std::dynamic_pointer_cast<cloud::User>(cloud::Object::fromServer("_User", user)));
        clearProfile();
        app::SetCloudLogSink([this](const std::string& line) { log.push_back(line); });
        // The telescope the chart draws the indicators around (none connected).
        chart()->setTelescope(&scope);
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            chart()->setTelescope(nullptr);
            app::SetCloudLogSink(nullptr);
            SettingsFixture::TearDown();
            clearProfile();
            cloud::Client::shared().setCurrentUser(nullptr);
            cloud::Client::reset();
            return;
        }
        SettingsFixture::TearDown();
    }
    static void clearProfile()
    {
        auto& profile = app::UserProfile::userProfile();
        for (const char* key :
             {"observations", "fovIndicators", "telescopes", "barlowReducers", "binoculars", "cameras", "eyepieces"})
            profile.collectionForKey(key).clear();
    }
    // The lines the cloud layer writes that name part (pins and saves name the record).
    size_t logged(const std::string& part) const
    {
        return size_t(std::count_if(log.begin(), log.end(),
                                    [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    }
    std::vector<std::string> log;
    CTelescope scope;
    static app::UserProfile& profile() { return app::UserProfile::userProfile(); }
    static ZNPFObjectList& indicators() { return app::records::FOVIndicators(profile()); }

    // A user item of the type with the values, added to the user's equipment.
    app::UserEquipment::Ptr addItem(const char* type, std::initializer_list<std::pair<const char*, float>> values,
                                    const char* name)
    {
        auto item = app::Equipment::createUserEquipmentForType(type);
        for (auto [key, value] : values) item->setFloatProperty_forKey(value, key);
        item->setName(name);
        bool added = false;
        app::records::AddEquipment(profile(), item, [&](bool ok, const fnd::Error*) { added = ok; });
        settle();
        EXPECT_TRUE(added) << name;
        return item;
    }
    // A custom indicator added to the user's list.
    app::FOVIndicator::Ptr addIndicator(float width, float height = 0)
    {
        auto fov = app::FOVIndicator::create();
        fov->makeCustomWithFOV(width);
        fov->setCustomFOVHeight(height);
        fov->setFovOn(false);
        fov->setObject("sortOrder", 0);
        profile().addFOVIndicator_withBlock(fov, nullptr);
        settle();
        return fov;
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            fnd::RunLoop::main().runFor(0.01);
            QApplication::processEvents();
        }
    }
    // The visible alert, answered with the action titled answer (none: closed).
    static std::optional<Alert> answerAlert(const QString& answer = {})
    {
        settle();
        for (QWidget* top : QApplication::allWidgets()) {
            auto* alert = dynamic_cast<kit::KVAlertController*>(top);
            if (!alert || !alert->isVisible()) continue;
            Alert shown{QTextDocumentFragment::fromHtml(alert->text()).toPlainText(), alert->informativeText(),
                        alert->actionTitles()};
            if (shown.message.isEmpty()) shown.message = shown.title;
            bool answered = false;
            for (QAbstractButton* button : alert->buttons())
                if (!answer.isEmpty() && button->text() == answer) {
                    button->click();
                    answered = true;
                    break;
                }
            if (!answered) alert->close();
            settle();
            return shown;
        }
        return std::nullopt;
    }
    // A page pushed on the stack of the screen opened by open().
    template <class Page>
    Page* top() const
    {
        return dynamic_cast<Page*>(stack->topViewController());
    }
    // Writes the picture of the open stack's window to build/pictures/equipment/<name>-day|night.
    void picture(const std::string& name, bool night)
    {
        settle();
        const QImage image = stack->grab().toImage();
        const std::string folder = ZENITHARA_BINARY_DIR "/pictures/equipment/";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(image.save(QString::fromStdString(folder + name + (night ? "-night.png" : "-day.png"))));
    }
};

}  // namespace equipmenttest
