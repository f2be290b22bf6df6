/*
 * Connects loaded assets to the UI toolkit: it registers packages and starts loading their assets,
 * and it converts asset handles to toolkit textures.
 */
#include "core/ResLoaderUi.h"

#include "platform/render/Texture.h"

namespace resui {

bool addPackageAndLoad(const std::string& bytes, const std::string& prefix, LoadFunc loadFunc,
                       std::function<void()> loaded) {
    plat::ui::Package* pkg = plat::ui::Package::addPackage(bytes, prefix, std::move(loadFunc));
    // A refused package returns before loaded is handed over, so the caller must report the
    // failure itself.
    if (!pkg) return false;
    pkg->loadAllAssets(std::move(loaded));
    return true;
}

Texture toUiTexture(const plat::AssetHandle& asset) {
    if (auto tex = asset.get<plat::Texture>()) {
        auto bmp = std::make_shared<plat::ui::Bitmap>();
        bmp->width = tex->width();
        bmp->height = tex->height();
        bmp->rgba = tex->pixels();
        auto ui = plat::ui::UiTexture::fromBitmap(std::move(bmp), true);
        // The toolkit texture keeps a shared reference to the engine texture, which therefore
        // lives at least as long.
        if (ui) ui->native = tex;
        return ui;
    }
    // Not an engine texture: the raw bytes are copied into a string and decoded as PNG.
    if (auto raw = asset.get<plat::TextAsset>())
        return plat::ui::UiTexture::fromPngBytes(std::string(raw->bytes.begin(), raw->bytes.end()));
    return nullptr;
}

} // namespace resui
