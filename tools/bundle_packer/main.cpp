// bundle_packer: packs asset folders into bundles and writes their manifest.
//
//   bundle_packer --input DIR [--input DIR...] --out DIR [--resource FILE] [--mirror DIR]
//                 [--rules FILE] [--no-compress] [--quiet]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/assets/BundlePacker.h"

namespace fs = std::filesystem;

namespace {
// Reads the options, lets BundlePacker pack the inputs in memory and writes the result to the
// output folder and, if asked, to a mirror folder and a resource file. The inputs are kept in
// command-line order, which decides the winner when two roots hold the same key. The exit code is
// 2 for a bad command line, 1 for bad rules or a failed pack or write, and 0 otherwise.
const char* kUsage =
    "usage: bundle_packer --input DIR [--input DIR...] --out DIR [--resource FILE]\n"
    "                     [--mirror DIR] [--rules FILE] [--no-compress] [--quiet]\n"
    "  --input DIR      an asset root (key \"Assets/x\" is DIR/x); later roots win per key\n"
    "  --out DIR        bundles named <bundle>_<crc32> and the manifest \"StreamingAssets\"\n"
    "  --resource FILE  the manifest bundle as the built-in resource\n"
    "  --mirror DIR     the bundles again under DIR/h5_games_res/game407/android/StreamingAssets/\n"
    "  --rules FILE     JSON {\"separate\":[folder keys],\"exclude\":[\"*.ext\"]} instead of the defaults\n";

int usage(const std::string& why) {
    std::fprintf(stderr, "bundle_packer: %s\n%s", why.c_str(), kUsage);
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    fs::path out, resource, mirror, rulesFile;
    bool compress = true, quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // At the end of the list it returns false, the chain falls through and a final "--out" is
        // reported as a bad argument. The empty branches below are right: the condition has
        // already stored the value.
        auto value = [&](fs::path& dst) {
            if (i + 1 >= argc) return false;
            dst = argv[++i];
            return true;
        };
        fs::path p;
        if (a == "--input" && value(p))
            inputs.push_back(p);
        else if (a == "--out" && value(out)) {
        } else if (a == "--resource" && value(resource)) {
        } else if (a == "--mirror" && value(mirror)) {
        } else if (a == "--rules" && value(rulesFile)) {
        } else if (a == "--no-compress")
            compress = false;
        else if (a == "--quiet")
            quiet = true;
        else if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else
            return usage("bad argument " + a);
    }
    if (inputs.empty() || out.empty()) return usage("--input and --out are required");

    plat::PackRules rules = plat::PackRules::defaults();
    if (!rulesFile.empty()) {
        std::ifstream in(rulesFile);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Reading through the buffer iterators leaves the stream's state alone, so a false stream
        // here means that the file did not open.
        auto parsed = in ? plat::PackRules::parseJson(text) : std::nullopt;
        if (!parsed) {
            std::fprintf(stderr, "bundle_packer: bad rules file %s\n", rulesFile.string().c_str());
            return 1;
        }
        // Replaces the defaults as a whole; the two are not merged here.
        rules = *parsed;
    }

    plat::PackResult r = plat::BundlePacker::pack(inputs, rules, compress);
    // Printed before the result is checked, so that they appear for a failed pack too, and even
    // with --quiet.
    for (const auto& w : r.warnings)
        std::fprintf(stderr, "bundle_packer: warning: %s\n", w.c_str());
    if (!r.ok) return 1;
    bool ok = plat::BundlePacker::writeBundles(r, out);
    if (!mirror.empty())
        ok = plat::BundlePacker::writeBundles(r, plat::BundlePacker::mirrorDir(mirror)) && ok;
    // The write stands to the left of &&, here as for the mirror, so it runs even if an earlier
    // one failed, while ok stays false after a failure.
    if (!resource.empty()) ok = plat::BundlePacker::writeResource(r, resource) && ok;
    if (!ok) {
        std::fprintf(stderr, "bundle_packer: writing the output failed\n");
        return 1;
    }
    // --quiet drops just this summary; errors still go to stderr.
    if (!quiet) {
        std::size_t assets = 0;
        for (const auto& b : r.bundles)
            assets += b.assets.size();
        std::printf("bundle_packer: %zu bundles, %zu assets -> %s\n", r.bundles.size(), assets,
                    out.string().c_str());
    }
    return 0;
}
