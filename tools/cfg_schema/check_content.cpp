// Runs the content validator on an assets root (default: the repository's assets/).
#include "core/ContentCheck.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    std::string root = NW_SOURCE_DIR "/assets";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--check-content") continue;
        if (a == "-h" || a == "--help") {
            std::cout << "usage: cfg_schema [--check-content] [ASSETS_DIR]\n";
            return 0;
        }
        root = a;
    }
    return runContentCheck(root, std::cout);
}
