/*
 * Keeps settings as a tree of named nodes and reads and writes it as lines of name=value text.
 * Nodes of one level are chained through next, and an object's contents hang from firstChild.
 * Reading goes from LineReader into ReadLevels, which keeps a stack of open objects and links each
 * node as soon as it is made; writing walks the tree recursively and escapes line breaks so that a
 * value stays on one line. The query functions look at one level and hand out pointers into the
 * tree, which end with the node or its value. Whoever holds the head of a list frees it with
 * DeleteCSettingsTree.
 */
#include "CSettings.h"

#include "EngineStrings.h"
#include "NumericLocale.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands in for a name or value whose copy could not be allocated, so that name is never null;
// never freed.
char gEmptyText[1] = {'\0'};

// Copies null as an empty string. The result may be the shared gEmptyText, so it has to be
// released with FreeText and not with free.
char* CopyText(const char* text)
{
    if (!text) text = "";
    size_t length = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(length));
    if (!copy) return gEmptyText;
    memcpy(copy, text, length);
    return copy;
}

void FreeText(char* text)
{
    if (text != gEmptyText) free(text);
}

// The list must not be null. The walk starts at the node given, so a caller that passes the node
// returned by its last append avoids rescanning the whole list.
CSettings* LastSibling(CSettings* list)
{
    while (list->next) list = list->next;
    return list;
}

CSettings* AppendNode(CSettings* list, CSettings* node)
{
    // A null node comes from a failed allocation; the list is left as it was.
    if (!node) return nullptr;
    LastSibling(list)->next = node;
    return node;
}

// The prefix must be in lower case, since only the text is folded. A text shorter than the prefix
// fails at its terminator, so nothing beyond it is read.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *prefix) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Nodes

CSettings::CSettings(const char* name, const char* value)
    : name(CopyText(name)), value(CopyText(value)), firstChild(nullptr), next(nullptr)
{}

// The new node takes over the children: deleting the tree deletes them too. A null value tells an
// object from a value node.
CSettings::CSettings(const char* name, CSettings* children)
    : name(CopyText(name)), value(nullptr), firstChild(children), next(nullptr)
{}

// Frees the node's own texts only; children and siblings are left to DeleteCSettingsTree.
CSettings::~CSettings()
{
    FreeText(name);
    if (value) FreeText(value);
}

// Loops over siblings and recurses only into children, so stack use grows with nesting depth and
// not with list length. The next pointer is read before the node that holds it is deleted.
void DeleteCSettingsTree(CSettings* list)
{
    while (list) {
        CSettings* following = list->next;
        DeleteCSettingsTree(list->firstChild);
        delete list;
        list = following;
    }
}

// ---------------------------------------------------------------------------------------------
// Building

CSettings* CSettings::appendString(CSettings* list, const char* name, const char* value)
{
    if (!list) return nullptr;
    return AppendNode(list, new (std::nothrow) CSettings(name, value));
}

// When this returns null the children have not been taken over and still belong to the caller.
CSettings* CSettings::appendObject(CSettings* list, const char* name, CSettings* children)
{
    if (!list) return nullptr;
    return AppendNode(list, new (std::nothrow) CSettings(name, children));
}

CSettings* CSettings::appendInt(CSettings* list, const char* name, int value)
{
    char text[256];
    snprintf(text, sizeof text, "%d", value);
    return appendString(list, name, text);
}

CSettings* CSettings::appendDouble(CSettings* list, const char* name, double value)
{
    char text[256];
    {
        // Keeps the decimal point a period whatever the locale, as getDouble expects; 0.1 is
        // written as 1.000000000000000e-01. Infinities come out as "inf" and "-inf", which
        // getDouble recognises.
        ClassicNumericScope classic;
        snprintf(text, sizeof text, "%.15e", value);
    }
    return appendString(list, name, text);
}

CSettings* CSettings::appendVector(CSettings* list, const char* name, float x, float y, float z)
{
    char text[256];
    {
        // A locale with a decimal comma would make the numbers run into the commas that separate
        // them, where getVector splits the text.
        ClassicNumericScope classic;
        snprintf(text, sizeof text, "%f,%f,%f", x, y, z);
    }
    return appendString(list, name, text);
}

// Gives the node a new value and deletes any children, so an object becomes a plain value.
// Pointers obtained earlier from getValue or getObject for this node are no longer valid
// afterwards.
void CSettings::setValue(CSettings* node, const char* text)
{
    if (!node || !text || text == node->value) return;
    // Copied before anything is freed, because the text may point into the old value or into a
    // child about to be deleted.
    char* copy = CopyText(text);
    if (node->value) FreeText(node->value);
    node->value = copy;
    DeleteCSettingsTree(node->firstChild);
    node->firstChild = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Queries

namespace {

template <typename Wanted>
int CountSiblings(const CSettings* list, const char* name, Wanted wanted)
{
    if (!name) return 0;
    int count = 0;
    for (; list; list = list->next)
        if (wanted(list) && strcmp(list->name, name) == 0) count++;
    return count;
}

}  // namespace

int CSettings::countNodes(const CSettings* list, const char* name)
{
    return CountSiblings(list, name, [](const CSettings*) { return true; });
}

int CSettings::countValues(const CSettings* list, const char* name)
{
    return CountSiblings(list, name, [](const CSettings* node) { return node->value != nullptr; });
}

// An object without children has a null firstChild and is not counted here, though countNodes
// counts it.
int CSettings::countObjects(const CSettings* list, const char* name)
{
    return CountSiblings(list, name, [](const CSettings* node) { return node->firstChild != nullptr; });
}

// Occurrences count from 0 among the nodes of this name on this level; nested objects are not
// searched.
CSettings* CSettings::findNode(const CSettings* list, const char* name, int occurrence)
{
    if (!name || occurrence < 0) return nullptr;
    // The occurrence number drops only on a name match, so 1 passes over the first match and
    // returns the second.
    for (; list; list = list->next)
        if (strcmp(list->name, name) == 0 && occurrence-- == 0) return const_cast<CSettings*>(list);
    return nullptr;
}

CSettings* CSettings::findFirstNode(const CSettings* list, const char* name) { return findNode(list, name, 0); }

CSettings* CSettings::getObject(const CSettings* list, const char* name, int occurrence)
{
    const CSettings* node = findNode(list, name, occurrence);
    return node ? node->firstChild : nullptr;
}

// Returns null for an object node as well as for a missing one, so the typed getters below give
// their default in both cases.
const char* CSettings::getValue(const CSettings* list, const char* name, int occurrence)
{
    const CSettings* node = findNode(list, name, occurrence);
    return node ? node->value : nullptr;
}

const char* CSettings::getString(const CSettings* list, const char* name, int occurrence, const char* defaultValue)
{
    const char* text = getValue(list, name, occurrence);
    return text ? text : defaultValue;
}

int CSettings::getInt(const CSettings* list, const char* name, int occurrence, int defaultValue)
{
    const char* text = getValue(list, name, occurrence);
    if (!text) return defaultValue;
    if (strcmp(text, "true") == 0) return 1;
    if (strcmp(text, "false") == 0) return 0;
    // Text without digits gives 0 and not the default. Values outside the range of int are
    // clamped: "3000000000" gives 2147483647.
    long number = strtol(text, nullptr, 10);
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return static_cast<int>(number);
}

double CSettings::getDouble(const CSettings* list, const char* name, int occurrence, double defaultValue)
{
    const char* text = getValue(list, name, occurrence);
    if (!text) return defaultValue;
    // Matches by prefix, so "Infinity" and "-INF" are accepted too.
    if (StartsWithNoCase(text, "-inf")) return -__builtin_inf();
    if (StartsWithNoCase(text, "inf")) return __builtin_inf();
    ClassicNumericScope classic;
    char* end = nullptr;
    double number = strtod(text, &end);
    // When strtod consumed nothing the text holds no number, and the default is returned, unlike
    // in getInt.
    return end == text ? defaultValue : number;
}

const float* CSettings::getVector(const CSettings* list, const char* name, int occurrence, float x, float y, float z)
{
    // One buffer per thread: the next call on the same thread overwrites the result, so copy the
    // components to keep them.
    thread_local float vector[3];
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    const char* text = getValue(list, name, occurrence);
    if (!text) return vector;
    ClassicNumericScope classic;
    // Stops at the first missing comma or number and leaves the remaining defaults in place:
    // "1.5,2" with defaults 0, 0, 9 gives 1.5, 2, 9.
    for (int i = 0; i < 3; i++) {
        if (i > 0) {
            if (*text != ',') break;
            ++text;
        }
        char* end = nullptr;
        float component = strtof(text, &end);
        if (end == text) break;
        vector[i] = component;
        text = end;
    }
    return vector;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// One line of the stream, without its ending, grown as needed up to kSettingsMaxLineLength.
class LineReader {
public:
    explicit LineReader(FILE* stream) : stream_(stream) {}
    ~LineReader() { free(buffer_); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    enum Result { kLine, kEnd, kTooLong, kNoMemory };

    // Takes bytes up to and including a line feed or carriage return; a carriage return and line
    // feed pair thus gives an empty second line. At the end of the stream a last line without an
    // ending is still returned.
    Result read()
    {
        size_t length = 0;
        int c;
        // The unlocked read relies on the caller holding the stream's lock, which ReadLevels takes
        // for the whole document.
        while ((c = getc_unlocked(stream_)) != EOF) {
            if (c == '\n' || c == '\r') break;
            if (length == kSettingsMaxLineLength) return kTooLong;
            // Keeps one byte spare for the terminator.
            if (length + 1 >= capacity_ && !grow()) return kNoMemory;
            buffer_[length++] = static_cast<char>(c);
        }
        if (c == EOF && length == 0) return kEnd;
        // An empty first line arrives here before any buffer exists, and the terminator still
        // needs a place.
        if (!buffer_ && !grow()) return kNoMemory;
        buffer_[length] = '\0';
        return kLine;
    }

    // The caller may change the text in place; the next read overwrites it and may move the
    // buffer.
    char* line() { return buffer_; }

private:
    // Doubles the buffer from 64 KiB up to the longest line plus its terminator. If realloc fails,
    // the old buffer stays in place for the destructor to free.
    bool grow()
    {
        size_t capacity = capacity_ ? capacity_ * 2 : 65536;
        if (capacity > kSettingsMaxLineLength + 1) capacity = kSettingsMaxLineLength + 1;
        char* bigger = static_cast<char*>(realloc(buffer_, capacity));
        if (!bigger) return false;
        buffer_ = bigger;
        capacity_ = capacity;
        return true;
    }

    FILE* stream_;
    char* buffer_ = nullptr;
    size_t capacity_ = 0;
};

// Decodes \n, \r and \\ in place; a backslash before any other character drops both, and a
// backslash at the very end is dropped.
void UnescapeInPlace(char* text)
{
    // The output never gets ahead of the input, since each escape shrinks to one character or
    // none.
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in != '\\') {
            *out++ = *in;
            continue;
        }
        // This can step onto the terminator; the break below then ends the loop before its
        // increment would move past the end of the text.
        char escaped = *++in;
        if (escaped == 'n')
            *out++ = '\n';
        else if (escaped == 'r')
            *out++ = '\r';
        else if (escaped == '\\')
            *out++ = '\\';
        else if (escaped == '\0')
            break;
    }
    *out = '\0';
}

// The list being filled at one nesting level: its object node (null at the top) and its ends.
struct OpenLevel {
    CSettings* object;
    CSettings* head;
    CSettings* tail;
};

// Appends through the stored tail, so long lists need no walk. The first node of a level also
// becomes the firstChild of the object that opened it.
void Link(OpenLevel& level, CSettings* node)
{
    if (level.tail)
        level.tail->next = node;
    else {
        level.head = node;
        if (level.object) level.object->firstChild = node;
    }
    level.tail = node;
}

// Turns lines into a tree with an explicit stack: "A=BeginObject", "B=1", "EndObject=A" give a
// node A with the child B. The text after "EndObject=" is not compared with the name of the open
// object.
CSettings* ReadLevels(FILE* stream, SettingsReadStatus& status)
{
    OpenLevel levels[kSettingsMaxDepth];
    int depth = 0;
    levels[0] = {nullptr, nullptr, nullptr};
    LineReader reader(stream);
    status = SettingsReadStatus::kOk;

    flockfile(stream);
    for (;;) {
        LineReader::Result result = reader.read();
        if (result == LineReader::kEnd) break;
        if (result != LineReader::kLine) {
            status =
                result == LineReader::kTooLong ? SettingsReadStatus::kLineTooLong : SettingsReadStatus::kOutOfMemory;
            break;
        }
        // The name begins after indentation, control bytes and a UTF-8 byte-order mark; a
        // name may begin with any other byte, "É" included. A line without "=" is no node.
        char* name = reader.line();
        for (;;) {
            // Zero is also below 33, so the test for the terminator keeps the loop from running
            // off the end of the line. The unsigned cast keeps bytes above 127 from counting as
            // negative.
            if (*name && static_cast<unsigned char>(*name) <= 32)
                ++name;
            else if (strncmp(name, "\xEF\xBB\xBF", 3) == 0)
                name += 3;
            else
                break;
        }
        // The first equals sign separates name and value; later ones belong to the value.
        char* equals = strchr(name, '=');
        if (!equals) continue;
        *equals = '\0';
        char* value = equals + 1;

        if (strcmp(name, "EndObject") == 0) {
            if (depth == 0) break;  // the end of the document
            --depth;
            continue;
        }
        // Tested on the raw text, before unescaping, so that the backslash WriteEscaped puts after
        // a literal "BeginObject" still marks it as a value.
        bool opensObject = strcmp(value, "BeginObject") == 0;
        if (!opensObject) UnescapeInPlace(value);
        // The cast selects the constructor that takes children; a bare nullptr would fit both
        // constructors.
        CSettings* node = opensObject ? new (std::nothrow) CSettings(name, static_cast<CSettings*>(nullptr))
                                      : new (std::nothrow) CSettings(name, value);
        if (!node) {
            status = SettingsReadStatus::kOutOfMemory;
            break;
        }
        Link(levels[depth], node);
        if (opensObject) {
            // The node is already linked at this point, so the cleanup after the loop frees it
            // with the rest.
            if (depth + 1 == kSettingsMaxDepth) {
                status = SettingsReadStatus::kTooDeep;
                break;
            }
            levels[++depth] = {node, nullptr, nullptr};
        }
    }
    funlockfile(stream);

    // Each node hangs from this head from the moment it is linked, so one call frees a partly read
    // document.
    CSettings* list = levels[0].head;
    if (status != SettingsReadStatus::kOk) {
        DeleteCSettingsTree(list);
        return nullptr;
    }
    // An empty document returns null, while one that ends inside an object still returns what was
    // read, with the status telling the caller.
    if (!list)
        status = SettingsReadStatus::kEmpty;
    else if (depth > 0)
        status = SettingsReadStatus::kUnclosedObject;
    return list;
}

}  // namespace

// Leaves the stream open for the caller to close; the status pointer may be null.
CSettings* ReadCSettings(FILE* stream, SettingsReadStatus* status)
{
    SettingsReadStatus result = SettingsReadStatus::kCannotOpen;
    CSettings* list = stream ? ReadLevels(stream, result) : nullptr;
    if (status) *status = result;
    return list;
}

CSettings* ReadCSettingsFile(const char* path, SettingsReadStatus* status)
{
    FILE* file = path ? fopen(path, "r") : nullptr;
    if (!file) {
        if (status) *status = SettingsReadStatus::kCannotOpen;
        return nullptr;
    }
    CSettings* list = ReadCSettings(file, status);
    fclose(file);
    return list;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Writes unescaped stretches in one piece: for "a", a line feed and "b" it writes "a", then a
// backslash and "n", then "b" by the final fputs.
void WriteEscaped(const char* value, FILE* stream)
{
    const char* run = value;
    for (const char* p = value; *p; ++p) {
        const char* escape = *p == '\n' ? "\\n" : *p == '\r' ? "\\r" : *p == '\\' ? "\\\\" : nullptr;
        if (!escape) continue;
        fwrite(run, 1, p - run, stream);
        fputs(escape, stream);
        run = p + 1;
    }
    fputs(run, stream);
    // A value that reads "BeginObject" would open an object when read back; a final lone
    // backslash, which the reader drops, keeps it a value.
    if (strcmp(value, "BeginObject") == 0) fputc('\\', stream);
}

}  // namespace

// Depth 0 writes the whole tree without indentation, since the children get depth 0 again. Depth 1
// starts at the margin and indents each nested level by one more tab.
void WriteCSettings(const CSettings* list, FILE* stream, int depth)
{
    static constexpr auto kTabs = [] {
        std::array<char, 256> tabs{};
        for (int i = 0; i < 255; i++) tabs[i] = '\t';
        return tabs;
    }();
    int tabs = depth >= 2 ? (depth - 1 < 255 ? depth - 1 : 255) : 0;
    // Points into the tail of a string of 255 tabs: for 3 tabs it starts at offset 252, leaving
    // three before the terminator.
    const char* indent = kTabs.data() + (255 - tabs);
    int childDepth = depth == 0 ? 0 : depth + 1;

    for (; list; list = list->next) {
        if (list->firstChild) {
            fprintf(stream, "%s%s=BeginObject\n", indent, list->name);
            WriteCSettings(list->firstChild, stream, childDepth);
            fprintf(stream, "%sEndObject=%s\n", indent, list->name);
        } else if (list->value) {
            fprintf(stream, "%s%s=", indent, list->name);
            WriteEscaped(list->value, stream);
            fputc('\n', stream);
        }
    }
}

namespace {

// Writes the document to an open stream and closes it; false when any write failed.
bool WriteAndClose(const CSettings* list, FILE* stream, int depth, bool sync)
{
    WriteCSettings(list, stream, depth);
    // The single writes are not checked; the stream's error flag remembers a failure among them,
    // and the flush brings out errors of text still buffered.
    bool ok = fflush(stream) == 0 && !ferror(stream);
    // fsync covers only what the flush has already handed to the system, so it has to come second.
    if (ok && sync) ok = fsync(fileno(stream)) == 0;
    // fclose stands first so that the stream is closed even when an earlier step failed.
    return fclose(stream) == 0 && ok;
}

bool WriteInPlace(const CSettings* list, const char* path, int depth)
{
    FILE* file = fopen(path, "w");
    // No fsync here: on a pipe it fails, and a complete write would be reported as an error.
    return file && WriteAndClose(list, file, depth, false);
}

}  // namespace

bool WriteCSettingsFile(const CSettings* list, const char* path, int depth)
{
    if (!path || !*path) return false;

    // A symbolic link stays in place and the document it points to is replaced.
    char target[PATH_MAX];
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
        // A link whose target does not exist cannot be resolved; opening the link itself for
        // writing creates the target.
        if (!realpath(path, target)) return WriteInPlace(list, path, depth);
    } else if (SafeStrCopy(target, path, sizeof target) >= sizeof target) {
        return false;
    }
    // Refills info from the resolved target; its mode is used below only when this succeeds.
    bool exists = stat(target, &info) == 0;
    // Devices and pipes cannot be replaced; they are written as they are.
    if (exists && !S_ISREG(info.st_mode)) return WriteInPlace(list, target, depth);

    static std::atomic<unsigned> counter{0};
    char temporary[PATH_MAX + 64];
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        // The temporary file sits beside the target because rename cannot cross file systems. The
        // process ID and the shared counter keep names of concurrent writers apart.
        snprintf(temporary, sizeof temporary, "%s.tmp-%ld-%u", target, static_cast<long>(getpid()), counter++);
        // O_EXCL refuses an existing file, so a leftover or another writer's file is never
        // overwritten; the loop then tries the next number, up to 100 times.
        fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // Carries the old document's permissions over to its replacement; a new document keeps 0666 as
    // reduced by the umask.
    if (exists) fchmod(fd, info.st_mode & 07777);

    FILE* file = fdopen(fd, "w");
    if (!file) {
        // Without a stream the descriptor is still open here; once fdopen succeeds, WriteAndClose
        // closes it.
        close(fd);
        unlink(temporary);
        return false;
    }
    // The rename comes only after the data is written, synced and closed, so the path shows either
    // the old document or the whole new one. On failure the old document is untouched and the
    // temporary file is removed.
    if (!WriteAndClose(list, file, depth, true) || rename(temporary, target) != 0) {
        unlink(temporary);
        return false;
    }
    return true;
}
