// Tweens of UI node properties on the game's tweening library (scaled time): each is tagged with
// its node and dies silently with it. `from` fixes the start value (a kept sequence then replays
// from the same place); without it the start is read when the tween first starts.
#pragma once

#include <memory>
#include <optional>

#include "platform/tween/TweenManager.h"
#include "platform/ui/Node.h"

namespace NodeTween {

enum class Prop { X, Y, Alpha, Scale, Rotation };

std::shared_ptr<plat::tw::Tweener<float>> to(plat::ui::Node* node, Prop prop, float end, float duration,
                                              std::optional<float> from = std::nullopt);
std::shared_ptr<plat::tw::Tweener<plat::Vec2>> moveTo(plat::ui::Node* node, plat::Vec2 end, float duration);
// A kept sequence: not killed when it completes, replayed by restart().
std::shared_ptr<plat::tw::Sequence> keptSequence(plat::ui::Node* owner);
// Kills the tweens tagged with the node.
void kill(plat::ui::Node* node);

} // namespace NodeTween
