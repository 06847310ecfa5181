// The byte form of the smart telescope's JSON and the bounds of its reader.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HalcyonJson.h"

using nlohmann::json;

TEST(HalcyonJson, WritesMembersInByteOrderWithSpacedSeparators)
{
    json value = json::object();
    value["Type"] = "Command";
    value["Ra"] = 0.1;
    value["SequenceID"] = 42;
    value["Dec"] = -1.25;
    value["FakeInitialize"] = false;
    value["List"] = json::array({1, 2.5, nullptr, true, "a"});
    value["Nested"] = {{"b", json::object()}, {"a", json::array()}};
    value["Zero"] = 0.0;
    value["big"] = 5000000000LL;
    value["lower"] = 1;  // lower-case names sort after every upper-case one
    EXPECT_EQ(HalcyonJsonText(value),
              "{\"Dec\": -1.25, \"FakeInitialize\": false, \"List\": [1, 2.5, null, true, \"a\"], \"Nested\": "
              "{\"a\": [], \"b\": {}}, \"Ra\": 0.10000000000000001, \"SequenceID\": 42, \"Type\": \"Command\", "
              "\"Zero\": 0, \"big\": 5000000000, \"lower\": 1}");
}

TEST(HalcyonJson, NumbersAsPrintfSeventeenDigitsWhateverTheLocale)
{
    const double values[] = {1.5707963267945, 10 * 3.141592653589 / 180, 1e-7, 1e20, -0.0, 4144.9, 1.0 / 3};
    // The oracle: printf's "%.17g" in the C locale.
    std::vector<std::string> expected;
    const std::string saved = setlocale(LC_NUMERIC, nullptr);
    setlocale(LC_NUMERIC, "C");
    for (double v : values) {
        char text[40];
        snprintf(text, sizeof text, "%.17g", v);
        expected.push_back(text);
    }
    EXPECT_EQ(expected[3], "1e+20");
    // A decimal comma locale, when the machine has one, must not change the text.
    for (const char* name : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (!setlocale(LC_NUMERIC, name)) continue;
        for (size_t i = 0; i < std::size(values); i++) EXPECT_EQ(HalcyonJsonText(json(values[i])), expected[i]) << name;
        EXPECT_EQ(HalcyonJsonText(json(std::numeric_limits<double>::infinity())), "null");
        EXPECT_EQ(HalcyonJsonText(json(std::numeric_limits<double>::quiet_NaN())), "null");
    }
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(HalcyonJson, StringsWithJsonEscapes)
{
    const std::string text = std::string("q\"b\\s/\b\f\n\r\t") + '\x01' + '\x1f' + "\xe2\x80\xa8\xe2\x80\xa9\xc3\xa9";
    EXPECT_EQ(HalcyonJsonText(json(text)), "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\\u2028\\u2029\xc3\xa9\"");
    // The text written reads back as the same value.
    json back;
    ASSERT_TRUE(HalcyonParseJson(HalcyonJsonText(json(text)), back));
    EXPECT_EQ(back, json(text));
}

TEST(HalcyonJson, ReaderTakesOneStandardValueNestedAtMost200Deep)
{
    json out = "untouched";
    for (const char* bad : {"abc", "", "{\"a\": 1} x", "{\"a\": 1,}", "// note\n{}", "{'a': 1}", "[1, 2"}) {
        EXPECT_FALSE(HalcyonParseJson(bad, out)) << bad;
        EXPECT_EQ(out, "untouched");
    }
    EXPECT_TRUE(HalcyonParseJson(std::string(200, '[') + std::string(200, ']'), out));
    EXPECT_FALSE(HalcyonParseJson(std::string(201, '[') + std::string(201, ']'), out));
    // Brackets inside strings do not count.
    ASSERT_TRUE(HalcyonParseJson("{\"a\": \"" + std::string(300, '[') + "\\\"\"}", out));
    EXPECT_EQ(out["a"], std::string(300, '[') + "\"");
    // A deep document from the telescope is refused without exhausting the stack.
    EXPECT_FALSE(HalcyonParseJson(std::string(100000, '['), out));
}
