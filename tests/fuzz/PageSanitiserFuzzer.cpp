// libFuzzer target over the whole path of a page the program shows: the page sanitiser, then
// Qt's rich-text parser and layout. The document laid out must keep the sanitiser's bounds as
// Qt built it (tables nested no deeper than 4, lists no deeper than 32), whatever the page hides
// from a reader that ends tags elsewhere than Qt's parser does.
#include "PageSanitiser.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int TableNesting(QTextFrame* frame)
{
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames()) deepest = std::max(deepest, TableNesting(child));
    return deepest + (qobject_cast<QTextTable*>(frame) ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const tonight::PageBounds bounds;
    const std::string page = tonight::SanitisePage(std::string_view(reinterpret_cast<const char*>(data), size));
    QTextDocument document;
    document.setHtml(QString::fromStdString(page));
    document.setTextWidth(480);
    (void)document.size();
    const int tables = TableNesting(document.rootFrame());
    int lists = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.textList()) lists = std::max(lists, block.textList()->format().indent());
    if (tables > bounds.maxTableNesting || lists > bounds.maxNesting) {
        std::fprintf(stderr, "laid out %d tables and %d lists deep from:\n%s\n", tables, lists, page.c_str());
        std::abort();
    }
    return 0;
}
