#include "host/page_calls.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

namespace {

// The page's own function (web/page.js); a page without it (or a run under node) leaves the game
// as it is.
EM_JS(int, bt_page_switch_language, (const char* code), {
    var page = typeof window == "object" ? window : null;
    if (!page || typeof page["btSwitchLanguage"] != "function") return 0;
    page["btSwitchLanguage"](UTF8ToString(code));
    return 1;
});

// Asks the page to save the store's folder to the browser's storage (web/pre.js).
EM_JS(void, bt_page_keep_files, (), {
    if (Module["saveStore"]) Module["saveStore"]();
});

}  // namespace
#endif

namespace host {

bool askPageToSwitchLanguage(const std::string& code) {
#ifdef __EMSCRIPTEN__
    return bt_page_switch_language(code.c_str()) != 0;
#else
    (void)code;
    return false;
#endif
}

void askPageToKeepFiles() {
#ifdef __EMSCRIPTEN__
    bt_page_keep_files();
#endif
}

}  // namespace host
