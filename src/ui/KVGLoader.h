// The game's image loader: web images through the web-request service, cached there.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Widgets.h"

class KVGLoader : public plat::ui::Loader {
  public:
    // Fetches an image: cb(texture or null), later. The web-request service installs itself here;
    // without it every web image fails.
    using ImageCallback = std::function<void(plat::ui::UiTexturePtr)>;
    static inline std::function<void(const std::string& url, ImageCallback cb, bool isCache)> GetImageRequest;

  protected:
    void loadExternal() override;
    void freeExternal(const plat::ui::UiTexturePtr& tex) override;

  private:
    std::string requested_;
};
