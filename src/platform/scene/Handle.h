// Generation-checked handles: the only way to keep a reference to a scene object or a component
// across frames. A handle reads as null once its target has been destroyed.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace plat {

class SceneObject;
class Component;

namespace detail {

template <class Base> class SlotTable {
  public:
    struct Key {
        uint32_t index = 0;
        uint32_t gen = 0;
    };

    Key acquire(Base* p) {
        uint32_t i;
        if (!free_.empty()) {
            i = free_.back();
            free_.pop_back();
        } else {
            i = static_cast<uint32_t>(slots_.size());
            slots_.push_back({});
        }
        slots_[i].ptr = p;
        return {i, slots_[i].gen};
    }
    void release(Key k) {
        if (k.index >= slots_.size() || slots_[k.index].gen != k.gen) return;
        slots_[k.index].ptr = nullptr;
        ++slots_[k.index].gen;
        free_.push_back(k.index);
    }
    Base* resolve(Key k) const {
        if (k.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[k.index];
        return s.gen == k.gen ? s.ptr : nullptr;
    }

  private:
    struct Slot {
        Base* ptr = nullptr;
        uint32_t gen = 1; // generation 0 is never valid, so a default handle is null
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

// Set up before any code runs and never destroyed: handles held by other statics may be read
// while the process exits. Inline, since every handle read goes through them.
template <class T> union Immortal {
    T value;
    constexpr Immortal() : value() {}
    ~Immortal() {}
};
inline constinit Immortal<SlotTable<SceneObject>> gObjectSlots;
inline constinit Immortal<SlotTable<Component>> gComponentSlots;
inline SlotTable<SceneObject>& objectSlots() {
    return gObjectSlots.value;
}
inline SlotTable<Component>& componentSlots() {
    return gComponentSlots.value;
}

} // namespace detail

// Handle to a scene object.
class ObjRef {
  public:
    ObjRef() = default;
    explicit ObjRef(detail::SlotTable<SceneObject>::Key k) : key_(k) {}
    SceneObject* get() const { return detail::objectSlots().resolve(key_); }
    SceneObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjRef& o) const { return key_.index == o.key_.index && key_.gen == o.key_.gen; }
    // A stable identity for maps and timer keys (index and generation).
    uint64_t id() const { return (static_cast<uint64_t>(key_.gen) << 32) | key_.index; }
    void reset() { key_ = {}; }

  private:
    detail::SlotTable<SceneObject>::Key key_{};
};

// Handle to a component of type T.
template <class T> class CompRef {
  public:
    CompRef() = default;
    explicit CompRef(detail::SlotTable<Component>::Key k) : key_(k) {}
    template <class U> CompRef(const CompRef<U>& o) : key_(o.key()) {
        static_assert(std::is_base_of_v<T, U>);
    }
    T* get() const { return static_cast<T*>(detail::componentSlots().resolve(key_)); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const CompRef& o) const { return key_.index == o.key_.index && key_.gen == o.key_.gen; }
    uint64_t id() const { return (static_cast<uint64_t>(key_.gen) << 32) | key_.index; }
    detail::SlotTable<Component>::Key key() const { return key_; }
    void reset() { key_ = {}; }

  private:
    detail::SlotTable<Component>::Key key_{};
};

} // namespace plat
