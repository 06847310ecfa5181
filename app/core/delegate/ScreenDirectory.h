// The screens the chart screen's menus and buttons open, one entry per screen: a key, the title
// the menus show and the function that opens it. Screens built in other libraries are joined by
// the program with one setOpener call each; an entry without an opener is shown disabled, with a
// tooltip saying the screen is not available yet.
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAbstractButton;
class QWidget;

namespace app {

class ScreenDirectory {
public:
    // Opens the screen over the given screen (the chart screen or a menu).
    using Opener = std::function<void(QWidget* from)>;
    struct Entry {
        std::string key;
        QString title;
        Opener opener;
    };

    // The process's directory, holding every entry the chart screen names.
    static ScreenDirectory& shared();

    void setOpener(const std::string& key, Opener opener);
    const Entry* entry(const std::string& key) const;
    bool isAvailable(const std::string& key) const;
    // Opens the entry's screen; false (and nothing happens) when it has no opener.
    bool open(const std::string& key, QWidget* from) const;
    const std::vector<Entry>& entries() const { return entries_; }
    // How often each entry was opened (through open()) since the process started: a walk of the
    // program's menus reads which screens an entry reached, and which ones none reached.
    const std::map<std::string, int>& openCounts() const { return openCounts_; }

    // "<title> is not available yet."
    static QString unavailableTooltip(const QString& title);
    // Enables the button with an empty tooltip when the entry can open, else disables it and
    // gives it the tooltip above.
    void describe(QAbstractButton& button, const std::string& key) const;

private:
    ScreenDirectory();
    Entry* find(const std::string& key);

    std::vector<Entry> entries_;
    mutable std::map<std::string, int> openCounts_;
};

}  // namespace app
