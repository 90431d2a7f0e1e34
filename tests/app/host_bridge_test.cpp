// The host bridge: calls by name, the open-link operation and the stored flags.

#include "app/host_bridge.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game_constants.h"
#include "engine/headless/harness.h"
#include "menus/menu_fixture.h"

namespace {

using bt_test::GameTest;

// Drives the bridge's free functions against the fixture's recording `host` and the headless
// backend, then compares what arrived with what was traced. A link ends either in the backend's
// opened links or in the host's link texts, and is traced in both cases. The developer page is
// read through a setting and an environment variable that outlast a single read, so those tests
// put both in place before they look. The stored-flag fixture runs the same game on a store file,
// which the test reads back itself.
class HostBridgeTest : public GameTest {};

TEST_F(HostBridgeTest, CallsGoToTheHostClassAndAreTracedWithWhetherFound) {
    // The host finds only the names listed here, so one call is traced as true and the other as
    // false.
    host.methods = {"cacheInterstitial"};
    host_bridge::callHost("cacheInterstitial");
    host_bridge::callHost("noSuchMethod");
    EXPECT_EQ(host.lastClass, "com/pelorix/BrambleTots/AppActivity");
    EXPECT_EQ(host.lastSignature, "()V");
    EXPECT_EQ(hostCalls(),
              (std::vector<std::string>{"cacheInterstitial:true", "noSuchMethod:false"}));
}

TEST_F(HostBridgeTest, WithNoHostEveryCallIsSkippedAsNotFound) {
    // With the host taken out, the fixture's object still exists; its empty lists at the end show
    // that nothing went on calling it.
    host_bridge::setHost(nullptr);
    host_bridge::callHost("ApplovinInterstitial");
    host_bridge::openLink("Applovin_Inter");
    EXPECT_EQ(hostCalls(), std::vector<std::string>{"ApplovinInterstitial:false"});
    EXPECT_EQ(links(), std::vector<std::string>{"Applovin_Inter"});
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(host.linkTexts.empty());
}

TEST_F(HostBridgeTest, OnlyWebAddressesReachThePlatformEverythingIsTracedOnce) {
    struct Case {
        std::string text;
        bool opened;  // by the platform; otherwise handed to the host
    };
    // The scheme matches in either case but needs something after it. A raw space, quote,
    // backslash, bracket or non-ASCII byte sends the whole text to the host, while the escaped
    // form `a%20b` opens.
    const Case cases[] = {
        {"https://play.google.com/store/apps/dev?id=pelorix", true},
        {"http://example.test/page", true},
        {"HTTPS://EXAMPLE.TEST/", true},
        {"Applovin_Inter", false},
        {"", false},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.test/", false},
        {"https://example.test/a b", false},
        {"https://example.test/;\nrm -rf ~", false},
        {" https://example.test/", false},
        {"https://example.test/a%20b?x=1&y=(2)#top", true},
        {"https://example.test/`id`", false},
        {"https://example.test/$(id)", true},  // legal URI marks; no shell ever sees them
        {"https://example.test/\"x", false},
        {"https://example.test/a\\b", false},
        {"https://example.test/<script>", false},
        {"https://example.test/a|b", false},
        {"https://example.test/{a}", false},
        {"https://ex\xC3\xA4mple.test/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        h.clearTrace();
        host.linkTexts.clear();
        // The backend's list is not cleared between cases, so each case is measured by its growth:
        // one more if opened, none otherwise.
        const auto openedBefore = h.backend().openedLinks().size();
        host_bridge::openLink(c.text);
        EXPECT_EQ(links(), std::vector<std::string>{c.text}) << "traced once, as given";
        EXPECT_EQ(h.backend().openedLinks().size(), openedBefore + (c.opened ? 1 : 0));
        if (c.opened) {
            EXPECT_EQ(h.backend().openedLinks().back(), c.text);
        }
        EXPECT_EQ(host.linkTexts,
                  c.opened ? std::vector<std::string>{} : std::vector<std::string>{c.text});
    }
}

TEST_F(HostBridgeTest, DeveloperPageHasADefaultAnEnvironmentOverrideAndASetting) {
    host_bridge::setDeveloperPageUrl("");
    ::unsetenv("BRAMBLE_TOTS_MORE_APPS_URL");
    EXPECT_EQ(host_bridge::developerPageUrl(), "https://play.google.com/store/apps/dev?id=pelorix");
    ::setenv("BRAMBLE_TOTS_MORE_APPS_URL", "https://example.test/maker", 1);
    EXPECT_EQ(host_bridge::developerPageUrl(), "https://example.test/maker");
    // The variable is still set here, which shows that a chosen page outranks the environment.
    host_bridge::setDeveloperPageUrl("https://example.test/chosen");
    EXPECT_EQ(host_bridge::developerPageUrl(), "https://example.test/chosen");
    ::unsetenv("BRAMBLE_TOTS_MORE_APPS_URL");
}

// A link read once stays what it was when read, whatever later reads or settings do.
TEST_F(HostBridgeTest, ADeveloperPageReadEarlierKeepsItsText) {
    host_bridge::setDeveloperPageUrl("");
    ::setenv("BRAMBLE_TOTS_MORE_APPS_URL", "https://example.test/first", 1);
    // Held by reference on purpose: if each read refilled one shared string, this would turn into
    // "second" after the next call.
    const auto& fromEnvironment = host_bridge::developerPageUrl();
    ::setenv("BRAMBLE_TOTS_MORE_APPS_URL", "https://example.test/second", 1);
    EXPECT_EQ(host_bridge::developerPageUrl(), "https://example.test/second");
    EXPECT_EQ(fromEnvironment, "https://example.test/first");
    ::unsetenv("BRAMBLE_TOTS_MORE_APPS_URL");

    host_bridge::setDeveloperPageUrl("https://example.test/chosen");
    // The same check for the setting, whose replacement must leave the earlier text alone.
    const auto& chosen = host_bridge::developerPageUrl();
    host_bridge::setDeveloperPageUrl("https://example.test/chosen-later");
    EXPECT_EQ(chosen, "https://example.test/chosen");
}

class StoredFlagTest : public GameTest {
  protected:
    // Static because it runs while the base class is being constructed, before this fixture
    // exists. Removing a leftover file ensures that the text found later was written by this test.
    static engine::headless::HarnessOptions withFile() {
        engine::headless::HarnessOptions o;
        o.design = kDesignSize;
        o.storePath = (std::filesystem::path(BT_BINARY_DIR) / "host_bridge_store.txt").string();
        std::filesystem::remove(o.storePath);
        return o;
    }
    StoredFlagTest() : GameTest(withFile()) {}
    // The base fixture is destroyed after this body, so the store can still be asked for its path.
    ~StoredFlagTest() override { std::filesystem::remove(store().path()); }
};

TEST_F(StoredFlagTest, EveryWriteIsFlushedToTheFile) {
    host_bridge::storeFlag(host_bridge::kRectAds, true);
    host_bridge::storeFlag(host_bridge::kAllowApplovin, false);
    // The store is still open at this point, so the flags are found only if each write reached the
    // file without waiting for shutdown.
    std::ifstream file(store().path());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("rectads=true"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("AllowApplovin=false"), std::string::npos) << text.str();
}

}  // namespace
