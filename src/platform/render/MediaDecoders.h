// Decoders of the media asset kinds, for the asset store to register: bytes + key -> object,
// null when the bytes cannot be decoded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/render/Font.h"
#include "platform/render/Sprite.h"

namespace plat::media {

// PNG (any format SDL_image reads); the texture is named after the key.
TexturePtr decodeTexture(const std::vector<uint8_t>& bytes, const std::string& key);
// A texture asked for as a sprite: full rect, centred pivot, 100 pixels per unit.
SpritePtr decodeSprite(const std::vector<uint8_t>& bytes, const std::string& key);
// A ".spriteatlas"; its "texture" names a key relative to the atlas's folder, which
// `loadTexture` returns already decoded. The atlas tag is the key's file stem.
SpriteAtlasPtr decodeSpriteAtlas(const std::vector<uint8_t>& bytes, const std::string& key,
                                 const std::function<TexturePtr(const std::string& textureKey)>& loadTexture);
// Ogg or wav bytes, kept encoded.
AudioClipPtr decodeAudio(const std::vector<uint8_t>& bytes, const std::string& key);
// A TrueType font named after the key's file stem.
FontPtr decodeFont(const std::vector<uint8_t>& bytes, const std::string& key);

// "Assets/Game/ui/main.spriteatlas" + "main.png" -> "Assets/Game/ui/main.png".
std::string siblingKey(const std::string& key, const std::string& name);
std::string fileStem(const std::string& key);

} // namespace plat::media

namespace plat {
// Installs the decoders above for the Texture, SpriteAtlas, Audio and Font kinds (an atlas reads
// its texture's bytes from the store's source). Idempotent.
void registerMediaDecoders();
} // namespace plat
