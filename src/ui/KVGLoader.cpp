/*
 * Fetches web images for a UI loader through the installed request function, and drops any answer
 * that arrives after the loader is gone, disposed or pointed at another url.
 */
#include "ui/KVGLoader.h"

using namespace plat::ui;

void KVGLoader::loadExternal() {
    const std::string u = url();
    if (u.empty() || u.rfind("http", 0) != 0) return;
    requested_ = u;
    std::weak_ptr<Node> weak = weak_from_this();
    auto done = [weak, u](UiTexturePtr tex) {
        auto self = std::static_pointer_cast<KVGLoader>(weak.lock());
        if (!self || self->isDisposed() || self->url() != u) return;
        if (!tex) {
            self->onExternalLoadFailed();
            return;
        }
        // The request cache owns the pixels: the loader gets a wrapper that releases only itself.
        auto wrapper = std::make_shared<UiTexture>(tex->bitmap(), false);
        self->onExternalLoadSuccess(wrapper);
    };
    if (!GetImageRequest) {
        done(nullptr);
        return;
    }
    GetImageRequest(u, done, true);
}

// Nothing is released by hand, because the pixels belong to the request cache.
void KVGLoader::freeExternal(const UiTexturePtr&) {}
