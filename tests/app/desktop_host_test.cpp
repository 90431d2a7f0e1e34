// The desktop host: which calls it knows, the simulated advertisements and the unlock.

#include "host/desktop_host.h"

#include <memory>

#include "engine/backend.h"
#include "engine/headless/harness.h"
#include "engine/label.h"
#include "menus/Level_Screen.h"
#include "menus/menu_fixture.h"

namespace {

using bt_test::GameTest;
using host::AdMode;
using host::DesktopHost;

/// Keeps the texts of the labels drawn and counts the screen fills.
class RecordingRenderer : public engine::Renderer {
  public:
    void beginFrame() override {}
    void drawPicture(const engine::Texture&, const engine::AffineTransform&, std::uint8_t,
                     engine::Color3B) override {}
    void drawLabel(const engine::Label& label, const engine::AffineTransform&,
                   std::uint8_t) override {
        texts.push_back(label.getString());
    }
    void drawParticles(const engine::ParticleSystem&, const engine::AffineTransform&) override {}
    void fillScreen(engine::Color3B, std::uint8_t) override { ++fills; }
    void endFrame() override {}

    bool drew(const std::string& part) const {
        for (const auto& t : texts) {
            if (t.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> texts;
    int fills = 0;
};

class DesktopHostTest : public GameTest {
  protected:
    std::unique_ptr<DesktopHost> make(AdMode mode) {
        auto d = std::make_unique<DesktopHost>(h.engine(), mode);
        host_bridge::setHost(d.get());
        return d;
    }
    bool unlocked() { return store().getBool(host_bridge::kAllowApplovin, false); }
    // Frames of the game with the host ticking alongside, as the desktop run does.
    void run(DesktopHost& d, double seconds) {
        const int n = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < n; ++i) {
            h.frames(1);
            d.update(1.0 / 60.0);
        }
    }
};

TEST_F(DesktopHostTest, KnowsTheThreeCallsOnItsClassWithTheRightSignature) {
    auto d = make(AdMode::Off);
    const std::string cls = host_bridge::kHostClass;
    for (const char* m : {"cacheInterstitial", "showInterstitial", "ApplovinInterstitial"}) {
        EXPECT_TRUE(d->callStatic(cls, m, "()V")) << m;
        EXPECT_FALSE(d->callStatic(cls, m, "(I)V")) << m;
        EXPECT_FALSE(d->callStatic("com/other/App", m, "()V")) << m;
    }
    EXPECT_FALSE(d->callStatic(cls, "showBanner", "()V"));
    EXPECT_FALSE(d->isShowingAd());
    EXPECT_FALSE(unlocked());
}

TEST_F(DesktopHostTest, SimulatedAdvertisementCountsDownThenUnlocks) {
    auto d = make(AdMode::Simulate);
    host_bridge::callHost("ApplovinInterstitial");
    ASSERT_TRUE(d->isShowingAd());

    RecordingRenderer first;
    d->draw(first);
    EXPECT_EQ(first.fills, 1) << "the game is dimmed";
    EXPECT_TRUE(first.drew("Simulated advertisement"));
    EXPECT_TRUE(first.drew("3"));

    run(*d, 1.5);
    RecordingRenderer later;
    d->draw(later);
    EXPECT_TRUE(later.drew("2"));
    EXPECT_FALSE(unlocked());

    run(*d, 1.4);
    EXPECT_TRUE(d->isShowingAd());
    EXPECT_FALSE(unlocked()) << "granted only once it has been seen";
    run(*d, 0.2);
    EXPECT_FALSE(d->isShowingAd());
    EXPECT_TRUE(unlocked());
    RecordingRenderer after;
    d->draw(after);
    EXPECT_EQ(after.fills, 0);
    EXPECT_TRUE(after.texts.empty());
}

TEST_F(DesktopHostTest, GrantUnlocksAtOnceAndOffNeverDoes) {
    auto grant = make(AdMode::Grant);
    host_bridge::callHost("ApplovinInterstitial");
    EXPECT_TRUE(unlocked());
    EXPECT_FALSE(grant->isShowingAd());

    store().setBool(host_bridge::kAllowApplovin, false);
    auto off = make(AdMode::Off);
    host_bridge::callHost("ApplovinInterstitial");
    run(*off, 4);
    EXPECT_FALSE(unlocked());
    EXPECT_FALSE(off->isShowingAd());
}

TEST_F(DesktopHostTest, VideoTextShowsAVideoAdvertisementWithoutUnlocking) {
    auto d = make(AdMode::Simulate);
    host_bridge::openLink("Applovin_Inter");
    ASSERT_TRUE(d->isShowingAd());
    RecordingRenderer r;
    d->draw(r);
    EXPECT_TRUE(r.drew("Simulated video advertisement"));
    run(*d, 3.2);
    EXPECT_FALSE(d->isShowingAd());
    EXPECT_FALSE(unlocked());

    host_bridge::openLink("something else");
    EXPECT_FALSE(d->isShowingAd());
    auto off = make(AdMode::Off);
    host_bridge::openLink("Applovin_Inter");
    EXPECT_FALSE(off->isShowingAd());
}

TEST_F(DesktopHostTest, UnlocksALockedModeOfTheModeChooser) {
    auto d = make(AdMode::Simulate);
    Level_Screen* s = start<Level_Screen>(Route::ModeChooser);
    run(*d, 2.1);
    tapOn(s->modeButtons[4]);
    EXPECT_TRUE(d->isShowingAd());
    run(*d, 3.2);
    EXPECT_FALSE(s->lockIcons[4]->isVisible());
    EXPECT_TRUE(isAdSeen[4]);
    EXPECT_FALSE(unlocked()) << "the game consumed the flag";
}

TEST_F(DesktopHostTest, LeavesTheBridgeWhenDestroyed) {
    auto d = make(AdMode::Simulate);
    d.reset();
    EXPECT_EQ(host_bridge::host(), nullptr);
}

}  // namespace
