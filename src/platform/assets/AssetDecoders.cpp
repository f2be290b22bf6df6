/*
 * Turns bytes into typed objects through a process-wide table with one slot per kind. Registration
 * fills the slots, and decode() picks one by kind or falls back to a TextAsset when the slot is
 * empty.
 */
#include "platform/assets/AssetDecoders.h"

#include <array>
#include <exception>

#include "platform/sys/Log.h"

namespace plat {

namespace {
std::array<AssetDecoders::Decoder, kAssetKindCount>& table() {
    // A function-local static is built on first use, so decoders can be registered even from
    // static initializers in other source files.
    static std::array<AssetDecoders::Decoder, kAssetKindCount> t;
    return t;
}
} // namespace

void AssetDecoders::set(AssetKind kind, Decoder decoder) {
    table()[static_cast<std::size_t>(kind)] = std::move(decoder);
}

bool AssetDecoders::has(AssetKind kind) {
    return static_cast<bool>(table()[static_cast<std::size_t>(kind)]);
}

AssetDecoders::Decoder AssetDecoders::get(AssetKind kind) {
    return table()[static_cast<std::size_t>(kind)];
}

void AssetDecoders::clear(AssetKind kind) {
    table()[static_cast<std::size_t>(kind)] = nullptr;
}

void AssetDecoders::reset() {
    for (auto& d : table())
        d = nullptr;
}

AssetObject AssetDecoders::decodeText(const Bytes& bytes, const std::string& key) {
    auto t = std::make_shared<TextAsset>();
    t->name = assetStem(key);
    t->bytes = bytes;
    return AssetObject::of(std::move(t));
}

AssetObject AssetDecoders::decode(AssetKind kind, const Bytes& bytes, const std::string& key) {
    const Decoder& d = table()[static_cast<std::size_t>(kind)];
    if (!d) return decodeText(bytes, key);
    // An exception from a decoder becomes a logged error and an empty object, the same result a
    // decoder returns when it cannot decode.
    try {
        return d(bytes, key);
    } catch (const std::exception& e) {
        Log::error(std::string("decoding ") + assetKindName(kind) + " " + key + " failed: " + e.what());
        return {};
    }
}

} // namespace plat
