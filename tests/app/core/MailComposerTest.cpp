// The mail program as the program starts it (xdg-email, here a script of the test's own in front
// of PATH): a message whose program fails is reported with the program's reason, its attachment's
// folder removed, and "Save As…" offered; one the program takes carries the attachment; a link
// whose program is missing says so. Nothing leaves the machine.
#include "KVAlertController.h"
#include "MailComposer.h"
#include "QtTestApplication.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QTextDocumentFragment>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Shown {
    QString title, message;
    QStringList actions;
};

// The first alert shown (then closed); empty when none came within a minute.
Shown WaitForAlert()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* alert = dynamic_cast<kit::KVAlertController*>(widget);
            if (!alert || !alert->isVisible()) continue;
            Shown shown{QTextDocumentFragment::fromHtml(alert->text()).toPlainText(), alert->informativeText(), {}};
            for (QAbstractButton* button : alert->buttons()) shown.actions << button->text();
            alert->close();
            QApplication::processEvents();
            return shown;
        }
        QThread::msleep(5);
    }
    return {};
}

bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

class MailProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        folder = fs::temp_directory_path() / ("mail-program-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "bin");
        fs::create_directories(folder / "tmp");
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        savedTemp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        setenv("PATH", ((folder / "bin").string() + ":" + savedPath).c_str(), 1);
        // The attachments' folders go under a temporary folder of the test's own.
        setenv("TMPDIR", (folder / "tmp").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", savedPath.c_str(), 1);
        if (savedTemp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", savedTemp.c_str(), 1);
        fs::remove_all(folder);
    }
    // An xdg-email of the test's own with the script's body.
    void mailProgram(const std::string& body)
    {
        const fs::path script = folder / "bin" / "xdg-email";
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    bool temporaryFolderEmpty() const { return fs::is_empty(folder / "tmp"); }

    fs::path folder;
    std::string savedPath, savedTemp;
};

app::MailComposer::Message List()
{
    app::MailComposer::Message message;
    message.subject = "Zenithara Observing List: Autumn";
    message.htmlBody = "<p>The list</p>";
    message.attachment = "SkyList\nM31\n";
    message.mimeType = "application/x-zenithara_list";
    message.fileName = "Autumn.skylist";
    return message;
}

TEST_F(MailProgram, AFailureIsReportedItsFolderRemovedAndSavingOffered)
{
    // xdg-email with no mail program set up: its own words on standard error, exit code 3.
    mailProgram("echo \"xdg-email: no method available for opening 'mailto:'\" >&2\nexit 3");
    app::MailComposer::defaultServices().compose(List());
    const Shown failed = WaitForAlert();
    EXPECT_EQ(failed.title, app::MailComposer::kFailureTitle);
    EXPECT_TRUE(failed.message.contains("no method available for opening")) << failed.message.toStdString();
    EXPECT_TRUE(failed.message.contains("Autumn.skylist"));
    EXPECT_TRUE(failed.actions.contains("Save As…")) << failed.actions.join(", ").toStdString();
    EXPECT_TRUE(temporaryFolderEmpty()) << "the attachment's folder stays behind";

    // A program that exits without a word still gives a reason.
    mailProgram("exit 4");
    app::MailComposer::defaultServices().compose(List());
    const Shown silent = WaitForAlert();
    EXPECT_EQ(silent.title, app::MailComposer::kFailureTitle);
    EXPECT_TRUE(silent.message.contains("code 4")) << silent.message.toStdString();
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(MailProgram, AMessageTheProgramTakesCarriesTheAttachment)
{
    const fs::path copy = folder / "sent.skylist";
    // The arguments as the program gets them: the file after --attach is copied aside.
    mailProgram("while [ $# -gt 0 ]; do if [ \"$1\" = --attach ]; then cp \"$2\" '" + copy.string() +
                "'; fi; shift; done\nexit 0");
    app::MailComposer::defaultServices().compose(List());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(copy); }));
    std::ifstream in(copy);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), List().attachment);
}

TEST_F(MailProgram, ALinkWithoutAMailProgramSaysSo)
{
    // No xdg-email anywhere on PATH.
    setenv("PATH", (folder / "bin").c_str(), 1);
    app::MailComposer::mailLink("The eclipse", "https://example.org/event");
    const Shown shown = WaitForAlert();
    EXPECT_EQ(shown.title, app::MailComposer::kFailureTitle);
    EXPECT_TRUE(shown.message.contains("could not be started")) << shown.message.toStdString();
    EXPECT_TRUE(shown.message.contains("Copy Link"));
}

}  // namespace
