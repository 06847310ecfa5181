// Pages the program lays out from its own files or text (help pages, object descriptions, the
// browser's pages): read and sanitised on the background queue, so that the window's thread waits
// neither on the file nor on the sanitiser, then handed to the screen on the main loop.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>

class QTextDocument;

namespace tonight {

// The largest page or style sheet file read.
constexpr qint64 kMaxPageFileBytes = 4 << 20;

// The UTF-8 text of a file of at most maxBytes; empty when it cannot be read or is larger.
QString ReadBoundedText(const QString& path, qint64 maxBytes = kMaxPageFileBytes);

struct SanitisedPage {
    // The page, sanitised; empty when its file could not be read.
    QString html;
    // The first style sheet of the list that could be read, and its path ("" when none could).
    QString sheet;
    QString sheetPath;
};

// What a page is made of: a file (pagePath), or, when that is empty, the HTML given; and style
// sheet files, the first readable one taken.
struct PageSource {
    QString pagePath;
    std::string html;
    QStringList sheetPaths;
};

// How deep a laid-out document nests its tables and its lists.
struct DocumentDepth {
    int tables = 0;
    int lists = 0;
};
DocumentDepth DepthOf(const QTextDocument& document);

// The page sanitised, then checked against the document Qt's rich-text parser builds from it: a
// page whose document still nests tables or lists beyond the sanitiser's bounds (the parser wraps
// stray cells in tables the sanitiser cannot always foresee) is shown as its plain text instead.
QString SanitisedHtml(std::string_view html);

// Reads and sanitises the page on the background queue and calls show with it on the main loop,
// unless receiver has gone by then.
void SanitiseInBackground(QObject* receiver, PageSource source, std::function<void(const SanitisedPage&)> show);

}  // namespace tonight
