// libFuzzer target over the calendar feed's readers: a reply's entries and the links of an
// entry's text. Every link found must be a web address the feed can parse, found once, and a
// long text must be read in one pass (a recursive pattern ran out of stack on long links).
#include "CalendarFeed.h"
#include "Calendars.h"
#include "CSkyTime.h"

#include <URL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> links = tonightscreen::CalendarFeed::linksInText(text);
    for (size_t i = 0; i < links.size(); ++i) {
        const std::string& link = links[i];
        if (!fnd::URL::parse(link)) {
            std::fprintf(stderr, "a link that is no web address: %s\n", link.c_str());
            std::abort();
        }
        if (std::find(links.begin(), links.begin() + static_cast<ptrdiff_t>(i), link) != links.begin() + i) {
            std::fprintf(stderr, "a link found twice: %s\n", link.c_str());
            std::abort();
        }
        (void)tonightscreen::CalendarFeed::isSettingsDocumentLink(link);
    }
    static const CSkyTime chart(kCalendarGregorian, 2461390.5, 0.0);
    for (const SkyEvent& event : tonightscreen::CalendarFeed::parseReply(chart, text)) (void)event;
    return 0;
}
