#include "EngineTranslation.h"

#include "EngineStrings.h"
#include "StringTable.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace kit {

namespace {

// Tables by engine language index. A table, once handed out, lives as long as the process, so a
// translation in progress on another thread never loses it when the folder changes.
struct TableRegistry {
    std::mutex mutex;
    std::string folder = ZENITHARA_RESOURCES_DIR;
    std::array<std::atomic<const StringTable*>, kEngineLanguageCount> tables{};
    std::vector<std::unique_ptr<StringTable>> loaded;
};

TableRegistry& Registry()
{
    static TableRegistry registry;
    return registry;
}

const StringTable& TableForLanguage(int index)
{
    TableRegistry& registry = Registry();
    if (const StringTable* table = registry.tables[index].load(std::memory_order_acquire)) return *table;
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (const StringTable* table = registry.tables[index].load(std::memory_order_relaxed)) return *table;
    auto table = std::make_unique<StringTable>();
    table->load(registry.folder + "/strings/" + EngineLanguageLocaleCode(index) + ".lproj/CSkyClasses.strings");
    const StringTable* ready = table.get();
    registry.loaded.push_back(std::move(table));
    registry.tables[index].store(ready, std::memory_order_release);
    return *ready;
}

// ---------------------------------------------------------------------------------------------
// UTF-8

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the well-formed sequence at text[at] (no overlong forms, surrogates or values above
// U+10FFFF) and advances at past it; kInvalid, with at unchanged, for anything else.
char32_t DecodeAt(std::string_view text, size_t& at)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    size_t extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                   : lead >= 0xE0 && lead <= 0xEF ? 2
                   : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                  : 0;
    if (extra == 0 || text.size() - at <= extra) return kInvalid;
    char32_t code = lead & (0x3F >> extra);
    for (size_t i = 1; i <= extra; i++) {
        unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) return kInvalid;
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kInvalid;
    at += extra + 1;
    return code;
}

bool IsValidUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();)
        if (DecodeAt(text, at) == kInvalid) return false;
    return true;
}

// White space and line breaks: the Unicode space separators, the C0 controls tab to carriage
// return, next line, and the line and paragraph separators.
bool IsWhiteOrNewline(char32_t c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text without white space and line breaks at either end; a byte that is not well-formed
// UTF-8 counts as content.
std::string_view Trim(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size()) {
        size_t after = begin;
        if (!IsWhiteOrNewline(DecodeAt(text, after))) break;
        begin = after;
    }
    size_t end = text.size();
    while (end > begin) {
        size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        size_t after = start;
        char32_t last = DecodeAt(text, after);
        if (after != end || !IsWhiteOrNewline(last)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// The next buffer of the calling thread's ring.
std::string& NextResultBuffer()
{
    thread_local std::array<std::string, kTranslationRingSize> ring;
    thread_local size_t next = 0;
    std::string& buffer = ring[next];
    next = (next + 1) % kTranslationRingSize;
    return buffer;
}

}  // namespace

void SetStringTablesFolder(const std::string& resourcesFolder)
{
    TableRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.folder = resourcesFolder;
    for (auto& table : registry.tables) table.store(nullptr, std::memory_order_release);
}

const char* TranslateEngineString(const char* text)
{
    int language = GetEngineLanguage();
    if (language <= 0 || language >= kEngineLanguageCount || !text || !*text) return text;
    std::string_view input(text);
    if (!kit::IsValidUtf8(input)) return text;
    try {
        const std::string* found = kit::TableForLanguage(language).find(input);
        std::string_view core = kit::Trim(input);
        std::string& result = kit::NextResultBuffer();
        if (core.empty()) {
            result.assign(input);
        } else {
            // The input's own leading and trailing blanks and line breaks frame the translation.
            size_t lead = core.data() - input.data();
            result.assign(input.substr(0, lead));
            result.append(kit::Trim(found ? std::string_view(*found) : input));
            result.append(input.substr(lead + core.size()));
        }
        return result.c_str();
    } catch (...) {
        return text;  // out of memory: the English text is the best answer left
    }
}

void InstallEngineTranslation()
{
    EngineBridge bridge;
    bridge.localizeString = TranslateEngineString;
    InstallEngineBridge(bridge);
}

}  // namespace kit
