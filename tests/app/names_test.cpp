// Numbered file names: the formats are checked when they are compiled, and filled in order.

#include "app/names.h"

#include <gtest/gtest.h>

namespace {

// What the compile-time check counts: only "%d", and "%%" is a literal '%'.
static_assert(numberedConversions("title_%d.png") == 1);
static_assert(numberedConversions("main_text_%d_%d.png") == 2);
static_assert(numberedConversions("Loading_Potrait_bachkground.png") == 0);
static_assert(numberedConversions("100%%_%d.png") == 1);
static_assert(numberedConversions("card_text_%s.png") == -1);
static_assert(numberedConversions("card_text_%ld.png") == -1);
static_assert(numberedConversions("trailing_%") == -1);

TEST(NumberedName, FillsEachNumberInOrder) {
    EXPECT_EQ(numberedName("card_text_%d.png", 7), "card_text_7.png");
    EXPECT_EQ(numberedName("main_text_%d_%d.png", 3, 12), "main_text_3_12.png");
    EXPECT_EQ(numberedName("sound_1_%d.mp3", -1), "sound_1_-1.mp3");
    EXPECT_EQ(numberedName("100%%_%d", 5), "100%_5");
}

// A format kept in a data table is checked the same way.
struct Placement {
    const char* picture;
};
constexpr Placement kCaption{"card_text_%d.png"};

TEST(NumberedName, TakesAFormatFromAConstantTable) {
    EXPECT_EQ(numberedName(kCaption.picture, 18), "card_text_18.png");
}

}  // namespace
