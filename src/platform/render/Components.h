// Registers the render and audio components (SpriteRenderer, Camera, TextMesh, MeshRenderer,
// AudioSource) with the template registry, and the media asset decoders.
#pragma once

namespace plat {
void registerMediaComponents();
}
