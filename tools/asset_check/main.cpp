// bramble-asset-check DIR: checks an asset folder against every file the game names.

#include <cstdio>
#include <iostream>

#include "asset_check.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ASSET_DIR\n", argc > 0 ? argv[0] : "bramble-asset-check");
        return 2;
    }
    return asset_check::runAssetCheck(argv[1], std::cout);
}
