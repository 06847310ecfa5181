// The widget's window: it shows the timeline's entry of the moment, moves to the next entry at
// its date, redraws when the application rewrites the suite, and opens the address of the link
// area clicked (a drag opens nothing). The host program's --render draws one entry.
#include "WidgetFixtures.h"
#include "WidgetWindow.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace widget;
using nlohmann::json;
using widgettest::Day;
using widgettest::FullDay;

QDateTime At(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

class WidgetWindowTest : public ::testing::Test {
protected:
    std::unique_ptr<WidgetWindow> open(WidgetFamily family)
    {
        const std::string file = path;
        Provider provider([file] { return WidgetStorage(file); }, QTimeZone("Europe/Paris"));
        return std::make_unique<WidgetWindow>(family, provider, path, [this] { return now; });
    }
    const std::string path = widgettest::SuitePath("group.window");
    QDateTime now = At("2026-12-16T10:00:00Z");
};

TEST_F(WidgetWindowTest, ShowsTheEntryOfTheMomentAndTheNextAtMidnight)
{
    ASSERT_TRUE(
        widgettest::WriteSuite(path, json{{"dates", {Day("2026-12-16", "17:05"), Day("2026-12-17", "18:02")}}}));
    const auto window = open(WidgetFamily::small);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnBottomHint);
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);  // no taskbar entry
    EXPECT_EQ(window->size(), QSize(170, 170));
    // It starts in the screen's top right corner, not where a program's window would cover it.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->pos(),
              QPoint(room.right() + 1 - 170 - WidgetWindow::kDesktopMargin, room.top() + WidgetWindow::kDesktopMargin));
    EXPECT_EQ(window->shownEntry().dailyData.moon.riseTime, "17:05");
    EXPECT_EQ(window->nextChange(), At("2026-12-16T23:00:00Z"));

    now = At("2026-12-16T23:00:00Z");
    window->showCurrentEntry();  // what the timer does at that date
    EXPECT_EQ(window->shownEntry().dailyData.moon.riseTime, "18:02");
    // After the last entry: the timeline is read again at the next local midnight.
    EXPECT_EQ(window->nextChange(), At("2026-12-17T23:00:00Z"));
}

TEST_F(WidgetWindowTest, RedrawsWhenTheApplicationRewritesTheSuite)
{
    ASSERT_TRUE(widgettest::WriteSuite(path, json{{"dates", {Day("2026-12-16", "17:05")}}}));
    const auto window = open(WidgetFamily::medium);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const int reloads = window->reloadCount();
    // Written the way the application writes its preferences: a new file renamed over the old.
    ASSERT_TRUE(widgettest::WriteSuite(path, json{{"dates", {FullDay("2026-12-16")}}}));
    QTRY_VERIFY_WITH_TIMEOUT(window->shownEntry().dailyData.tonight.has_value(), 10000);
    EXPECT_GT(window->reloadCount(), reloads);
    const int paints = window->paintCount();
    QTRY_VERIFY_WITH_TIMEOUT(window->paintCount() > paints, 10000);
    // And again: the watch survives the replaced file.
    ASSERT_TRUE(widgettest::WriteSuite(path, json{{"dates", {Day("2026-12-16", "17:06")}}}));
    QTRY_COMPARE_WITH_TIMEOUT(window->shownEntry().dailyData.moon.riseTime, std::string("17:06"), 10000);
    // A document that cannot be read leaves the blank day, not a crash.
    ASSERT_TRUE(widgettest::WriteSuiteText(path, std::string("{\"dates\": [{}]}")));
    QTRY_COMPARE_WITH_TIMEOUT(window->shownEntry().dailyData.moon.riseTime, std::string(""), 10000);
}

TEST_F(WidgetWindowTest, ClicksOpenTheirLinkAndDragsMove)
{
    ASSERT_TRUE(widgettest::WriteSuite(path, json{{"dates", {FullDay("2026-12-16")}}}));
    const auto window = open(WidgetFamily::large);
    std::vector<std::string> opened;
    window->setOpener([&](const std::string& url) { opened.push_back(url); });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // Each link area, clicked at a point that no inner area covers.
    const std::vector<std::pair<QPoint, std::string>> clicks = {
        {window->drawing().links[0].rect.topLeft().toPoint() + QPoint(2, 2), kSunAndMoonURL},
        {window->drawing().links[1].rect.center().toPoint(), kCalendarURL},
        {window->drawing().links[2].rect.center().toPoint(), kEventsURL},
        {window->drawing().links[3].rect.center().toPoint(), kEventURL},
        {window->drawing().links[5].rect.center().toPoint(), kEventURL},
    };
    for (const auto& [point, url] : clicks) {
        opened.clear();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, point);
        EXPECT_EQ(opened, std::vector<std::string>{url}) << url;
    }
    // Outside every area: nothing.
    opened.clear();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(3, 378));
    EXPECT_TRUE(opened.empty());

    // A drag moves the window and opens nothing.
    const QPoint start = window->pos();
    const QPoint inside = window->drawing().links[1].rect.center().toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, inside);
    QMouseEvent move(QEvent::MouseMove, QPointF(inside + QPoint(40, 25)),
                     QPointF(window->mapToGlobal(inside + QPoint(40, 25))), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(window.get(), &move);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, inside + QPoint(40, 25));
    EXPECT_EQ(window->pos(), start + QPoint(40, 25));
    EXPECT_TRUE(opened.empty());
}

// A click hands its address to the application, started with it; without the application the
// card says so and nothing else is started (no desktop opener, whose fallback is a web browser).
TEST_F(WidgetWindowTest, ALinkGoesToTheApplicationOrSaysItIsNotInstalled)
{
    ASSERT_TRUE(widgettest::WriteSuite(path, json{{"dates", {FullDay("2026-12-16")}}}));
    const auto window = open(WidgetFamily::large);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(window->notice().isEmpty());
    // The application: a script that writes down its arguments.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath("zenithara"), record = folder.filePath("arguments");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(record).toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    window->setProgram(program);
    const QPoint calendar = window->drawing().links[1].rect.center().toPoint();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, calendar);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().trimmed().toStdString(), kCalendarURL);
    EXPECT_TRUE(window->notice().isEmpty());

    // Not installed: the card says so, over its entry.
    const QImage before = window->grab().toImage();
    window->setProgram({});
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, calendar);
    EXPECT_TRUE(window->notice().contains("not installed")) << window->notice().toStdString();
    EXPECT_NE(window->grab().toImage(), before) << "the notice is drawn";
}

// Before the application's first run (no document yet) the card says how to fill it, in the
// window and in the host's picture; the application's first write takes the notice away.
TEST_F(WidgetWindowTest, BeforeTheFirstRunTheCardSaysHowToFillIt)
{
    QFile::remove(QString::fromStdString(path));
    const auto window = open(WidgetFamily::medium);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->notice(), FirstRunNotice());
    const QImage hinted = window->grab().toImage();
    const QImage blank = RenderEntry(window->shownEntry(), WidgetFamily::medium, hinted.devicePixelRatio());
    // The notice's white text: pixels that the blank card does not have.
    int white = 0;
    const QImage a = hinted.convertToFormat(QImage::Format_RGB32), b = blank.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (qGray(a.pixel(x, y)) > 200 && qGray(b.pixel(x, y)) < 200) ++white;
    EXPECT_GT(white, 100) << "the notice's text is drawn";
    QDir().mkpath(QStringLiteral(ZENITHARA_TEST_OUTPUT_DIR));
    hinted.save(QStringLiteral(ZENITHARA_TEST_OUTPUT_DIR "/widget-first-run.png"));

    ASSERT_TRUE(widgettest::WriteSuite(path, json{{"dates", {Day("2026-12-16")}}}));
    QTRY_VERIFY_WITH_TIMEOUT(window->notice().isEmpty(), 10000);
}

TEST(WidgetHost, RendersOneEntryIntoAPicture)
{
    const std::string suite = widgettest::SuitePath("group.host");
    ASSERT_TRUE(widgettest::WriteSuite(suite, json{{"dates", {Day("2026-12-16"), FullDay("2026-12-17")}}}));
    const QString out = QString::fromStdString(std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/widget-host-large.png");
    QDir().mkpath(QStringLiteral(ZENITHARA_TEST_OUTPUT_DIR));
    QFile::remove(out);
    const auto run = [](const QStringList& arguments) {
        QProcess program;
        program.start(QStringLiteral(ZENITHARA_WIDGET_PROGRAM), arguments);
        EXPECT_TRUE(program.waitForFinished(60000));
        return program.exitCode();
    };
    EXPECT_EQ(run({"--family", "large", "--render", out, "--now", "2026-12-17T12:00:00", "--suite",
                   QString::fromStdString(suite), "--scale", "1"}),
              0);
    const QImage picture(out);
    EXPECT_EQ(picture.size(), QSize(364, 382));
    // A moment outside the stored days draws an empty card, and says so.
    QProcess outside;
    outside.start(QStringLiteral(ZENITHARA_WIDGET_PROGRAM),
                  {"--family", "large", "--render", out, "--now", "2027-01-05T12:00:00", "--suite",
                   QString::fromStdString(suite), "--scale", "1"});
    ASSERT_TRUE(outside.waitForFinished(60000));
    EXPECT_EQ(outside.exitCode(), 0);
    EXPECT_TRUE(outside.readAllStandardError().contains("no stored day for 2027-01-05"));
    EXPECT_EQ(run({"--family", "huge", "--render", out}), 2);
    EXPECT_EQ(run({"--family", "small", "--render", out, "--now", "yesterday"}), 2);
}

}  // namespace
