#include "TextSystem.h"

#include <pango/pangocairo.h>

namespace gfx {

namespace {

struct ThreadTextContext {
    PangoContext* context = nullptr;

    ThreadTextContext()
    {
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context, FALSE);
    }
    ~ThreadTextContext() { g_object_unref(context); }
};

}  // namespace

PangoContext* textContext()
{
    thread_local ThreadTextContext holder;
    return holder.context;
}

}  // namespace gfx
