// What the world knows of a component's concrete type: the frame hooks it overrides (found when
// the type is compiled into addComponent or the registry) and, by kind index, which other types
// it can be used as. Lookups by kind never cast over every component.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace plat {

class Component;

// Hooks the world calls from its own lists: a component is on a hook's list only when its type
// overrides that hook.
enum class Hook : uint8_t { Update, LateUpdate, Gui, AppFocus, AppPause, AppQuit, Count };

namespace detail {

constexpr uint32_t hookBit(Hook h) {
    return 1u << static_cast<uint32_t>(h);
}

// A small index per type asked about (getComponent<T>, per-kind lists).
uint32_t nextKindIndex();
template <class T> uint32_t kindIndex() {
    static const uint32_t index = nextKindIndex();
    return index;
}

struct ComponentType {
    std::type_index type;
    uint32_t hooks = 0;
    // By kind index: 0 not asked yet, 1 is one, -1 is not.
    mutable std::vector<int8_t> kinds;
};

// A hook counts as overridden when T's name for it is not Component's own (or cannot be reached
// from here, which only a redeclaration in a derived class can cause).
template <class T> constexpr uint32_t hookMaskOf() {
    uint32_t m = 0;
    if constexpr (!requires {
                      { &T::onUpdate } -> std::same_as<void (Component::*)()>;
                  })
        m |= hookBit(Hook::Update);
    if constexpr (!requires {
                      { &T::onLateUpdate } -> std::same_as<void (Component::*)()>;
                  })
        m |= hookBit(Hook::LateUpdate);
    if constexpr (!requires {
                      { &T::onGui } -> std::same_as<void (Component::*)()>;
                  })
        m |= hookBit(Hook::Gui);
    if constexpr (!requires {
                      { &T::onAppFocus } -> std::same_as<void (Component::*)(bool)>;
                  })
        m |= hookBit(Hook::AppFocus);
    if constexpr (!requires {
                      { &T::onAppPause } -> std::same_as<void (Component::*)(bool)>;
                  })
        m |= hookBit(Hook::AppPause);
    if constexpr (!requires {
                      { &T::onAppQuit } -> std::same_as<void (Component::*)()>;
                  })
        m |= hookBit(Hook::AppQuit);
    return m;
}

template <class T> const ComponentType& componentTypeOf() {
    static const ComponentType t{std::type_index(typeid(T)), hookMaskOf<T>(), {}};
    return t;
}

} // namespace detail
} // namespace plat
