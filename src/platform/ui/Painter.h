// Rasterises UI draw lists without a window (SDL's software renderer): previews, screenshots
// and painting a subtree into a texture.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/DrawList.h"
#include "platform/ui/Texture.h"

namespace plat::ui {

class Node;
class Root;

// Draws the list over `clear` into a new w x h bitmap.
std::shared_ptr<Bitmap> rasterize(const DrawList& list, int w, int h, Color clear = Color::clear());
// Painting mode: the node's subtree (its own transform ignored) at `scale` into a new texture
// of the node's size times the scale.
UiTexturePtr paintToTexture(Node& n, float scale = 1);
// The whole root at its screen size.
std::shared_ptr<Bitmap> renderRoot(Root& root, Color clear = Color::black());
bool savePng(const Bitmap& bmp, const std::string& path);

} // namespace plat::ui
