// bramble-asset-check DIR: checks an asset folder against every file the game names.
// bramble-asset-check --layout DUMPS DIR: checks the screens in the scene dumps of DUMPS, drawn
// with the pictures of DIR, for controls covered, cut or off their centre line; with --lang CODE,
// with the pictures of the language pack DIR/lang/CODE first, as the game playing in it.

#include <cstdio>
#include <iostream>
#include <string>

#include "asset_check.h"
#include "layout_check.h"

int main(int argc, char** argv) {
    const char* self = argc > 0 ? argv[0] : "bramble-asset-check";
    if (argc == 4 && std::string(argv[1]) == "--layout")
        return asset_check::runLayoutCheck(argv[2], argv[3], std::cout);
    if (argc == 6 && std::string(argv[1]) == "--layout" && std::string(argv[4]) == "--lang")
        return asset_check::runLayoutCheck(argv[2], argv[3], std::cout, argv[5]);
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: %s ASSET_DIR\n       %s --layout DUMP_DIR ASSET_DIR [--lang CODE]\n",
                     self, self);
        return 2;
    }
    return asset_check::runAssetCheck(argv[1], std::cout);
}
