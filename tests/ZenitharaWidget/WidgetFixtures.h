// Documents of the shared suite for the widget's tests: days built as JSON, written into a suite
// file of the test's own home folder the way the application writes it (the document's text as
// the "WidgetData" string, the file replaced by a rename).
#pragma once

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QSaveFile>

#include <string>

namespace widgettest {

inline nlohmann::json Day(const std::string& date, const std::string& moonRise = "18:02")
{
    return {{"date", date},
            {"sun", {{"riseTime", "08:40"}, {"setTime", "16:54"}}},
            {"moon", {{"riseTime", moonRise}, {"setTime", "09:15"}, {"illumination", "Waxing Crescent"}}}};
}

inline nlohmann::json FullDay(const std::string& date)
{
    nlohmann::json day = Day(date);
    day["tonight"] = {{"title", "Geminids peak"}, {"body", "Up to 120 meteors an hour after midnight."}};
    day["upcomingEvents"] = {{{"title", "Moon at perigee"}, {"formattedTime", "03:12"}},
                             {{"title", "Mercury at greatest elongation"}, {"formattedTime", "14:00"}},
                             {{"title", "Io's shadow transit begins"}, {"formattedTime", "22:47"}}};
    return day;
}

inline std::string Iso(QDate date) { return date.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// A suite file of the test process's home folder.
inline std::string SuitePath(const std::string& name = "suite")
{
    const QString folder = QDir(qEnvironmentVariable("ZENITHARA_HOME", QDir::tempPath())).filePath("Preferences");
    QDir().mkpath(folder);
    // The test processes share one home and run side by side: each writes files of its own.
    return QDir(folder)
        .filePath(QString::fromStdString(name) + "." + QString::number(QCoreApplication::applicationPid()) + ".json")
        .toStdString();
}

// Replaces the suite's file with the document's text under "WidgetData" (other keys kept as given).
inline bool WriteSuiteText(const std::string& path, const std::string& documentText,
                           nlohmann::json suite = nlohmann::json::object())
{
    suite["WidgetData"] = documentText;
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const std::string text = suite.dump(2);
    file.write(text.data(), qint64(text.size()));
    return file.commit();
}

inline bool WriteSuite(const std::string& path, const nlohmann::json& document,
                       nlohmann::json suite = nlohmann::json::object())
{
    return WriteSuiteText(path, document.dump(2), std::move(suite));
}

}  // namespace widgettest
