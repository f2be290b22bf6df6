// Registers the render and audio components (SpriteRenderer, Camera, TextMesh, MeshRenderer,
// AudioSource) with the template registry.
#pragma once

namespace plat {
void registerMediaComponents();
}
