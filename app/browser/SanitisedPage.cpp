#include "SanitisedPage.h"

#include "DispatchQueue.h"
#include "PageSanitiser.h"

#include <QFile>

#include <memory>

namespace tonight {

QString ReadBoundedText(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > maxBytes) return {};
    return QString::fromUtf8(file.read(maxBytes));
}

void SanitiseInBackground(QObject* receiver, PageSource source, std::function<void(const SanitisedPage&)> show)
{
    fnd::DispatchQueue::global().async(
        [receiver = QPointer<QObject>(receiver), source = std::move(source), show = std::move(show)]() mutable {
            auto page = std::make_shared<SanitisedPage>();
            const std::string html =
                source.pagePath.isEmpty() ? std::move(source.html) : ReadBoundedText(source.pagePath).toStdString();
            if (!html.empty()) page->html = QString::fromStdString(SanitisePage(html));
            for (const QString& path : source.sheetPaths) {
                page->sheet = ReadBoundedText(path);
                if (page->sheet.isEmpty()) continue;
                page->sheetPath = path;
                break;
            }
            fnd::DispatchQueue::main().async([receiver, page, show = std::move(show)] {
                if (receiver) show(*page);
            });
        });
}

}  // namespace tonight
