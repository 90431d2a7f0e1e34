/*
 * Covers the engine's smaller services: sound, links and debug lines, random sources, text labels,
 * and the registration of the current application and engine. The sound and platform tests compare
 * two records, the events the harness traced and the calls its backend received, which differ when
 * a sound is missing. The registration tests need a process in which no earlier test left an
 * application or engine alive.
 */
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/label.h"
#include "engine/platform.h"
#include "engine/sound.h"
#include "fixtures.h"

using namespace engine;
using fixtures::Stage;
using fixtures::TempDir;

TEST(Audio, ResolvesNamesTracesEveryCallAndReportsAMissingSoundOnce) {
    TempDir dir;
    fixtures::writeFile(dir.file("pop.mp3"), "ID3");
    Stage stage(dir);
    Audio& audio = stage.harness.engine().audio();
    EXPECT_NE(audio.playEffect("pop.mp3"), 0u);
    EXPECT_EQ(audio.playEffect("gone.mp3"), 0u);
    EXPECT_EQ(audio.playEffect("gone.mp3"), 0u);
    audio.stopAllEffects();
    EXPECT_EQ(stage.harness.soundsPlayed(),
              (std::vector<std::string>{"pop.mp3", "gone.mp3", "gone.mp3"}));
    EXPECT_EQ(stage.harness.events("stop_sounds").size(), 1u);
    EXPECT_EQ(stage.harness.errors(), std::vector<std::string>{"missing sound: \"gone.mp3\""});
    // Of the four calls above only two get here: the sound that was found, with its full path, and
    // the stop. Missing sounds are traced each time, reported once and not passed on.
    const auto& calls = stage.harness.backend().soundCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].path, dir.file("pop.mp3"));
    EXPECT_TRUE(calls[1].stopAll);
}

TEST(Platform, LinksAndDebugLinesAreTracedAndForwarded) {
    TempDir dir;
    Stage stage(dir);
    Platform& p = stage.harness.engine().platform();
    EXPECT_TRUE(p.openLink("https://example.org/apps"));
    p.debugLog("main", "hello");
    EXPECT_EQ(stage.harness.events("link").at(0).get("url"), "https://example.org/apps");
    EXPECT_EQ(stage.harness.events("log").at(0).get("tag"), "main");
    EXPECT_EQ(stage.harness.backend().openedLinks(),
              std::vector<std::string>{"https://example.org/apps"});
    // The backend's line joins tag and message with a colon, while the traced event keeps the tag
    // as a field of its own.
    EXPECT_EQ(stage.harness.backend().logLines(), std::vector<std::string>{"main: hello"});
}

TEST(Random, SeededSourcesRepeatPlatformSourceVaries) {
    auto a = makeSeededRandom(42), b = makeSeededRandom(42), c = makeSeededRandom(43);
    bool differs = false;
    for (int i = 0; i < 8; ++i) {
        const auto x = a->next();
        EXPECT_EQ(x, b->next());
        // |= does not short-circuit, so c is drawn from on every turn and stays in step with a and
        // b.
        differs |= x != c->next();
    }
    EXPECT_TRUE(differs);
    auto p = makePlatformRandom();
    std::uint32_t first = p->next(), other = first;
    // Stops at the first different value. A chance repeat is tolerated; only nine equal draws in a
    // row fail the test.
    for (int i = 0; i < 8 && other == first; ++i) other = p->next();
    EXPECT_NE(first, other);
}

TEST(Label, MeasuredByTheBackendUnlessGivenABox) {
    TempDir dir;
    Stage stage(dir);
    auto* l = stage.layer->add(Label::create("Hello", "Arial", 20));
    // The headless backend counts 12 for each letter at font size 20: five letters give 60, and
    // the two of "Hi" give 24. The height is 24 for both.
    EXPECT_EQ(l->getContentSize(), (Size{60, 24}));
    l->setString("Hi");
    EXPECT_EQ(l->getContentSize(), (Size{24, 24}));
    auto* boxed = stage.layer->add(Label::create("Hello", "Arial", 20, {300, 50}, HAlign::Left));
    EXPECT_EQ(boxed->getContentSize(), (Size{300, 50}));
    EXPECT_EQ(boxed->hAlign(), HAlign::Left);
    fixtures::RecordingRenderer r;
    stage.harness.drawFrame(r);
    EXPECT_EQ(r.drawn, (std::vector<std::string>{"label:Hi", "label:Hello"}));
}

namespace {
struct App : Application {
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};
}  // namespace

// Construction registers the application and destruction clears it, hence the inner scope.
TEST(Application, RegistersTheOneInstance) {
    EXPECT_EQ(Application::instance(), nullptr);
    {
        App app;
        EXPECT_EQ(Application::instance(), &app);
    }
    EXPECT_EQ(Application::instance(), nullptr);
}

TEST(Engine, CurrentIsSetForTheEngineLifetime) {
    EXPECT_FALSE(Engine::hasCurrent());
    {
        TempDir dir;
        Stage stage(dir);
        EXPECT_EQ(&Engine::current(), &stage.harness.engine());
    }
    EXPECT_FALSE(Engine::hasCurrent());
    // The count is static, not tied to one engine, so 0 means that the stage's nodes were all
    // destroyed with it and that none linger from earlier tests.
    EXPECT_EQ(Engine::liveNodeCount(), 0u);
}
