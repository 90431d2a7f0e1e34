// Every test program runs headless: no window, no sound device, whoever starts it. A variable
// already set (say, to try a real driver) is kept.

#include <cstdlib>

namespace {

const bool kHeadless = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
