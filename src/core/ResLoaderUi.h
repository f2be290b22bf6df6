// Adapter between ResLoader and the UI toolkit's packages (plat::ui::Package). Until the toolkit
// is part of the build the same calls run against a stand-in that refuses every package.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/assets/AssetDecoders.h"

#if __has_include("platform/ui/Package.h")
#include "platform/ui/Package.h"
#define NW_RESLOADER_UI_TOOLKIT 1
#endif

namespace resui {

#ifdef NW_RESLOADER_UI_TOOLKIT
using ResourceType = plat::ui::ResourceType;
using Texture = plat::ui::UiTexturePtr;
#else
// ADAPTER: stand-in types until the UI toolkit lands.
enum class ResourceType { Texture };
using Texture = std::shared_ptr<void>;
#endif
using LoadDone = std::function<void(Texture)>;
using LoadFunc = std::function<void(const std::string& name, const std::string& extension, ResourceType type,
                                    LoadDone done)>;

// Registers a package from its description with the asset-name prefix and resource function,
// then loads all its assets and calls `loaded`. False (nothing called) when it is refused.
bool addPackageAndLoad(const std::string& bytes, const std::string& prefix, LoadFunc loadFunc,
                       std::function<void()> loaded);

// A toolkit texture from a loaded texture asset (an engine texture or PNG bytes); null otherwise.
Texture toUiTexture(const plat::AssetHandle& asset);

} // namespace resui
