/*
 * Keeps the process-wide table of sorting layer names and works out draw orders that follow an
 * anchor object's height. Height ordering stores only the anchor, scale and offset; the order is
 * computed when asked for, so it tracks the anchor without updates.
 */
#include "platform/render/Drawable.h"

#include <cmath>
#include <map>
#include <optional>

#include "platform/scene/SceneObject.h"

namespace plat {

namespace {
std::map<std::string, int32_t, std::less<>>& layers() {
    static std::map<std::string, int32_t, std::less<>> m{{"Default", 0}};
    return m;
}
} // namespace

namespace SortingLayers {

void add(std::string name, int32_t value) {
    layers()[std::move(name)] = value;
}

std::optional<int32_t> valueOf(std::string_view name) {
    auto it = layers().find(name);
    if (it == layers().end()) return std::nullopt;
    return it->second;
}

std::string nameOf(int32_t value) {
    // If several names share a value, the alphabetically first is returned; an unknown value gives
    // an empty string.
    for (const auto& [n, v] : layers())
        if (v == value) return n;
    return {};
}

void reset() {
    layers() = {{"Default", 0}};
}

} // namespace SortingLayers

void Drawable::orderByHeight(const SceneObject& anchor, float perUnit, int32_t offset) {
    heightAnchor_ = anchor.ref();
    heightPerUnit_ = perUnit;
    heightOffset_ = offset;
}

// Copies the other's settings as they are now, so later changes to its ordering need another call.
// Sharing anchor and scale means both round alike and stay exactly `offset` apart.
void Drawable::followHeightOrder(const Drawable& other, int32_t offset) {
    if (const SceneObject* a = other.ordersByHeight() ? other.heightAnchor_.get() : nullptr)
        orderByHeight(*a, other.heightPerUnit_, other.heightOffset_ + offset);
    else
        clearHeightOrder();
}

void Drawable::clearHeightOrder() {
    heightAnchor_.reset();
    heightPerUnit_ = 0;
    heightOffset_ = 0;
}

int32_t Drawable::heightOrder() const {
    const SceneObject* a = heightAnchor_.get();
    if (!a) return sortingOrder;
    // With y = 1.5, 10 per unit and offset 3 the order is 15 + 3 = 18; a negative scale puts
    // higher objects earlier.
    return static_cast<int32_t>(std::nearbyint(a->transform().position().y * heightPerUnit_)) + heightOffset_;
}

} // namespace plat
