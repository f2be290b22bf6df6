/*
 * Holds the table of bundles and converts it to and from JSON, either bare or wrapped in a bundle
 * of its own. Parsing and packing both fill it through add(), which keeps two maps in step: full
 * names to hash and dependencies, and names without the content suffix to full names. A loader
 * goes from a base name to the full name, and from there to the hash and the dependencies to open
 * first.
 */
#include "platform/assets/BundleManifest.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <set>

#include "platform/assets/AssetBundle.h"
#include "platform/sys/Log.h"

namespace plat {

using Json = nlohmann::ordered_json;

std::optional<BundleManifest> BundleManifest::parseJson(std::string_view json) {
    // With exceptions turned off, a syntax error gives a discarded value, which the next test
    // catches.
    Json doc = Json::parse(json.begin(), json.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_object()) {
        Log::warn("BundleManifest: malformed manifest");
        return std::nullopt;
    }
    BundleManifest m;
    for (const auto& [name, info] : doc["bundles"].items()) {
        if (!info.is_object()) {
            Log::warn("BundleManifest: bundle " + name + " is not an object");
            return std::nullopt;
        }
        // Without a "hash" the content suffix of the name is the hash.
        std::uint32_t hash = 0;
        // For "assets_game_cfg_0012abcd" the base is "assets_game_cfg" and the text after the next
        // "_" is parsed, giving 0x0012abcd. A suffix that is not a hash leaves 0.
        if (auto base = stripContentSuffix(name))
            hash = parseHex8(std::string_view(name).substr(base->size() + 1)).value_or(0);
        // An explicit hash wins over the suffix. One that cannot be parsed rejects the whole
        // manifest, unlike an unreadable suffix.
        if (auto h = info.find("hash"); h != info.end()) {
            auto parsed = h->is_string() ? parseHex8(h->get<std::string>()) : std::nullopt;
            if (!parsed) {
                Log::warn("BundleManifest: bundle " + name + " has a bad hash");
                return std::nullopt;
            }
            hash = *parsed;
        }
        std::vector<std::string> deps;
        if (auto d = info.find("deps"); d != info.end()) {
            if (!d->is_array()) {
                Log::warn("BundleManifest: bundle " + name + " has bad deps");
                return std::nullopt;
            }
            for (const auto& v : *d) {
                if (!v.is_string()) {
                    Log::warn("BundleManifest: bundle " + name + " has bad deps");
                    return std::nullopt;
                }
                // add() stores names in lower case, so dependencies are lowered too; otherwise
                // looking them up in bundles_ would miss.
                deps.push_back(asciiLower(v.get<std::string>()));
            }
        }
        m.add(name, hash, std::move(deps));
    }
    return m;
}

std::optional<BundleManifest> BundleManifest::fromBytes(const Bytes& bytes) {
    // The first four bytes tell the two forms apart: bundle bytes start with "BNDL", and anything
    // else is parsed as JSON text.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "BNDL", 4) == 0) {
        auto bundle = AssetBundle::openFromBytes(bytes, kManifestResourceName);
        if (!bundle) return std::nullopt;
        const BundleEntry* e = bundle->find(asciiLower(kManifestAssetName), AssetKind::Manifest);
        if (!e) {
            Log::warn("BundleManifest: no AssetBundleManifest in the manifest bundle");
            return std::nullopt;
        }
        auto json = bundle->readBytes(*e);
        if (!json) return std::nullopt;
        return parseJson(std::string_view(reinterpret_cast<const char*>(json->data()), json->size()));
    }
    return parseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string BundleManifest::toJson() const {
    // The ordered JSON type keeps insertion order and bundles_ is sorted by name, so equal
    // manifests give equal text whatever the order of the add() calls.
    Json bundles = Json::object();
    for (const auto& [name, info] : bundles_) {
        Json deps = Json::array();
        for (const auto& d : info.deps)
            deps.push_back(d);
        bundles[name] = Json{{"deps", deps}, {"hash", hex8(info.hash)}};
    }
    return Json{{"bundles", bundles}}.dump(1, '\t') + "\n";
}

Bytes BundleManifest::toBundleBytes() const {
    std::string json = toJson();
    BundleWriter w;
    w.add(kManifestAssetName, AssetKind::Manifest, Bytes(json.begin(), json.end()), true);
    return w.finish();
}

// Adding the same full name again replaces its entry. Two full names with one base both stay in
// bundles_, but the base then leads to the one added last. A name without a suffix can be found
// only by its full name.
void BundleManifest::add(const std::string& fullName, std::uint32_t hash, std::vector<std::string> deps) {
    std::string name = asciiLower(fullName);
    if (auto base = stripContentSuffix(name)) byBase_[*base] = name;
    bundles_[name] = Info{std::move(deps), hash};
}

// Full names are compared as given and stored in lower case, so callers must pass lower case here,
// in hashOf() and in the dependency queries. Only the base-name lookups fold case.
bool BundleManifest::has(std::string_view fullName) const {
    return bundles_.find(fullName) != bundles_.end();
}

std::vector<std::string> BundleManifest::allBundles() const {
    std::vector<std::string> out;
    for (const auto& [name, info] : bundles_)
        out.push_back(name);
    return out;
}

std::optional<std::uint32_t> BundleManifest::hashOf(std::string_view fullName) const {
    auto it = bundles_.find(fullName);
    if (it == bundles_.end()) return std::nullopt;
    return it->second.hash;
}

std::vector<std::string> BundleManifest::getDirectDependencies(std::string_view fullName) const {
    auto it = bundles_.find(fullName);
    return it == bundles_.end() ? std::vector<std::string>{} : it->second.deps;
}

std::vector<std::string> BundleManifest::getAllDependencies(std::string_view fullName) const {
    std::vector<std::string> out;
    // Starting with the bundle itself keeps it out of its own list, even when a cycle leads back
    // to it.
    std::set<std::string, std::less<>> seen{std::string(fullName)};
    // Post-order walk: a bundle is listed after everything it needs; cycles are cut.
    auto visit = [&](auto&& self, std::string_view name) -> void {
        for (const std::string& d : getDirectDependencies(name)) {
            // Marking a name before descending into it is what ends a cycle. If A needs B and C,
            // and B needs C, the walk for A lists C, then B, and skips the second C.
            if (!seen.insert(d).second) continue;
            self(self, d);
            out.push_back(d);
        }
    };
    visit(visit, fullName);
    return out;
}

bool BundleManifest::hasBaseName(std::string_view baseName) const {
    return byBase_.find(asciiLower(baseName)) != byBase_.end();
}

std::optional<std::string> BundleManifest::fullNameOf(std::string_view baseName) const {
    auto it = byBase_.find(asciiLower(baseName));
    if (it == byBase_.end()) return std::nullopt;
    return it->second;
}

} // namespace plat
