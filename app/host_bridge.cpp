#include "app/host_bridge.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "engine/engine.h"
#include "engine/key_value_store.h"
#include "engine/platform.h"
#include "engine/trace.h"

namespace host_bridge {

namespace {

Host* g_host = nullptr;

constexpr const char* kDefaultDeveloperPage = "https://play.google.com/store/apps/dev?id=pelorix";

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// The characters a URI may hold as written: letters, digits, the unreserved and reserved marks
// and '%' for escapes. Blanks, controls, quotes, '\', '`', '<', '>', '{', '}', '|', '^' and
// anything beyond ASCII are not among them.
bool isUriCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    constexpr std::string_view marks = "-._~:/?#[]@!$&'()*+,;=%";
    return marks.find(static_cast<char>(c)) != std::string_view::npos;
}

// Only a plain web address is handed to the platform: an http or https scheme, something after
// it, and nothing but URI characters (nothing a launcher could split, misread or expand).
bool isWebAddress(std::string_view text) {
    std::size_t schemeLength = 0;
    if (startsWithNoCase(text, "https://")) {
        schemeLength = 8;
    } else if (startsWithNoCase(text, "http://")) {
        schemeLength = 7;
    } else {
        return false;
    }
    if (text.size() == schemeLength) return false;
    for (char c : text) {
        if (!isUriCharacter(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The link given by setDeveloperPageUrl, when one was given.
std::optional<std::string>& chosenDeveloperPage() {
    static std::optional<std::string> url;
    return url;
}

}  // namespace

void setHost(Host* host) {
    g_host = host;
}
Host* host() {
    return g_host;
}

void callHost(const std::string& method) {
    const bool found = g_host && g_host->callStatic(kHostClass, method, kSignature);
    engine::engine().trace().emit("host", {{"call", method}, {"found", found}});
}

void openLink(const std::string& text) {
    if (isWebAddress(text)) {
        if (g_host && g_host->openWebPage(text)) return;
        // The platform's open-link operation records the "link" event itself.
        engine::engine().platform().openLink(text);
        return;
    }
    engine::engine().trace().emit("link", {{"url", text}});
    if (g_host) g_host->handleLinkText(text);
}

std::string developerPageUrl() {
    if (chosenDeveloperPage()) return *chosenDeveloperPage();
    // Read at each press, so the environment variable needs no restart of the engine.
    const char* fromEnv = std::getenv("BRAMBLE_TOTS_MORE_APPS_URL");
    return fromEnv && *fromEnv ? fromEnv : kDefaultDeveloperPage;
}

void setDeveloperPageUrl(std::string url) {
    if (url.empty()) {
        chosenDeveloperPage().reset();
    } else {
        chosenDeveloperPage() = std::move(url);
    }
}

void storeFlag(const char* key, bool value) {
    auto& store = engine::engine().store();
    store.setBool(key, value);
    store.flush();
}

}  // namespace host_bridge
