// Built by the tests: as it is, it is a program that checks a name it builds; with
// BT_WRONG_FORMAT=N it must not compile, since a numbered name format whose conversions do not
// match its numbers is refused when it is compiled.

#include "app/names.h"

int main() {
#if BT_WRONG_FORMAT == 1  // one number too few
    return static_cast<int>(numberedName("main_text_%d_%d.png", 3).size());
#elif BT_WRONG_FORMAT == 2  // one number too many
    return static_cast<int>(numberedName("main_text_%d.png", 3, 2).size());
#elif BT_WRONG_FORMAT == 3  // a conversion that is not %d
    return static_cast<int>(numberedName("main_text_%s.png", 3).size());
#else
    return numberedName("main_text_%d_%d.png", 3, 2) == "main_text_3_2.png" &&
                   numberedName("%d%%_%d", 10, 0) == "10%_0"
               ? 0
               : 1;
#endif
}
