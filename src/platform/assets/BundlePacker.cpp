/*
 * Turns asset folders into bundles and the manifest that describes them. Scanning gives each file
 * a key, the rules place it in its folder's bundle or in one of its own, and asset keys found
 * inside JSON assets become dependencies between bundles. Packing builds everything in memory and
 * collects warnings; separate calls then write the bundles and manifest to disk. Files and bundles
 * are kept in sorted maps, so the order in which the file system lists them does not affect the
 * result.
 */
#include "platform/assets/BundlePacker.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/assets/AssetBundle.h"

namespace plat {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {
std::optional<Bytes> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return b;
}

// Writes only when the content differs, through a temporary file.
bool writeIfChanged(const fs::path& p, const Bytes& bytes) {
    // An unchanged file is not touched, so its modification time stays as it was.
    if (auto old = readFile(p); old && *old == bytes) return true;
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    fs::path tmp = p;
    tmp += ".tmp";
    {
        // The inner block closes the stream before the rename; Windows would refuse to rename a
        // file that is still open.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) return false;
    }
    // The target is replaced only after the whole content was written, so a failed write leaves
    // the old file in place.
    fs::rename(tmp, p, ec);
    return !ec;
}

// "Assets/Game/cfg/skill_data.json" gives "Assets/Game/cfg"; a key without a slash gives an empty
// string.
std::string folderKeyOf(const std::string& key) {
    auto slash = key.rfind('/');
    return slash == std::string::npos ? std::string{} : key.substr(0, slash);
}

bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// Walks nested arrays and objects and collects string values that start with "Assets/". Member
// names of objects are not looked at, and repeats are kept for the caller to remove.
void collectStrings(const Json& j, std::vector<std::string>& out) {
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (startsWith(s, "Assets/")) out.push_back(s);
    } else if (j.is_array() || j.is_object()) {
        for (const auto& v : j)
            collectStrings(v, out);
    }
}

// Only assets that load together with what they name: a config table naming a template is
// read by the game, which loads that template on its own.
bool scannedForReferences(const std::string& key) {
    switch (assetKindForKey(key)) {
    case AssetKind::Template:
    case AssetKind::Scene:
    case AssetKind::SpriteAtlas:
    case AssetKind::Material:
    case AssetKind::AnimatorController:
        return true;
    default:
        return false;
    }
}
} // namespace

std::optional<PackRules> PackRules::parseJson(std::string_view json) {
    Json doc = Json::parse(json.begin(), json.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    PackRules r;
    for (const char* field : {"separate", "exclude"}) {
        // An absent field is skipped, while a field or element of the wrong type rejects the whole
        // rules text.
        if (!doc.contains(field)) continue;
        if (!doc[field].is_array()) return std::nullopt;
        for (const auto& v : doc[field]) {
            if (!v.is_string()) return std::nullopt;
            (std::string_view(field) == "separate" ? r.separate : r.exclude).push_back(v.get<std::string>());
        }
    }
    return r;
}

PackRules PackRules::defaults() {
    PackRules r;
    // Loaded one file at a time by key: the UI font, the sounds by name, the atlases by tag.
    r.separate = {"Assets/Game/fgui/font", "Assets/Game/sound/**", "Assets/Game/res/spriteatlas"};
    // Sources of generated content and notes stay out of the bundles.
    r.exclude = {"*.md", "*.py", "*.sh", "*.svg"};
    return r;
}

bool PackRules::isSeparateFolder(std::string_view folderKey) const {
    for (const std::string& s : separate) {
        if (s.size() >= 3 && s.compare(s.size() - 3, 3, "/**") == 0) {
            std::string_view base = std::string_view(s).substr(0, s.size() - 3);
            if (folderKey == base || (startsWith(folderKey, base) && folderKey.size() > base.size() &&
                                      folderKey[base.size()] == '/'))
                return true;
        } else if (folderKey == s) {
            return true;
        }
    }
    return false;
}

// Only a leading "*" is a wildcard, and the rest must match the end of the name: "*.md" excludes
// "notes.md". A "*" elsewhere is an ordinary character, and a lone "*" excludes every file. Case
// matters, and the folder is not considered.
bool PackRules::isExcluded(std::string_view fileName) const {
    for (const std::string& p : exclude) {
        if (!p.empty() && p.front() == '*') {
            std::string_view tail = std::string_view(p).substr(1);
            if (fileName.size() >= tail.size() && fileName.substr(fileName.size() - tail.size()) == tail)
                return true;
        } else if (fileName == p) {
            return true;
        }
    }
    return false;
}

std::map<std::string, fs::path> BundlePacker::scan(const fs::path& root, const PackRules& rules) {
    std::map<std::string, fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!name.empty() && name.front() == '.') {
            // Skipping the entry alone would still let the iterator descend into the hidden
            // folder.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        // The built-in resources beside Game/ are not assets.
        if (it.depth() == 0 && name == "resources" && it->is_directory()) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || rules.isExcluded(name)) continue;
        // generic_string() writes forward slashes on every platform, as keys require.
        out["Assets/" + fs::relative(it->path(), root).generic_string()] = it->path();
    }
    return out;
}

std::vector<std::string> BundlePacker::referencedKeys(const std::string& key, const Bytes& bytes) {
    std::vector<std::string> out;
    if (!scannedForReferences(key) || bytes.empty()) return out;
    // Only content whose first byte after blanks opens an object or array is parsed, so binary or
    // plain-text assets of these kinds yield no references.
    auto first = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t c) { return c > ' '; });
    if (first == bytes.end() || (*first != '{' && *first != '[')) return out;
    Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded()) return out;
    collectStrings(doc, out);
    // An atlas may name its texture relative to its own folder: "icons.png" in an atlas under
    // "Assets/Game/ui" becomes "Assets/Game/ui/icons.png". A full key was already collected above.
    if (assetKindForKey(key) == AssetKind::SpriteAtlas && doc.is_object() && doc.contains("texture") &&
        doc["texture"].is_string()) {
        const auto& t = doc["texture"].get_ref<const std::string&>();
        if (!startsWith(t, "Assets/")) out.push_back(folderKeyOf(key) + "/" + t);
    }
    // std::unique drops only adjacent repeats, so the list has to be sorted first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

PackResult BundlePacker::pack(const std::vector<fs::path>& roots, const PackRules& rules, bool compress) {
    PackResult result;
    std::map<std::string, fs::path> files;
    // Roots are applied in order, so a later root replaces the file of an earlier one under the
    // same key.
    for (const fs::path& root : roots)
        for (auto& [key, path] : scan(root, rules))
            files[key] = path;

    // The bundle of every key must be known before contents are scanned, because an asset may
    // refer to one that is packed later.
    std::map<std::string, std::string> baseOfKey;
    std::map<std::string, PackedBundle> byBase;
    for (const auto& [key, path] : files) {
        std::string base =
            rules.isSeparateFolder(folderKeyOf(key)) ? fileBundleName(key) : folderBundleName(key);
        baseOfKey[key] = base;
        PackedBundle& b = byBase[base];
        b.baseName = base;
        b.assets.push_back(PackedAsset{key, path});
    }

    std::map<std::string, std::set<std::string>> depBases;
    for (auto& [base, b] : byBase) {
        BundleWriter w;
        std::set<std::pair<std::string, AssetKind>> seen;
        for (const PackedAsset& a : b.assets) {
            auto bytes = readFile(a.file);
            if (!bytes) {
                result.warnings.push_back("cannot read " + a.file.string());
                // Returns before ok is set, with no bundles in the result; the warning names the
                // file.
                return result;
            }
            AssetKind kind = assetKindForKey(a.key);
            // Entries are named by lower-case stem, so "Icon.png" and "icon.png" in one folder
            // collide. The same stem with different kinds is fine. A collision only warns, and the
            // asset is still added.
            if (!seen.insert({assetEntryName(a.key), kind}).second)
                result.warnings.push_back(base + ": two " + assetKindName(kind) + " entries named " +
                                          assetEntryName(a.key) + " (" + a.key + ")");
            for (const std::string& ref : referencedKeys(a.key, *bytes)) {
                auto it = baseOfKey.find(ref);
                if (it == baseOfKey.end()) {
                    // A string with a brace, such as "Assets/Game/cfg/{0}.json", is passed over
                    // without a warning when no file has that key.
                    if (ref.find('{') == std::string::npos)
                        result.warnings.push_back(a.key + " names a missing asset " + ref);
                    continue;
                }
                // References inside one bundle are no dependency, and the set folds several
                // references to the same bundle into one.
                if (it->second != base) depBases[base].insert(it->second);
            }
            w.add(a.key, kind, *bytes, compress);
        }
        b.bytes = w.finish();
        // The hash covers the finished bytes, so it depends on the compression setting as well as
        // on the assets.
        b.hash = crc32Of(b.bytes);
        b.fullName = withContentSuffix(base, b.hash);
    }
    // Full names contain the hash, so dependencies can be named only after all bundles are
    // finished. They go into the manifest and not into the bundle bytes, so a changed dependency
    // does not rename the bundles that need it.
    for (auto& [base, b] : byBase) {
        for (const std::string& d : depBases[base])
            b.deps.push_back(byBase.at(d).fullName);
        std::sort(b.deps.begin(), b.deps.end());
        result.manifest.add(b.fullName, b.hash, b.deps);
    }
    // The bundles are moved out last, because the loop above still reads their full names from
    // byBase.
    for (auto& [base, b] : byBase)
        result.bundles.push_back(std::move(b));
    result.ok = true;
    return result;
}

bool BundlePacker::writeBundles(const PackResult& result, const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::set<std::string> keep{kManifestResourceName, std::string(kManifestResourceName) + ".json"};
    bool ok = true;
    for (const PackedBundle& b : result.bundles) {
        // The write stands left of the && so that it runs even after an earlier failure; the
        // result still reports that failure.
        ok = writeIfChanged(dir / b.fullName, b.bytes) && ok;
        keep.insert(b.fullName);
    }
    ok = writeIfChanged(dir / kManifestResourceName, result.manifest.toBundleBytes()) && ok;
    std::string json = result.manifest.toJson();
    ok = writeIfChanged(dir / (std::string(kManifestResourceName) + ".json"),
                        Bytes(json.begin(), json.end())) &&
         ok;
    // Bundles of earlier packs: anything named like a bundle that this pack did not write.
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_regular_file()) continue;
        std::string name = e.path().filename().string();
        if (keep.count(name)) continue;
        auto base = stripContentSuffix(name);
        // Only a name whose part after the last "_" parses as a hash is removed: "notes_old.txt"
        // stays, because "old.txt" is not hex digits.
        if (base && parseHex8(std::string_view(name).substr(base->size() + 1))) fs::remove(e.path(), ec);
    }
    return ok;
}

fs::path BundlePacker::mirrorDir(const fs::path& dir) {
    return dir / "h5_games_res" / "game407" / "android" / "StreamingAssets";
}

// Writes the same bytes that writeBundles() puts beside the bundles, so a built-in manifest made
// from this result names the same files.
bool BundlePacker::writeResource(const PackResult& result, const fs::path& file) {
    return writeIfChanged(file, result.manifest.toBundleBytes());
}

} // namespace plat
