/*
 * Runs the separate registration functions of the render and audio code in turn, giving callers a
 * single entry point.
 */
#include "platform/render/Components.h"

#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/render/MediaDecoders.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"

namespace plat {

void registerMediaComponents() {
    registerSpriteRendererComponent();
    registerCameraComponent();
    registerTextMeshComponents();
    registerAudioComponents();
    registerMediaDecoders();
}

} // namespace plat
