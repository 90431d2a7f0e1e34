// The spelling game in every language pack under the bundled assets: the pack's level data and
// letter tiles are found before the base pack's, and every item is completed by drags.

#include <string>

#include "app/game_constants.h"
#include "app/language.h"
#include "spelling_fixture.h"

namespace spelling_test {
namespace {

class SpellingInPack : public SpellingTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SpellingInPack, EveryItemIsCompletedByDragsWithThePacksTiles) {
    const language::Choice lang = language::choose(BT_ASSETS_DIR, GetParam(), true);
    ASSERT_EQ(lang.code, GetParam());
    for (int item = 1; item <= kSpellingItemCount; ++item) {
        SCOPED_TRACE(item);
        startWithSearchPaths(item, lang.searchPaths, 7000 + static_cast<std::uint64_t>(item));
        Spalling_level& s = screen();
        ASSERT_GT(s.upperCount, 0);
        ASSERT_GT(s.lowerCount, 0);
        completeWord(true);
        completeWord(false);
        EXPECT_EQ(s.upperPlaced, s.upperCount);
        EXPECT_EQ(s.lowerPlaced, s.lowerCount);
        EXPECT_EQ(s.celebrationState, 100);
        EXPECT_EQ(timesPlayed("wrongShape.mp3"), 0);
        EXPECT_EQ(h().errors(), std::vector<std::string>{});
    }
}

std::string packName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(Packs, SpellingInPack, ::testing::ValuesIn(language::packs(BT_ASSETS_DIR)),
                         packName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SpellingInPack);

}  // namespace
}  // namespace spelling_test
