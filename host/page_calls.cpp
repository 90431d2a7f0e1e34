#include "host/page_calls.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

namespace {

// The page's own function (web/page.js); a page without it leaves the game as it is.
EM_JS(int, bt_page_switch_language, (const char* code), {
    if (typeof btSwitchLanguage != 'function') return 0;
    btSwitchLanguage(UTF8ToString(code));
    return 1;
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

}  // namespace host
