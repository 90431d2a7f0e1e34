/*
 * Pins down how property list text becomes a tree of PlistValue nodes and how numbers are read out
 * of it. One document, kLevels, is parsed from memory in one test and from a temporary file in
 * another, so a change to it reaches both. Parsing and loading signal failure by an empty result
 * plus a message in the caller's error string, while the number readers give 0 where there is
 * nothing to read.
 */
#include "engine/property_list.h"

#include <gtest/gtest.h>

#include <climits>

#include "fixtures.h"

using namespace engine;

namespace {
// Key 2 stands before key 1, which makes file order distinguishable from sorted order. The
// coordinates come as integer, string and real elements, so each goes through a different
// conversion.
const char* kLevels = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>Image</key>
  <dict>
    <key>level_1_main</key>
    <dict>
      <key>2</key><dict><key>X</key><integer>310</integer><key>Y</key><string>-45</string></dict>
      <key>1</key><dict><key>X</key><string>12abc</string><key>Y</key><real>7.9</real></dict>
    </dict>
  </dict>
  <key>list</key>
  <array><true/><false/><date>2020-01-01T00:00:00Z</date><data>AAEC</data><array/></array>
  <key>ignored</key><string>x</string>
</dict>
</plist>)";
}  // namespace

TEST(PropertyList, ReadsNestedDictsInFileOrderWithEveryLeafKind) {
    std::string error;
    auto root = parsePropertyList(kLevels, error);
    ASSERT_TRUE(root) << error;
    ASSERT_TRUE(root->isDict());
    EXPECT_EQ(root->size(), 3u);
    const PlistValue* level = root->find("Image")->find("level_1_main");
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->entries().size(), 2u);
    EXPECT_EQ(level->entries()[0].first, "2");  // file order, not sorted
    EXPECT_EQ(plistInt(level->find("2")->find("X")), 310);
    EXPECT_EQ(plistInt(level->find("2")->find("Y")), -45);  // an integer written as a string
    EXPECT_EQ(plistInt(level->find("1")->find("X")), 12);
    // The fraction is cut off, not rounded; plistReal below reads the same node as 7.9.
    EXPECT_EQ(plistInt(level->find("1")->find("Y")), 7);
    EXPECT_EQ(plistInt(level->find("1")->find("Z")), 0);  // absent
    EXPECT_EQ(plistInt(level), 0);                        // a container
    EXPECT_DOUBLE_EQ(plistReal(level->find("1")->find("Y")), 7.9);

    const PlistValue* list = root->find("list");
    ASSERT_TRUE(list->isArray());
    ASSERT_EQ(list->size(), 5u);
    EXPECT_EQ(list->items()[0].type(), PlistValue::Type::Bool);
    EXPECT_EQ(list->items()[0].text(), "true");
    EXPECT_EQ(list->items()[1].text(), "false");
    EXPECT_EQ(list->items()[2].type(), PlistValue::Type::Date);
    EXPECT_EQ(list->items()[3].type(), PlistValue::Type::Data);
    // The text of a data element stays as it stands in the file, still encoded.
    EXPECT_EQ(list->items()[3].text(), "AAEC");
    EXPECT_TRUE(list->items()[4].isArray());
    // Looking up a key in an array is allowed and finds nothing.
    EXPECT_EQ(list->find("x"), nullptr);
}

// An optional sign and the digits right after it are read, and the first other character ends the
// number: "3.9" gives 3, and " 5" gives 0 because leading blanks are not skipped. Values beyond
// int stop at the nearest limit, so "-2147483649", one below INT_MIN, gives INT_MIN.
TEST(PropertyList, DecimalIntRule) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"-3", -3},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"+7", 7},
        {"-", 0},
        {"007", 7},
        {"3.9", 3},
        {" 5", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999x", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDecimalInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(PropertyList, MalformedInputGivesNulloptAndOneClearError) {
    const char* bad[] = {
        "<plist><dict><key>a</key>",                        // not well-formed
        "<plist><dict><key>a</key></dict></plist>",         // key without a value
        "<plist><dict><string>a</string></dict></plist>",   // value without a key
        "<plist><dict><key>a</key><blob/></dict></plist>",  // unknown element
        "<plist></plist>",                                  // empty
        "",
    };
    for (const char* text : bad) {
        // A fresh string for each input, so that a message left from the previous one cannot
        // satisfy the check.
        std::string error;
        EXPECT_FALSE(parsePropertyList(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    std::string deep;
    // These arrays are balanced and well-formed, so the depth of 5000 is the only ground for
    // refusal. It has to come back as an ordinary failure, not as an exhausted stack.
    for (int i = 0; i < 5000; ++i) deep += "<array>";
    for (int i = 0; i < 5000; ++i) deep += "</array>";
    std::string error;
    EXPECT_FALSE(parsePropertyList("<plist>" + deep + "</plist>", error));
}

TEST(PropertyList, LoadsAFileAndReportsAMissingOne) {
    fixtures::TempDir dir;
    fixtures::writeFile(dir.file("a.plist"), kLevels);
    std::string error;
    EXPECT_TRUE(loadPropertyList(dir.file("a.plist"), error));
    EXPECT_FALSE(loadPropertyList(dir.file("none.plist"), error));
    EXPECT_NE(error.find("none.plist"), std::string::npos);
}
