/*
 * Serves assets by key from the source installed in one process-wide slot, either loose files
 * under a list of roots or packed bundles found through a manifest. Both sources only queue a job
 * when a load is requested; reading, decoding and opening bundles happen when the queue runs that
 * job, and the caches of objects and bundles change at that point. The synchronous queries answer
 * at once and leave those caches alone.
 */
#include "platform/assets/AssetStore.h"

#include <fstream>
#include <iterator>

#include "platform/sys/Log.h"

namespace plat {

namespace fs = std::filesystem;

// ---- AssetDatabase ----

AssetDatabase::AssetDatabase(fs::path root) {
    roots_.push_back(std::move(root));
}
AssetDatabase::AssetDatabase(std::vector<fs::path> roots) : roots_(std::move(roots)) {}

std::optional<fs::path> AssetDatabase::pathOf(const std::string& key) const {
    constexpr std::string_view prefix = "Assets/";
    // The bare prefix is refused as well: a key needs at least one character after "Assets/".
    if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    if (key.find('\\') != std::string::npos) return std::nullopt;
    fs::path rel(key.substr(prefix.size()));
    // Parts are compared one by one, so "Assets/../x" is refused but a name like "a..b" is not. A
    // trailing slash yields an empty last part and is refused too.
    for (const auto& part : rel)
        if (part == ".." || part == "." || part.empty()) return std::nullopt;
    // Joining an absolute path to a root would discard the root. On POSIX "Assets//x" leaves "/x"
    // and stops here.
    if (rel.is_absolute()) return std::nullopt;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) {
        // With an error_code a path that cannot be queried counts as not found instead of
        // throwing.
        std::error_code ec;
        fs::path p = *it / rel;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

bool AssetDatabase::exists(const std::string& key) const {
    return pathOf(key).has_value();
}

std::optional<Bytes> AssetDatabase::readBytes(const std::string& key) const {
    auto p = pathOf(key);
    if (!p) return std::nullopt;
    std::ifstream in(*p, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return b;
}

AssetRequestPtr AssetDatabase::loadAsync(const std::string& key, AssetKind kind) {
    // The file is read when the load completes; the source outlives its loads (engine-owned).
    return AssetQueue::enqueue(key, kind, [this, alive = lifeToken(), key, kind]() -> AssetHandle {
        // The token is tested before any member is touched, since the source may be destroyed
        // while the job waits in the queue.
        if (alive.expired()) return {};
        auto slot = std::make_pair(key, kind);
        // When two loads of one key and kind are queued, the second finds the first one's object
        // here and skips the read and the decode. The kind is part of the slot, so one file loaded
        // as two kinds gives two objects. Failures are not stored, so the next load tries the file
        // again.
        if (auto it = objects_.find(slot); it != objects_.end()) return AssetHandle(it->second);
        auto bytes = readBytes(key);
        if (!bytes) {
            Log::warn("AssetDatabase: no asset " + key);
            return {};
        }
        AssetObject obj = AssetDecoders::decode(kind, *bytes, key);
        if (!obj) {
            Log::warn("AssetDatabase: cannot decode " + key + " as " + assetKindName(kind));
            return {};
        }
        objects_.emplace(slot, obj);
        return AssetHandle(obj);
    });
}

// ---- BundleAssetSource ----

BundleAssetSource::BundleAssetSource(fs::path bundleDir, BundleManifest manifest)
    : dir_(std::move(bundleDir)), manifest_(std::move(manifest)) {}

std::shared_ptr<BundleAssetSource> BundleAssetSource::open(fs::path bundleDir, const Bytes& manifestBytes) {
    auto m = BundleManifest::fromBytes(manifestBytes);
    if (!m) return nullptr;
    return std::make_shared<BundleAssetSource>(std::move(bundleDir), std::move(*m));
}

// For "Assets/Game/fgui/font/arial_btg.ttf" this asks the manifest for "assets_game_fgui_font",
// then for "assets_game_fgui_font_arial_btg_ttf". Only bundle names are matched, so a result does
// not prove that the bundle has an entry for the key.
std::optional<std::string> BundleAssetSource::bundleOf(const std::string& key) const {
    if (auto full = manifest_.fullNameOf(folderBundleName(key))) return full;
    return manifest_.fullNameOf(fileBundleName(key));
}

AssetBundlePtr BundleAssetSource::openedBundle(const std::string& fullName) const {
    auto it = opened_.find(fullName);
    return it == opened_.end() ? nullptr : it->second;
}

AssetBundlePtr BundleAssetSource::openOne(const std::string& fullName) {
    if (auto b = openedBundle(fullName)) return b;
    // A bundle that failed once is not tried again until unloadAll() clears this record, so
    // repeated loads from it fail without touching the disk.
    if (refused_.count(fullName)) return nullptr;
    auto hash = manifest_.hashOf(fullName);
    if (!hash) {
        Log::warn("BundleAssetSource: the manifest has no bundle " + fullName);
        refused_[fullName] = true;
        return nullptr;
    }
    auto b = AssetBundle::openFromFile(dir_ / fullName, *hash);
    if (!b) {
        refused_[fullName] = true;
        return nullptr;
    }
    opened_[fullName] = b;
    return b;
}

// The manifest lists dependencies in the order they must be opened, so what a bundle needs is open
// before the bundle itself. A dependency that fails ends the call with null, but those opened
// before it stay in opened_.
AssetBundlePtr BundleAssetSource::openBundle(const std::string& fullName) {
    for (const std::string& dep : manifest_.getAllDependencies(fullName))
        if (!openOne(dep)) {
            Log::warn("BundleAssetSource: dependency " + dep + " of " + fullName + " is not available");
            return nullptr;
        }
    return openOne(fullName);
}

// Only the named bundle is unloaded: its dependencies stay open, and bundles that need it are not
// told. An unknown or already unloaded name does nothing.
void BundleAssetSource::unloadBundle(const std::string& fullName, bool unloadAllLoadedObjects) {
    auto it = opened_.find(fullName);
    if (it == opened_.end()) return;
    it->second->unload(unloadAllLoadedObjects);
    opened_.erase(it);
}

void BundleAssetSource::unloadAll() {
    for (auto& [name, b] : opened_)
        b->unload(true);
    opened_.clear();
    // Forgetting the refusals gives bundles that failed earlier a new attempt.
    refused_.clear();
}

// A temporary open is not stored in opened_, nor its failure in refused_, so a query never changes
// what later loads see. The price is that the file is opened again on each call while its bundle
// is not loaded. Dependencies are not opened here.
AssetBundlePtr BundleAssetSource::peek(const std::string& key) const {
    auto full = bundleOf(key);
    if (!full) return nullptr;
    if (AssetBundlePtr b = openedBundle(*full)) return b;
    if (refused_.count(*full)) return nullptr;
    return AssetBundle::openFromFile(dir_ / *full, manifest_.hashOf(*full));
}

bool BundleAssetSource::exists(const std::string& key) const {
    AssetBundlePtr b = peek(key);
    return b && b->findByKey(key);
}

std::optional<Bytes> BundleAssetSource::readBytes(const std::string& key) const {
    // b may be the only owner of a temporary bundle, so it must stay alive until the read through
    // e is done.
    AssetBundlePtr b = peek(key);
    const BundleEntry* e = b ? b->findByKey(key) : nullptr;
    return e ? b->readBytes(*e) : std::nullopt;
}

AssetRequestPtr BundleAssetSource::loadAsync(const std::string& key, AssetKind kind) {
    // The bundle is opened when the load completes, so a missing one fails in the same frame
    // a present one would deliver.
    return AssetQueue::enqueue(key, kind, [this, alive = lifeToken(), key, kind]() -> AssetHandle {
        if (alive.expired()) return {};
        auto full = bundleOf(key);
        if (!full) {
            Log::warn("BundleAssetSource: no bundle holds " + key);
            return {};
        }
        AssetBundlePtr b = openBundle(*full);
        if (!b) return {};
        // Decoded by the bundle, so the object belongs to it and unloads with it.
        return b->loadKeyNow(key, kind);
    });
}

// ---- AssetStore ----

namespace {
// A function-local static is built on first use, so the store does not depend on the
// initialisation order of other globals.
std::shared_ptr<AssetSource>& storeSource() {
    static std::shared_ptr<AssetSource> s;
    return s;
}
} // namespace

void AssetStore::use(std::shared_ptr<AssetSource> source) {
    storeSource() = std::move(source);
}
AssetSource* AssetStore::source() {
    return storeSource().get();
}
void AssetStore::reset() {
    storeSource().reset();
}

AssetRequestPtr AssetStore::load(const std::string& key, AssetKind kind) {
    if (auto& s = storeSource()) return s->loadAsync(key, kind);
    // The failure goes through the queue as well, so a caller sees it at a later poll like any
    // other failed load, never inside this call.
    return AssetQueue::enqueue(key, kind, [key]() -> AssetHandle {
        Log::warn("AssetStore: no asset source for " + key);
        return {};
    });
}

bool AssetStore::exists(const std::string& key) {
    auto& s = storeSource();
    return s && s->exists(key);
}

} // namespace plat
