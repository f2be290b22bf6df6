/*
 * Turns raw asset bytes into textures, sprites, atlases, audio clips and fonts, and installs the
 * texture, atlas and audio decoders in the asset store's table. An atlas is parsed first and asks
 * for its texture by name, which is resolved to a key in the atlas's own folder before loading.
 * The registered decoders fall back to text when decoding gives null, while the functions in the
 * media namespace pass the null on to their caller.
 */
#include "platform/render/MediaDecoders.h"

#include "platform/sys/Log.h"

namespace plat::media {

std::string siblingKey(const std::string& key, const std::string& name) {
    size_t slash = key.find_last_of('/');
    return slash == std::string::npos ? name : key.substr(0, slash + 1) + name;
}

// The folder is cut off first so that a dot in a folder name is not taken for the extension:
// "v1.2/main" gives "main". Only the last extension goes, so "a/main.en.png" gives "main.en".
std::string fileStem(const std::string& key) {
    size_t slash = key.find_last_of('/');
    std::string file = slash == std::string::npos ? key : key.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

TexturePtr decodeTexture(const std::vector<uint8_t>& bytes, const std::string& key) {
    return Texture::decode(bytes, key);
}

SpritePtr decodeSprite(const std::vector<uint8_t>& bytes, const std::string& key) {
    TexturePtr t = decodeTexture(bytes, key);
    return t ? Sprite::fromTexture(t) : nullptr;
}

// An empty `loadTexture` hands the parser a null texture for any name. On failure the parser's
// message is logged with the full key, since the stem alone would not tell two folders apart.
SpriteAtlasPtr decodeSpriteAtlas(const std::vector<uint8_t>& bytes, const std::string& key,
                                 const std::function<TexturePtr(const std::string&)>& loadTexture) {
    std::string err;
    auto atlas = SpriteAtlas::parse(
        fileStem(key), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        [&](const std::string& name) { return loadTexture ? loadTexture(siblingKey(key, name)) : nullptr; },
        &err);
    if (!atlas) Log::warn("{}: {}", key, err);
    return atlas;
}

AudioClipPtr decodeAudio(const std::vector<uint8_t>& bytes, const std::string& key) {
    return AudioClip::fromBytes(key, bytes);
}

FontPtr decodeFont(const std::vector<uint8_t>& bytes, const std::string& key) {
    return TtfFont::openMemory(fileStem(key), bytes);
}

} // namespace plat::media

#include "platform/assets/AssetDecoders.h"
#include "platform/assets/AssetStore.h"

namespace plat {

void registerMediaDecoders() {
    // Bytes that are not of the kind stay readable as text, so a caller asking for the raw
    // asset still gets it; a caller asking for the decoded type sees it as missing.
    auto orText = [](auto decoded, const Bytes& b, const std::string& k) {
        // `decoded` is a null pointer of whichever asset type failed, so one generic lambda serves
        // the three kinds. Each decoder captures it by value because it is a local that ends with
        // this function.
        return decoded ? AssetObject::of(std::move(decoded)) : AssetDecoders::decodeText(b, k);
    };
    AssetDecoders::set(AssetKind::Texture, [orText](const Bytes& b, const std::string& k) {
        return orText(media::decodeTexture(b, k), b, k);
    });
    AssetDecoders::set(AssetKind::SpriteAtlas, [orText](const Bytes& b, const std::string& k) {
        return orText(media::decodeSpriteAtlas(b, k,
                                               [](const std::string& texKey) -> TexturePtr {
                                                   // The source is looked up on each decode, so a
                                                   // source set after registration is used. The texture
                                                   // is decoded afresh from the bytes; no source or no
                                                   // bytes gives null.
                                                   AssetSource* src = AssetStore::source();
                                                   auto bytes = src ? src->readBytes(texKey) : std::nullopt;
                                                   return bytes ? media::decodeTexture(*bytes, texKey)
                                                                : nullptr;
                                               }),
                      b, k);
    });
    AssetDecoders::set(AssetKind::Audio, [orText](const Bytes& b, const std::string& k) {
        return orText(media::decodeAudio(b, k), b, k);
    });
    // Fonts stay raw bytes: whoever registers a font makes it with media::decodeFont.
}

} // namespace plat
