/*
 * Exercises building, querying, reading and writing a settings tree, where nodes form sibling
 * lists and an object node carries a child list instead of a value. Reader and writer tests mostly
 * push text through Parse and Dump, so the expected results are plain strings. Tests on real files
 * run in the CSettingsFiles fixture, each with its own temporary folder, and compare documents
 * with ExpectSameTree or ReadWhole. Heads are handed to a Tree, which frees them even when an
 * ASSERT leaves the test early.
 */
#include "CSettings.h"
#include "MissingPeer.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns a tree for the length of a test.
struct Tree {
    // Takes over the head it is given; null is accepted, as Parse returns null for a refused
    // document.
    explicit Tree(CSettings* head = nullptr) : list(head) {}
    ~Tree() { DeleteCSettingsTree(list); }
    // Two holders of one head would delete the same list twice, so copying is ruled out.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    CSettings* list;
};

// Reads a document from memory by way of a temporary file, because ReadCSettings takes a stream.
// The caller owns the returned list, and status may be left null when only the tree matters.
CSettings* Parse(const std::string& text, SettingsReadStatus* status = nullptr)
{
    FILE* stream = tmpfile();
    // Writing by length rather than as a C string lets zero bytes in the text reach the reader.
    fwrite(text.data(), 1, text.size(), stream);
    // The stream stands at its end after the write, and C also requires a repositioning between
    // writing and reading.
    rewind(stream);
    CSettings* list = ReadCSettings(stream, status);
    fclose(stream);
    return list;
}

// Returns what the writer produces for a list at the given depth, collected in a memory stream.
std::string Dump(const CSettings* list, int depth)
{
    char* data = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&data, &size);
    WriteCSettings(list, stream, depth);
    // The buffer pointer and size are only brought up to date by a flush or close, so the close
    // has to come before they are read.
    fclose(stream);
    std::string text(data, size);
    // The memory stream's buffer comes from malloc and belongs to the caller once the stream is
    // closed.
    free(data);
    return text;
}

std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares two lists node by node and goes down into the children by recursion, so order, names,
// values and nesting all count.
void ExpectSameTree(const CSettings* a, const CSettings* b)
{
    for (; a && b; a = a->next, b = b->next) {
        EXPECT_STREQ(a->name, b->name);
        // A null value (an object) and an empty string are different things here. The assertion
        // leaves only the current level of the recursion; the levels above go on comparing.
        ASSERT_EQ(a->value == nullptr, b->value == nullptr) << a->name;
        if (a->value) {
            EXPECT_STREQ(a->value, b->value) << a->name;
        }
        ExpectSameTree(a->firstChild, b->firstChild);
    }
    // The loop stops at the shorter list, so a list with extra nodes at its end is caught only by
    // these two checks.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

// Runs a test body with a decimal comma as the process-wide numeric locale.
class CommaLocale {
public:
    // The current locale name is copied into a string because a later setlocale call may overwrite
    // the buffer it returned.
    CommaLocale() : saved_(setlocale(LC_NUMERIC, nullptr))
    {
        // When the locale is not installed setlocale returns null and changes nothing; the test
        // asks active() and skips itself.
        active_ = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() { setlocale(LC_NUMERIC, saved_.c_str()); }
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_;
};

// Gives each test an empty folder of its own, so tests can count its entries and leave files
// behind for TearDown to remove.
class CSettingsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = testpaths::MakeTemporaryFolder("csettings");
        // A fatal failure in SetUp keeps the test body from running, so no test writes to paths
        // built on an empty folder name.
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST(CSettings, BuildingAndQueries)
{
    Tree tree(new CSettings("First", "A"));
    CSettings* list = tree.list;
    CSettings::appendString(list, "First", "B");
    CSettings* children = new CSettings("Inner", "1");
    CSettings::appendObject(list, "Object", children);
    CSettings::appendInt(list, "Count", -42);
    CSettings::appendString(list, nullptr, nullptr);

    // Two nodes share the name "First"; duplicates are kept and told apart by a zero-based index,
    // so index 1 is "B" and index 2 falls back to the default.
    EXPECT_EQ(CSettings::countNodes(list, "First"), 2);
    EXPECT_EQ(CSettings::countValues(list, "First"), 2);
    EXPECT_EQ(CSettings::countObjects(list, "First"), 0);
    EXPECT_EQ(CSettings::countObjects(list, "Object"), 1);
    EXPECT_EQ(CSettings::countValues(list, "Object"), 0);
    EXPECT_STREQ(CSettings::getString(list, "First", 1, "none"), "B");
    EXPECT_STREQ(CSettings::getString(list, "First", 2, "none"), "none");
    EXPECT_STREQ(CSettings::getValue(list, "Count", 0), "-42");
    EXPECT_EQ(CSettings::getValue(list, "Object", 0), nullptr);
    // The same pointer comes back, so appendObject hangs the given list into the tree without
    // copying it, and the Tree holder must be its only owner.
    EXPECT_EQ(CSettings::getObject(list, "Object", 0), children);
    EXPECT_EQ(CSettings::findFirstNode(list, "first"), nullptr);  // names are case-sensitive
    EXPECT_STREQ(CSettings::getValue(list, "", 0), "");  // null name and value stored as ""

    // Null lists and names find nothing.
    EXPECT_EQ(CSettings::countNodes(nullptr, "First"), 0);
    EXPECT_EQ(CSettings::countNodes(list, nullptr), 0);
    EXPECT_EQ(CSettings::findNode(list, nullptr, 0), nullptr);
    EXPECT_EQ(CSettings::getInt(nullptr, "Count", 0, 5), 5);
    EXPECT_EQ(CSettings::appendString(nullptr, "x", "y"), nullptr);

    // setValue turns an object into a value node; its own value string changes nothing.
    CSettings* object = CSettings::findFirstNode(list, "Object");
    CSettings::setValue(object, "plain");
    EXPECT_EQ(object->firstChild, nullptr);
    EXPECT_STREQ(object->value, "plain");
    // The argument points at the string being replaced: a setter that released the old text before
    // copying the new one would read freed memory.
    CSettings::setValue(object, object->value);
    // Null is ignored rather than stored, so the node still reads "plain".
    CSettings::setValue(object, nullptr);
    EXPECT_STREQ(object->value, "plain");
}

TEST(CSettings, IntegerDoubleAndVectorValues)
{
    struct IntCase {
        const char* text;
        int expected;
    } ints[] = {{"true", 1},
                {"false", 0},
                {"7", 7},
                {"  -12abc", -12},
                {"abc", 0},
                {"TRUE", 0},
                {"99999999999", INT_MAX},
                {"-99999999999", INT_MIN}};
    // The default of 99 must not show up in any row: a value that is present but holds no number,
    // such as "abc", gives 0. Only lower-case "true" counts as 1, trailing text is ignored, and
    // numbers out of range stop at INT_MAX or INT_MIN.
    for (const IntCase& c : ints) {
        Tree tree(new CSettings("K", c.text));
        EXPECT_EQ(CSettings::getInt(tree.list, "K", 0, 99), c.expected) << c.text;
    }

    const double inf = INFINITY;
    struct DoubleCase {
        const char* text;
        double expected;
    } doubles[] = {{"-inf", -inf},     {"-INFINITY", -inf}, {"inF", inf},   {"Infinity and more", inf},
                   {"2.5e-3", 2.5e-3}, {" 42", 42.0},       {"1e999", inf}, {"none", -1.0},
                   {"", -1.0}};
    // Unlike getInt, a text without a number gives the default, here -1. Infinity is recognised in
    // either case and with text after it, and 1e999 overflows to it.
    for (const DoubleCase& c : doubles) {
        Tree tree(new CSettings("K", c.text));
        EXPECT_EQ(CSettings::getDouble(tree.list, "K", 0, -1.0), c.expected) << c.text;
    }

    Tree tree(new CSettings("Full", "1.5,-2,3e1"));
    CSettings::appendString(tree.list, "Short", "0.25");
    CSettings::appendString(tree.list, "Broken", "1,x,3");
    CSettings::appendObject(tree.list, "Object", new CSettings("a", "b"));
    struct VectorCase {
        const char* name;
        float x, y, z;
    } vectors[] = {{"Full", 1.5f, -2.0f, 30.0f},
                   {"Short", 0.25f, 8.0f, 9.0f},
                   {"Broken", 1.0f, 8.0f, 9.0f},
                   {"Object", 7.0f, 8.0f, 9.0f},
                   {"Absent", 7.0f, 8.0f, 9.0f}};
    // Each component has its own default (7, 8, 9), used from the first one that cannot be read
    // onwards. "1,x,3" gives 1, 8, 9: the 3 is not picked up after the bad x.
    for (const VectorCase& c : vectors) {
        const float* v = CSettings::getVector(tree.list, c.name, 0, 7.0f, 8.0f, 9.0f);
        EXPECT_EQ(v[0], c.x) << c.name;
        EXPECT_EQ(v[1], c.y) << c.name;
        EXPECT_EQ(v[2], c.z) << c.name;
    }
    EXPECT_EQ(CSettings::getDouble(tree.list, "Object", 0, 3.0), 3.0);
}

TEST(CSettings, NumbersIgnoreTheProcessNumericLocale)
{
    CommaLocale comma;
    if (!comma.active()) SKIP_MISSING_PEER() << "de_DE.UTF-8 is not installed";
    char check[16];
    snprintf(check, sizeof check, "%.1f", 0.5);
    ASSERT_STREQ(check, "0,5");  // the locale really prints a comma

    Tree tree(new CSettings("Start", "x"));
    CSettings::appendDouble(tree.list, "Tenth", 0.1);
    CSettings::appendVector(tree.list, "Colour", 1.5f, 0.25f, -3.0f);
    // One digit before the point and fifteen after make the sixteen significant digits that the
    // round-trip checks below rely on.
    EXPECT_STREQ(CSettings::getValue(tree.list, "Tenth", 0), "1.000000000000000e-01");
    EXPECT_STREQ(CSettings::getValue(tree.list, "Colour", 0), "1.500000,0.250000,-3.000000");
    EXPECT_EQ(CSettings::getDouble(tree.list, "Tenth", 0, 0.0), 0.1);
    const float* colour = CSettings::getVector(tree.list, "Colour", 0, 0, 0, 0);
    // Exact comparison is fair because these three values have exact binary forms and fit in the
    // six decimals written.
    EXPECT_EQ(colour[0], 1.5f);
    EXPECT_EQ(colour[1], 0.25f);
    EXPECT_EQ(colour[2], -3.0f);

    // Sixteen significant digits bring every double back within half a unit of the sixteenth digit
    // (plus the final binary rounding).
    std::mt19937_64 random(7);
    // The fixed seed repeats the same values in each run. The exponent is a power of two, so
    // magnitudes reach about 2e90 and down to around 1e-90 or less.
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int i = 0; i < 2000; i++) {
        double value = std::ldexp(mantissa(random), exponent(random));
        CSettings* node = CSettings::appendDouble(tree.list, "Random", value);
        // The search starts at the node just appended; starting at the head would find the first
        // "Random" each time. A failed lookup gives NaN, which fails the comparison below.
        double back = CSettings::getDouble(node, "Random", 0, NAN);
        // Half a unit of the sixteenth digit is at most 5e-16 of the value, and rounding to binary
        // adds about 1.1e-16, which together stay under 6.2e-16.
        EXPECT_LE(std::fabs(back - value), 6.2e-16 * std::fabs(value)) << node->value;
    }
    // Sixteen digits do not restore each possible double bit for bit, but they do for these
    // values, so equality is demanded.
    for (double exact : {0.0, 1.0 / 3.0, 3.141592653589, 2451545.0, -1e-300, 6.02214076e23}) {
        CSettings* node = CSettings::appendDouble(tree.list, "Exact", exact);
        EXPECT_EQ(CSettings::getDouble(node, "Exact", 0, NAN), exact) << node->value;
    }
}

TEST(CSettings, ReaderSyntax)
{
    struct Case {
        const char* label;
        // A std::string can hold the zero byte in the last but one row; the length of 10 given
        // there counts it, where a plain literal would end at "A=x".
        std::string text;
        std::string expectedDump;  // what the list written at depth 0 reads
    } cases[] = {
        {"second equals stays in the value", "Expr=a=b\n", "Expr=a=b\n"},
        {"blanks around equals belong to name and value", "Name = value \n", "Name = value \n"},
        {"indentation is skipped", " \t\tKey=1\n", "Key=1\n"},
        {"blank, spaces-only and equals-less lines make no node", "\n    \nno equals here\nA=1\n", "A=1\n"},
        {"a line beginning with equals has an empty name", "=x\n", "=x\n"},
        {"byte-order mark before the first name",
         "\xEF\xBB\xBF"
         "First=1\n",
         "First=1\n"},
        {"names may begin with a non-ASCII letter", "\xC3\x89toile=1\n  \xC3\x89toile2=2\n",
         "\xC3\x89toile=1\n\xC3\x89toile2=2\n"},
        {"carriage return and line feed endings", "A=1\r\nB=2\r\n", "A=1\nB=2\n"},
        {"carriage return endings and no final ending", "A=1\rB=2", "A=1\nB=2\n"},
        {"escapes", "V=a\\nb\\rc\\\\d\\qe\\\n", "V=a\\nb\\rc\\\\de\n"},
        {"empty object is not written back", "O=BeginObject\nEndObject=O\nB=2\n", "B=2\n"},
        {"top-level EndObject ends the document", "A=1\nEndObject=\nB=2\n", "A=1\n"},
        {"EndObject closes objects whatever its text", "O=BeginObject\nI=1\nEndObject=Q\nB=2\n",
         "O=BeginObject\nI=1\nEndObject=O\nB=2\n"},
        {"a zero byte ends its line's text", std::string("A=x\0y\nB=2\n", 10), "A=x\nB=2\n"},
        {"BeginObject with trailing text is a value", "V=BeginObject \n", "V=BeginObject \n"},
    };
    // Comparing the rewritten text checks reader and writer together. In the escapes row the
    // unknown escape \q disappears whole and the lone backslash at the line's end is dropped, so
    // "d\qe\" comes back as "de".
    for (const Case& c : cases) {
        Tree tree(Parse(c.text));
        EXPECT_EQ(Dump(tree.list, 0), c.expectedDump) << c.label;
    }

    // The dump leaves empty objects out, so the tree itself is examined: the node exists, with
    // neither a value nor children.
    Tree tree(Parse("O=BeginObject\nEndObject=O\n"));
    ASSERT_NE(tree.list, nullptr);
    EXPECT_EQ(tree.list->value, nullptr);
    EXPECT_EQ(tree.list->firstChild, nullptr);
    Tree twins(Parse("T=A\nT=B\n"));
    EXPECT_STREQ(CSettings::getString(twins.list, "T", 1, nullptr), "B");
    EXPECT_EQ(CSettings::countNodes(twins.list, "T"), 2);
    EXPECT_EQ(CSettings::countObjects(twins.list, "T"), 0);
}

TEST(CSettings, WriterIndentationAndEscapes)
{
    Tree tree(new CSettings("Version", "3.0"));
    CSettings* inner = new CSettings("Deep", "x");
    CSettings* child = new CSettings("Text", "line one\nline two\r\\end");
    // Inner is appended to the list that starts at Text, so it becomes Text's sibling and both end
    // up as children of Site.
    CSettings::appendObject(child, "Inner", inner);
    CSettings::appendObject(tree.list, "Site", child);
    CSettings* both = CSettings::appendObject(tree.list, "Both", new CSettings("Kept", "1"));
    // Set directly, since setValue would remove the children and the node would no longer have
    // both.
    both->value = strdup("ignored");  // a node with both writes only its children

    // Depth 1 puts the top level at the margin and each nested level one tab further in; a list
    // written at depth 3 starts with two tabs, and depth 0 turns indentation off at all levels.
    EXPECT_EQ(Dump(tree.list, 1),
              "Version=3.0\n"
              "Site=BeginObject\n"
              "\tText=line one\\nline two\\r\\\\end\n"
              "\tInner=BeginObject\n"
              "\t\tDeep=x\n"
              "\tEndObject=Inner\n"
              "EndObject=Site\n"
              "Both=BeginObject\n"
              "\tKept=1\n"
              "EndObject=Both\n");
    EXPECT_EQ(Dump(tree.list, 0).find('\t'), std::string::npos);
    EXPECT_EQ(Dump(inner, 3), "\t\tDeep=x\n");
}

TEST_F(CSettingsFiles, FileRoundTripOfEveryValueKind)
{
    Tree tree(new CSettings("ZenitharaSettingsVersion", "3.0"));
    CSettings* list = tree.list;
    // Mixes real line breaks with a backslash followed by the letter n; the two must stay distinct
    // after escaping and reading back.
    CSettings::appendString(list, "Escapes", "a\nb\rc\\d\\n\r\n");
    CSettings::appendString(list, "Equals", "x=y==z");
    CSettings::appendString(list, "Empty", "");
    CSettings::appendString(list, "Blanks", "  padded  ");
    CSettings::appendString(list, "Unicode", "M\xC3\xA9ridien \xE2\x98\x85 \xE5\x8C\x97");
    // Written as it stands, this value would open an object when read, so the round trip must
    // bring it back as a value.
    CSettings::appendString(list, "Looks like an object", "BeginObject");
    CSettings::appendString(list, "Looks like an end", "EndObject");
    CSettings::appendInt(list, "Int", INT_MIN);
    CSettings::appendDouble(list, "Double", -1.0 / 7.0);
    CSettings::appendDouble(list, "Infinity", INFINITY);
    CSettings::appendVector(list, "Vector", 0.1f, 0.2f, 0.3f);
    CSettings::appendString(list, "Long", std::string(70000, 'L').c_str());
    CSettings* site = new CSettings("Name", "Home");
    CSettings::appendObject(site, "Horizon", new CSettings("Altitude", "2.5"));
    CSettings::appendObject(list, "Site", site);
    CSettings::appendObject(list, "Site", new CSettings("Name", "Away"));

    // The depth changes only the indentation, which the reader skips, so all three files must give
    // the same tree.
    for (int depth : {0, 1, 5}) {
        std::filesystem::path path = folder_ / ("doc" + std::to_string(depth) + ".skyset");
        ASSERT_TRUE(WriteCSettingsFile(list, path.c_str(), depth));
        SettingsReadStatus status;
        Tree back(ReadCSettingsFile(path.c_str(), &status));
        EXPECT_EQ(status, SettingsReadStatus::kOk);
        ExpectSameTree(list, back.list);
        EXPECT_EQ(CSettings::getDouble(back.list, "Infinity", 0, 0), INFINITY);
        EXPECT_EQ(CSettings::countObjects(back.list, "Site"), 2);
        EXPECT_STREQ(CSettings::getString(CSettings::getObject(back.list, "Site", 1), "Name", 0, ""), "Away");
    }
}

TEST_F(CSettingsFiles, VeryLongLines)
{
    // A 70,000-byte line reads back whole rather than split.
    std::string big(70000, 'v');
    Tree tree(Parse("Big=" + big + "\nNext=1\n"));
    EXPECT_EQ(CSettings::getString(tree.list, "Big", 0, ""), big);
    EXPECT_EQ(CSettings::countNodes(tree.list, "Next"), 1);

    // Past the bound the document is refused.
    SettingsReadStatus status;
    // The name and equals sign bring the line five bytes past the bound.
    std::string huge = "Huge=" + std::string(kSettingsMaxLineLength, 'h') + "\n";
    EXPECT_EQ(Parse(huge, &status), nullptr);
    EXPECT_EQ(status, SettingsReadStatus::kLineTooLong);
    // An empty name, the equals sign and the value add up to exactly kSettingsMaxLineLength, the
    // longest line still accepted.
    std::string fits = "=" + std::string(kSettingsMaxLineLength - 1, 'f');
    Tree limit(Parse(fits, &status));
    EXPECT_EQ(status, SettingsReadStatus::kOk);
    EXPECT_EQ(strlen(CSettings::getValue(limit.list, "", 0)), kSettingsMaxLineLength - 1);
}

// Builds objects nested to the given number of levels around one leaf; without the closing lines
// the document ends while all of them are open.
std::string Nested(int levels, bool closed)
{
    std::string text;
    for (int i = 0; i < levels; i++) text += "O=BeginObject\n";
    text += "Leaf=1\n";
    if (closed)
        for (int i = 0; i < levels; i++) text += "EndObject=O\n";
    return text;
}

TEST_F(CSettingsFiles, BadInputFailsClearly)
{
    std::string garbage;
    std::mt19937 random(11);
    // The seed is fixed, so a failure on these bytes can be repeated.
    for (int i = 0; i < 200000; i++) garbage += static_cast<char>(random());

    struct Case {
        const char* label;
        std::string text;
        SettingsReadStatus status;
        // Kept apart from the status because a document cut off inside an object reports an error
        // and still returns what was read, while one nested too deeply returns nothing.
        bool tree;
    } cases[] = {
        {"empty document", "", SettingsReadStatus::kEmpty, false},
        {"no line with a name", "\n\n  \n\xEF\xBB\xBF\n", SettingsReadStatus::kEmpty, false},
        {"cut off inside an object", "A=1\nO=BeginObject\n\tI=1\n\tJ=tru", SettingsReadStatus::kUnclosedObject, true},
        {"cut off inside an escape", "A=abc\\", SettingsReadStatus::kOk, true},
        {"deepest nesting allowed", Nested(kSettingsMaxDepth - 1, true), SettingsReadStatus::kOk, true},
        {"nesting too deep", Nested(kSettingsMaxDepth, true), SettingsReadStatus::kTooDeep, false},
        {"runaway nesting", Nested(100000, false), SettingsReadStatus::kTooDeep, false},
        {"unmatched EndObject lines", "EndObject=\nEndObject=\nA=1\n", SettingsReadStatus::kEmpty, false},
    };
    // kSettingsMaxDepth - 1 nested objects are accepted and one more is refused. In the last row
    // the first EndObject already ends the document, so A=1 is not reached and the result is
    // empty.
    for (const Case& c : cases) {
        SettingsReadStatus status;
        Tree tree(Parse(c.text, &status));
        EXPECT_EQ(status, c.status) << c.label;
        EXPECT_EQ(tree.list != nullptr, c.tree) << c.label;
    }

    // Random bytes give some tree or none, never a crash; LeakSanitizer runs see no leak.
    SettingsReadStatus status;
    Tree noise(Parse(garbage, &status));
    EXPECT_TRUE(status == SettingsReadStatus::kOk || status == SettingsReadStatus::kUnclosedObject ||
                status == SettingsReadStatus::kEmpty);

    Tree cut(Parse("A=1\nO=BeginObject\n\tI=1\n\tJ=tru"));
    // The value cut short by the end of the text is kept as far as it goes.
    EXPECT_STREQ(CSettings::getString(CSettings::getObject(cut.list, "O", 0), "J", 0, ""), "tru");

    EXPECT_EQ(ReadCSettingsFile((folder_ / "missing.skyset").c_str(), &status), nullptr);
    EXPECT_EQ(status, SettingsReadStatus::kCannotOpen);
    EXPECT_EQ(ReadCSettingsFile(nullptr), nullptr);
    EXPECT_EQ(ReadCSettings(nullptr), nullptr);
}

TEST_F(CSettingsFiles, WritingReplacesTheDocumentWhole)
{
    Tree tree(new CSettings("A", "1"));
    std::filesystem::path path = folder_ / "doc.skyset";

    // A folder that does not exist: nothing written, failure returned.
    EXPECT_FALSE(WriteCSettingsFile(tree.list, (folder_ / "none" / "doc.skyset").c_str(), 1));
    EXPECT_FALSE(WriteCSettingsFile(tree.list, "", 1));

    // The old document keeps its mode, and no temporary file is left behind.
    {
        // The unnamed stream closes at the end of the statement, so the old document is complete
        // on disk before its mode is changed.
        std::ofstream(path) << "Old=1\n";
    }
    // 0640 differs from the 0644 a new file gets under the common umask of 022, so losing the old
    // mode would show.
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteCSettingsFile(tree.list, path.c_str(), 1));
    EXPECT_EQ(ReadWhole(path), "A=1\n");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Only the document itself may be in the folder; a leftover temporary file would make the
    // count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);

    // A symbolic link stays a link and the file it names is replaced.
    std::filesystem::path link = folder_ / "link.skyset";
    std::filesystem::create_symlink(path, link);
    // A new value tells this write apart from the one before it.
    CSettings::setValue(tree.list, "2");
    ASSERT_TRUE(WriteCSettingsFile(tree.list, link.c_str(), 1));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Reading through the original path, not the link, shows that the target received the new
    // text.
    EXPECT_EQ(ReadWhole(path), "A=2\n");

    // A place that cannot take the file leaves the old document as it was.
    std::filesystem::path blocked = folder_ / "blocked";
    // A directory already holds the target name, so the write has to fail and leave the directory
    // standing.
    std::filesystem::create_directory(blocked);
    EXPECT_FALSE(WriteCSettingsFile(tree.list, blocked.c_str(), 1));
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
}

}  // namespace
