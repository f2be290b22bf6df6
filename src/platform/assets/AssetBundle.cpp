/*
 * Packs assets into one byte block and serves them back as decoded objects. BundleWriter collects
 * items and finish() lays them out; readBundleIndex() checks the layout and readBundleEntry()
 * extracts and verifies one entry. AssetBundle keeps the raw bytes, the parsed index and a map of
 * decoded objects. Asynchronous loads queue a closure that ends in loadNow(), where the map is
 * consulted before anything is read or decoded. After unload() the index stays searchable, but
 * reads and loads yield nothing.
 */
#include "platform/assets/AssetBundle.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/sys/Log.h"

namespace plat {

namespace {
constexpr std::uint8_t kMagic[4] = {'B', 'N', 'D', 'L'};
// Four magic bytes plus three u32 fields; entry data starts right after, so no valid offset is
// smaller.
constexpr std::size_t kHeaderSize = 16;

void putU16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes already in the buffer; unlike putU32 it does not grow it.
void setU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void putStr(Bytes& b, const std::string& s) {
    putU16(b, static_cast<std::uint16_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// Bounds-checked little-endian reader.
struct Reader {
    const Bytes& b;
    std::size_t pos;
    // Once false it stays false: later reads return 0 or an empty string and do not move pos, so a
    // caller can read a whole record and test ok once.
    bool ok = true;
    std::uint64_t get(int n) {
        if (!ok || pos + static_cast<std::size_t>(n) > b.size()) {
            ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(b[pos + static_cast<std::size_t>(i)]) << (8 * i);
        pos += static_cast<std::size_t>(n);
        return v;
    }
    std::string str() {
        auto n = static_cast<std::size_t>(get(2));
        // The length itself may have failed to read, so ok is tested along with the range.
        if (!ok || pos + n > b.size()) {
            ok = false;
            return {};
        }
        std::string s(b.begin() + static_cast<std::ptrdiff_t>(pos),
                      b.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        return s;
    }
};

// Stores the reason only if the caller asked for one, which lets why be null throughout.
bool fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

std::optional<Bytes> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return b;
}
} // namespace

// The CRC and size describe the original bytes, while storedSize describes what is written, so a
// reader can verify the result after inflating.
void BundleWriter::add(std::string key, AssetKind kind, const Bytes& data, bool compress) {
    Item it;
    it.entry.name = assetEntryName(key);
    it.entry.kind = kind;
    it.entry.key = std::move(key);
    it.entry.crc = crc32Of(data);
    it.entry.size = static_cast<std::uint32_t>(data.size());
    it.stored = data;
    if (compress && !data.empty()) {
        // compressBound gives the worst-case output size; compress2 then lowers len to the length
        // really used.
        uLongf len = compressBound(static_cast<uLong>(data.size()));
        Bytes z(len);
        // Compression must save more than 16 bytes to be kept. For 1000 original bytes, a result
        // of 983 is stored compressed, but 984 leaves the original in place and the flag clear.
        if (compress2(z.data(), &len, data.data(), static_cast<uLong>(data.size()), 9) == Z_OK &&
            len + 16 < data.size()) {
            z.resize(len);
            it.stored = std::move(z);
            it.entry.flags |= kBundleFlagZlib;
        }
    }
    it.entry.storedSize = static_cast<std::uint32_t>(it.stored.size());
    items_.push_back(std::move(it));
}

// Writes header, data and index in that order. Offsets live in a local list rather than in the
// items, so the writer stays unchanged and finish() can be called again.
Bytes BundleWriter::finish() const {
    Bytes out(kMagic, kMagic + 4);
    putU32(out, kBundleFormatVersion);
    putU32(out, static_cast<std::uint32_t>(items_.size()));
    putU32(out, 0); // index offset, set below
    std::vector<std::uint32_t> offsets;
    for (const Item& it : items_) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), it.stored.begin(), it.stored.end());
    }
    // Byte 12 is the third u32 after the magic (4 + 4 + 4). Its value is known only now, when all
    // entry data has been written and the index is about to start.
    setU32(out, 12, static_cast<std::uint32_t>(out.size()));
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const BundleEntry& e = items_[i].entry;
        putStr(out, e.name);
        out.push_back(static_cast<std::uint8_t>(e.kind));
        out.push_back(e.flags);
        putU32(out, e.crc);
        putU32(out, offsets[i]);
        putU32(out, e.storedSize);
        putU32(out, e.size);
        putStr(out, e.key);
    }
    return out;
}

// Checks the header before trusting any of its numbers, then walks the index. One bad entry
// rejects the whole bundle, so a returned list has only entries whose data lies between the header
// and the index.
std::optional<std::vector<BundleEntry>> readBundleIndex(const Bytes& bytes, std::string* why) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        fail(why, "not a bundle");
        return std::nullopt;
    }
    Reader r{bytes, 4};
    auto version = r.get(4);
    auto count = r.get(4);
    auto index = r.get(4);
    if (version != kBundleFormatVersion) {
        fail(why, "unsupported bundle version");
        return std::nullopt;
    }
    if (index < kHeaderSize || index > bytes.size()) {
        fail(why, "index out of range");
        return std::nullopt;
    }
    // Each index entry takes at least 22 bytes: a count beyond that is a damaged file.
    if (count > (bytes.size() - index) / 22) {
        fail(why, "entry count out of range");
        return std::nullopt;
    }
    // The count has been bounded by the file size above, so this reservation cannot grow out of
    // proportion to the input.
    std::vector<BundleEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    r.pos = static_cast<std::size_t>(index);
    for (std::uint64_t i = 0; i < count; ++i) {
        BundleEntry e;
        e.name = r.str();
        auto kind = assetKindFromByte(static_cast<std::uint8_t>(r.get(1)));
        e.flags = static_cast<std::uint8_t>(r.get(1));
        e.crc = static_cast<std::uint32_t>(r.get(4));
        e.offset = static_cast<std::uint32_t>(r.get(4));
        e.storedSize = static_cast<std::uint32_t>(r.get(4));
        e.size = static_cast<std::uint32_t>(r.get(4));
        e.key = r.str();
        // Must come before the kind test: a failed read yields 0, which is itself a valid kind
        // byte, so truncation would otherwise go unnoticed there.
        if (!r.ok) {
            fail(why, "truncated index");
            return std::nullopt;
        }
        if (!kind) {
            fail(why, "unknown asset kind");
            return std::nullopt;
        }
        e.kind = *kind;
        // The sum is formed in 64 bits because two large u32 values could wrap around and pass the
        // test.
        if (e.offset < kHeaderSize || static_cast<std::uint64_t>(e.offset) + e.storedSize > index) {
            fail(why, "entry data out of range");
            return std::nullopt;
        }
        // Raw entries are copied by storedSize alone, so a differing size has to be caught here.
        if (!(e.flags & kBundleFlagZlib) && e.storedSize != e.size) {
            fail(why, "entry size mismatch");
            return std::nullopt;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

std::optional<Bytes> readBundleEntry(const Bytes& bytes, const BundleEntry& e, std::string* why) {
    // The entry comes from the caller and need not belong to these bytes, so its range is tested
    // again.
    if (static_cast<std::uint64_t>(e.offset) + e.storedSize > bytes.size()) {
        fail(why, "entry data out of range");
        return std::nullopt;
    }
    const std::uint8_t* src = bytes.data() + e.offset;
    Bytes out;
    if (e.flags & kBundleFlagZlib) {
        out.resize(e.size);
        uLongf len = e.size;
        int rc = uncompress(out.data(), &len, src, e.storedSize);
        // An empty original never gets compressed, so a zero size here is a damaged entry.
        if (rc != Z_OK || len != e.size) {
            fail(why, "bad compressed data");
            return std::nullopt;
        }
    } else {
        out.assign(src, src + e.storedSize);
    }
    // Computed over the restored bytes, so it covers both the stored data and the inflation.
    if (crc32Of(out) != e.crc) {
        fail(why, "entry checksum mismatch");
        return std::nullopt;
    }
    return out;
}

std::shared_ptr<AssetBundle> AssetBundle::openFromFile(const std::filesystem::path& path,
                                                       std::optional<std::uint32_t> expectedCrc) {
    auto bytes = readFile(path);
    if (!bytes) {
        Log::warn("AssetBundle: cannot read " + path.string());
        return nullptr;
    }
    return openFromBytes(std::move(*bytes), path.filename().string(), expectedCrc);
}

// The expected CRC covers the whole file, index included, and is compared before parsing; the CRCs
// in the entries are checked only when an entry is read.
std::shared_ptr<AssetBundle> AssetBundle::openFromBytes(Bytes bytes, std::string name,
                                                        std::optional<std::uint32_t> expectedCrc) {
    std::uint32_t crc = crc32Of(bytes);
    if (expectedCrc && *expectedCrc != crc) {
        Log::warn("AssetBundle: " + name + " does not match its hash (" + hex8(crc) + ", expected " +
                  hex8(*expectedCrc) + "); not used");
        return nullptr;
    }
    std::string why;
    auto entries = readBundleIndex(bytes, &why);
    if (!entries) {
        Log::warn("AssetBundle: " + name + " is not a valid asset bundle: " + why);
        return nullptr;
    }
    // The constructor is private, so std::make_shared cannot reach it. Shared ownership is needed
    // because the asynchronous loads call weak_from_this().
    std::shared_ptr<AssetBundle> b(new AssetBundle());
    b->name_ = std::move(name);
    b->crc_ = crc;
    b->bytes_ = std::move(bytes);
    b->entries_ = std::move(*entries);
    return b;
}

// Names lack folder and extension, so several entries may share one. With a Texture and an Audio
// entry both named "door", asking for Audio returns the second, asking for Text returns the first
// added, and asking for Scene returns null.
const BundleEntry* AssetBundle::find(std::string_view name, AssetKind kind) const {
    std::string lower = asciiLower(name);
    const BundleEntry* any = nullptr;
    for (const BundleEntry& e : entries_) {
        if (e.name != lower) continue;
        if (e.kind == kind) return &e;
        if (!any) any = &e;
    }
    return kind == AssetKind::Text ? any : nullptr;
}

const BundleEntry* AssetBundle::findByKey(std::string_view key) const {
    for (const BundleEntry& e : entries_)
        if (e.key == key) return &e;
    return nullptr;
}

std::optional<Bytes> AssetBundle::readBytes(const BundleEntry& entry) const {
    if (unloaded_) return std::nullopt;
    std::string why;
    auto b = readBundleEntry(bytes_, entry, &why);
    if (!b) Log::warn("AssetBundle: " + name_ + ": " + entry.key + ": " + why);
    return b;
}

// Tests for unloading first, then for a missing entry, then for an object already decoded.
// Failures are not remembered, so a later request tries again.
AssetHandle AssetBundle::loadNow(const BundleEntry* e, const std::string& what, AssetKind kind) {
    if (unloaded_) {
        Log::warn("AssetBundle: " + name_ + " is unloaded; cannot load " + what);
        return {};
    }
    if (!e) {
        Log::warn("AssetBundle: " + name_ + " has no " + assetKindName(kind) + " " + what);
        return {};
    }
    // The requested kind is part of the slot, not the entry's own: one entry loaded as Text and as
    // Texture gives two separate objects.
    auto slot = std::make_pair(e->key, kind);
    if (auto it = objects_.find(slot); it != objects_.end()) return AssetHandle(it->second);
    auto bytes = readBytes(*e);
    if (!bytes) return {};
    AssetObject obj = AssetDecoders::decode(kind, *bytes, e->key);
    if (!obj) {
        Log::warn("AssetBundle: " + name_ + ": cannot decode " + e->key + " as " + assetKindName(kind));
        return {};
    }
    objects_.emplace(slot, obj);
    // The handle is weak; the copy in objects_ is what keeps the object alive.
    return AssetHandle(obj);
}

AssetRequestPtr AssetBundle::loadAssetAsync(const std::string& name, AssetKind kind) {
    // A weak reference keeps a queued request from prolonging the bundle's life; if the bundle is
    // gone when the request runs, the result is a null handle.
    std::weak_ptr<AssetBundle> self = weak_from_this();
    return AssetQueue::enqueue(name, kind, [self, name, kind]() -> AssetHandle {
        auto b = self.lock();
        if (!b) return {};
        return b->loadNow(b->find(name, kind), name, kind);
    });
}

AssetRequestPtr AssetBundle::loadKeyAsync(const std::string& key, AssetKind kind) {
    std::weak_ptr<AssetBundle> self = weak_from_this();
    return AssetQueue::enqueue(key, kind, [self, key, kind]() -> AssetHandle {
        auto b = self.lock();
        if (!b) return {};
        return b->loadNow(b->findByKey(key), key, kind);
    });
}

AssetHandle AssetBundle::loaded(const std::string& key, AssetKind kind) const {
    auto it = objects_.find(std::make_pair(key, kind));
    return it == objects_.end() ? AssetHandle{} : AssetHandle(it->second);
}

void AssetBundle::unload(bool unloadAllLoadedObjects) {
    unloaded_ = true;
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    Bytes().swap(bytes_);
    // With false, decoded objects stay owned here and loaded() still finds them, though loadNow()
    // refuses even those.
    if (unloadAllLoadedObjects) objects_.clear();
}

} // namespace plat
