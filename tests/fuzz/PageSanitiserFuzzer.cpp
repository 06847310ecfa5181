// libFuzzer target over the whole path of a page the program shows: the page sanitiser and the
// check of the document Qt's rich-text parser builds from its output, then Qt's layout. The
// document laid out must keep the sanitiser's bounds (tables nested no deeper than 4, lists no
// deeper than 32), whatever the page hides from a reader that ends tags elsewhere than Qt's
// parser does.
#include "PageSanitiser.h"
#include "SanitisedPage.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const tonight::PageBounds bounds;
    const QString page = tonight::SanitisedHtml(std::string_view(reinterpret_cast<const char*>(data), size));
    QTextDocument document;
    document.setHtml(page);
    document.setTextWidth(480);
    (void)document.size();
    const tonight::DocumentDepth depth = tonight::DepthOf(document);
    if (depth.tables > bounds.maxTableNesting || depth.lists > bounds.maxNesting) {
        std::fprintf(stderr, "laid out %d tables and %d lists deep from:\n%s\n", depth.tables, depth.lists,
                     page.toStdString().c_str());
        std::abort();
    }
    return 0;
}
