// The list of live entities walked each frame; items flagged autoRemove leave on the next walk.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "core/KVMath.h"
#include "platform/sys/Log.h"

// Items of a ForeachContainer expose autoRemove; battle entities implement it.
class IAutoRemove {
  public:
    virtual ~IAutoRemove() = default;
    virtual bool autoRemove() const = 0;
};

namespace foreach_detail {
// Reads autoRemove from an item or through a pointer to one, as a getter or a field.
template <typename T> bool autoRemoveOf(const T& item) {
    if constexpr (requires {
                      { item->autoRemove() } -> std::convertible_to<bool>;
                  }) {
        return item && item->autoRemove();
    } else if constexpr (requires {
                             { item->autoRemove } -> std::convertible_to<bool>;
                         }) {
        return item && item->autoRemove;
    } else if constexpr (requires {
                             { item.autoRemove() } -> std::convertible_to<bool>;
                         }) {
        return item.autoRemove();
    } else {
        return static_cast<bool>(item.autoRemove);
    }
}
} // namespace foreach_detail

template <typename T> class ForeachContainer {
  public:
    using Callback = std::function<void(T)>;

    ForeachContainer(Callback onForeach = nullptr, Callback onRemove = nullptr)
        : onForeach(std::move(onForeach)), onRemove(std::move(onRemove)) {}

    int Count() const { return static_cast<int>(nodes.size()); }
    std::vector<T>& getList() { return nodes; }
    const std::vector<T>& getList() const { return nodes; }
    bool isForeaching() const { return foreaching; }
    // Counts the adds and removals, so a cache built from the list can tell it is unchanged.
    uint32_t changes() const { return changeCount; }

    void Add(T item) {
        nodes.push_back(std::move(item));
        ++changeCount;
    }

    void Remove(const T& item) {
        if (foreaching) {
            plat::Log::error("正在遍历，无法移除对象");
            return;
        }
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i] == item) {
                removeAt(i);
                return;
            }
        }
    }

    // Walks from the last item down; flagged items are removed, the others passed to onForeach.
    void DoForeach() {
        // Cleared also when a callback throws, so the container never stays locked.
        struct Guard {
            bool& flag;
            ~Guard() { flag = false; }
        } guard{foreaching};
        foreaching = true;
        size_t i = nodes.size();
        while (i > 0) {
            --i;
            if (i >= nodes.size()) continue;
            if (onAhead) ahead(i);
            if (foreach_detail::autoRemoveOf(nodes[i])) {
                removeAt(i);
            } else if (onForeach) {
                onForeach(nodes[i]);
            }
        }
    }

    // From the last item to the first. An action returning bool is a predicate: the walk stops
    // after the first item for which it returns true.
    template <typename F> void Foreach(F&& fn) {
        for (size_t i = nodes.size(); i > 0; --i) {
            if (i - 1 >= nodes.size()) continue;
            if constexpr (std::is_same_v<std::invoke_result_t<F&, T&>, bool>) {
                if (fn(nodes[i - 1])) return;
            } else {
                fn(nodes[i - 1]);
            }
        }
    }

    // Visits every item once from a uniformly drawn start, stopping at the first match.
    void RandomForeach(const std::function<bool(T)>& predicate) {
        const int n = Count();
        if (n == 0) return;
        const int r = KVMath::random(n);
        for (int k = 1; k <= n; ++k) {
            const int idx = (r + k - 1) % n;
            if (idx < Count() && predicate(nodes[idx])) return;
        }
    }

    void RemoveAll() {
        if (foreaching) {
            plat::Log::error("正在遍历，无法清理容器");
            return;
        }
        if (onRemove)
            for (size_t i = nodes.size(); i > 0; --i)
                if (i - 1 < nodes.size()) onRemove(T(nodes[i - 1]));
        nodes.clear();
        ++changeCount;
    }

    Callback onForeach;
    Callback onRemove;
    // Told of the items the walk reaches a few steps later: (item, 0) far ahead, (item, 1) nearer
    // and (item, 2) just ahead, so that an item can ask early for the memory its step reads.
    std::function<void(T, int)> onAhead;
    static constexpr size_t kAhead = 4;

  private:
    // The walk goes down: the items ahead are the ones below i.
    void ahead(size_t i) {
        if constexpr (std::is_pointer_v<T>)
            if (i >= 4 * kAhead && i - 4 * kAhead < nodes.size()) __builtin_prefetch(nodes[i - 4 * kAhead]);
        for (int stage = 0; stage < 3; ++stage) {
            const size_t d = static_cast<size_t>(3 - stage) * kAhead;
            if (i >= d && i - d < nodes.size()) onAhead(nodes[i - d], stage);
        }
    }
    // Swaps the last item into the slot: constant time, order not kept.
    void removeAt(size_t i) {
        T item = std::move(nodes[i]);
        if (i + 1 < nodes.size()) nodes[i] = std::move(nodes.back());
        nodes.pop_back();
        ++changeCount;
        if (onRemove) onRemove(item);
    }

    std::vector<T> nodes;
    uint32_t changeCount = 0;
    bool foreaching = false;
};
