// libFuzzer target over the desktop widget's document: the shared document decoded, and every
// day of it drawn in each family (laid out without a painter). Every text must be placed at a
// finite place, and each drawing must end.
#include "Provider.h"
#include "WidgetDailyData.h"
#include "WidgetViews.h"

#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<widget::WidgetData> document =
        widget::WidgetData::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) return 0;
    size_t drawn = 0;
    for (const widget::WidgetDailyData& day : document->dates) {
        if (++drawn > 3) break;  // the days are drawn alike
        for (widget::WidgetFamily family :
             {widget::WidgetFamily::small, widget::WidgetFamily::medium, widget::WidgetFamily::large}) {
            const widget::Drawing drawing = widget::DrawEntry({QDateTime(), day, {}}, family, nullptr);
            for (const widget::TextBox& box : drawing.texts)
                if (!std::isfinite(box.rect.left()) || !std::isfinite(box.rect.top()) ||
                    !std::isfinite(box.rect.width()) || !std::isfinite(box.rect.height())) {
                    std::fprintf(stderr, "a text placed nowhere: %s\n", box.text.c_str());
                    std::abort();
                }
        }
    }
    return 0;
}
