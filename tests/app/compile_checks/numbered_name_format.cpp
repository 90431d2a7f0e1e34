// Compiled by the tests twice: as it is, it compiles; with BT_WRONG_FORMAT it must not, since a
// numbered name format with the wrong count of "%d" is refused when it is compiled.

#include "app/names.h"

int main() {
#ifdef BT_WRONG_FORMAT
    return static_cast<int>(numberedName("main_text_%d_%d.png", 3).size());
#else
    return static_cast<int>(numberedName("main_text_%d_%d.png", 3, 2).size()) == 17 ? 0 : 1;
#endif
}
