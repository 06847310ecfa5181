/*
 * Turns the raw text of a page into HTML that the window can lay out, doing the file reading, tag
 * flattening and a trial parse on the background queue. SanitiseInBackground reads the source,
 * passes it through SanitisedHtml and posts the result to the main loop. SanitisedHtml parses its
 * own output once and measures it with DepthOf before accepting it.
 */
#include "SanitisedPage.h"

#include "DispatchQueue.h"
#include "PageSanitiser.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>

#include <memory>

namespace tonight {

QString ReadBoundedText(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    // An empty path, a file that will not open and one over the limit give the same empty string,
    // so callers cannot tell them apart.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > maxBytes) return {};
    return QString::fromUtf8(file.read(maxBytes));
}

namespace {

// A plain frame passes its children's depth up unchanged and a table adds one, so a table in a
// cell of another table gives 1 + 1 = 2 at the root.
int TableNesting(const QTextFrame* frame)
{
    int deepest = 0;
    for (const QTextFrame* child : frame->childFrames()) deepest = std::max(deepest, TableNesting(child));
    return deepest + (qobject_cast<const QTextTable*>(frame) ? 1 : 0);
}

}  // namespace

DocumentDepth DepthOf(const QTextDocument& document)
{
    DocumentDepth depth;
    depth.tables = TableNesting(document.rootFrame());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (const QTextList* list = block.textList()) depth.lists = std::max(depth.lists, list->format().indent());
    return depth;
}

QString SanitisedHtml(std::string_view html)
{
    const PageBounds bounds;
    const QString sanitised = QString::fromStdString(SanitisePage(html, bounds));
    // Parsing builds the document's frames and lists without laying it out, which is the slow part.
    QTextDocument document;
    document.setHtml(sanitised);
    const DocumentDepth depth = DepthOf(document);
    if (depth.tables <= bounds.maxTableNesting && depth.lists <= bounds.maxNesting) return sanitised;
    return Qt::convertFromPlainText(document.toPlainText());
}

void SanitiseInBackground(QObject* receiver, PageSource source, std::function<void(const SanitisedPage&)> show)
{
    fnd::DispatchQueue::global().async(
        [receiver = QPointer<QObject>(receiver), source = std::move(source), show = std::move(show)]() mutable {
            auto page = std::make_shared<SanitisedPage>();
            const std::string html =
                source.pagePath.isEmpty() ? std::move(source.html) : ReadBoundedText(source.pagePath).toStdString();
            if (!html.empty()) page->html = SanitisedHtml(html);
            for (const QString& path : source.sheetPaths) {
                page->sheet = ReadBoundedText(path);
                if (page->sheet.isEmpty()) continue;
                page->sheetPath = path;
                break;
            }
            // The pointer is tested on the main loop just before the call, because receiver may be
            // deleted while the page is being read.
            fnd::DispatchQueue::main().async([receiver, page, show = std::move(show)] {
                if (receiver) show(*page);
            });
        });
}

}  // namespace tonight
