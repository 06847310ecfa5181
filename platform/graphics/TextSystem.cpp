#include "TextSystem.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

namespace gfx {

namespace {

// Loads fontconfig's configuration and font list once, on the thread that lays out the first
// text, before any Pango font map exists. A new font map starts a thread of Pango's own that runs
// the same initialisation and hands the result over through GLib's locks; when the configuration
// is already loaded that thread finds it ready and builds nothing, so no font data is made on one
// thread and read on another.
void LoadFontConfiguration()
{
    static const bool loaded = FcInit() == FcTrue;
    (void)loaded;
}

struct ThreadTextContext {
    PangoContext* context = nullptr;

    ThreadTextContext()
    {
        LoadFontConfiguration();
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
