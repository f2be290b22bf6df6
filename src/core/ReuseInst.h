// Weak handle to a pooled entity that forgets it once the entity is recycled for another use.
#pragma once

#include <concepts>
#include <memory>

#include "core/ReuseImp.h"

template <typename T>
requires std::derived_from<T, ReuseImp> && requires(const T& t) {
    { t.objectId } -> std::convertible_to<int>;
}
class ReuseInst {
  public:
    ReuseInst() = default;
    explicit ReuseInst(T* entity) { setInst(entity); }

    // Null when empty, when the entity was deleted, or when its objectId changed since it was stored.
    T* inst() {
        if (!_inst) return nullptr;
        if (_alive.expired() || _inst->objectId != _objectId) {
            _inst = nullptr;
            _alive.reset();
            return nullptr;
        }
        return _inst;
    }

    // True when it stores `entity` under the objectId it has now. For an entity known to be alive
    // (the one running the step) that is what inst() == entity says, without reading the token.
    bool holds(const T* entity) const { return _inst && _inst == entity && entity->objectId == _objectId; }

    // A null entity only clears the handle.
    void setInst(T* entity) {
        _inst = entity;
        if (!entity) {
            _alive.reset();
            return;
        }
        _objectId = entity->objectId;
        _alive = entity->aliveToken();
    }

    ReuseInst& operator=(T* entity) {
        setInst(entity);
        return *this;
    }

  private:
    T* _inst = nullptr;
    int _objectId = 0;
    std::weak_ptr<const void> _alive;
};
