#pragma once
// The bridge to the host activity: static calls by method name, the open-link operation and the
// two stored flags the host shares with the game.

#include <string>

namespace host_bridge {

/// The host activity class the game calls into.
inline constexpr const char* kHostClass = "com/pelorix/BrambleTots/AppActivity";
/// Every host method takes nothing and returns nothing.
inline constexpr const char* kSignature = "()V";

/// Store keys shared with the host.
inline constexpr const char* kRectAds = "rectads";
inline constexpr const char* kAllowApplovin = "AllowApplovin";

/// The platform side: looks a static method up by class, name and signature, and calls it.
class Host {
  public:
    virtual ~Host() = default;
    /// Calls the method if the class has it; returns whether it was found.
    virtual bool callStatic(const std::string& className, const std::string& method,
                            const std::string& signature) = 0;
    /// Receives open-link texts that are not web addresses (e.g. "Applovin_Inter").
    virtual void handleLinkText(const std::string& text) = 0;
    /// Offered each web address first: true when the host takes it (to open it itself, later or
    /// never); false lets the platform open it at once.
    virtual bool openWebPage(const std::string& url) {
        (void)url;
        return false;
    }
};

/// Installs the host (null: no host, every call is skipped as not found).
void setHost(Host* host);
Host* host();

/// Calls a host method with signature "()V"; skipped silently when the host has no such
/// method. Every call is traced ("host" with "call" and "found").
void callHost(const std::string& method);

/// The application's open-link operation: traced as "link"; http and https addresses are
/// offered to the host, then opened by the platform (no shell involved); any other text goes to
/// the host.
void openLink(const std::string& text);

/// The maker's developer page in the app store (the more-apps buttons), by default
/// "https://play.google.com/store/apps/dev?id=pelorix". A setting with that
/// default; BRAMBLE_TOTS_MORE_APPS_URL overrides it, and setDeveloperPageUrl overrides both (an
/// empty text goes back to the default and the environment). A copy, read at each call.
std::string developerPageUrl();
void setDeveloperPageUrl(std::string url);

/// Writes a stored flag and flushes the store.
void storeFlag(const char* key, bool value);

}  // namespace host_bridge
