// Plain objects kept in stacks by type or by text key, without hooks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/sys/Log.h"

class Pool {
  public:
    static Pool& Inst();
    static void resetInst();

    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // The most recently put object of T, or a new T when empty and autoCreate.
    template <typename T> std::unique_ptr<T> get(bool autoCreate) {
        return take<T>(_byType[std::type_index(typeid(T))], autoCreate);
    }
    template <typename T> std::unique_ptr<T> getByKey(const std::string& key, bool autoCreate) {
        return take<T>(stackByKey(key), autoCreate);
    }
    template <typename T> void put(std::unique_ptr<T> obj) {
        if (obj) _byType[std::type_index(typeid(T))].push_back(Entry::of(std::move(obj)));
    }
    template <typename T> void putByKey(const std::string& key, std::unique_ptr<T> obj) {
        if (obj) stackByKey(key).push_back(Entry::of(std::move(obj)));
    }
    // Pops every object, most recent first, and hands each to onClear before it is deleted.
    template <typename T> void clear(const std::function<void(T&)>& onClear = nullptr) {
        drain<T>(_byType[std::type_index(typeid(T))], onClear);
    }
    template <typename T>
    void clearByKey(const std::string& key, const std::function<void(T&)>& onClear = nullptr) {
        drain<T>(stackByKey(key), onClear);
    }
    int countByKey(const std::string& key) const {
        auto it = _byKey.find(key);
        return it == _byKey.end() ? 0 : static_cast<int>(it->second.size());
    }
    void debugInfo() const {}

  private:
    struct Entry {
        std::type_index type = std::type_index(typeid(void));
        std::unique_ptr<void, void (*)(void*)> ptr{nullptr, [](void*) {}};

        template <typename T> static Entry of(std::unique_ptr<T> obj) {
            Entry e;
            e.type = std::type_index(typeid(T));
            e.ptr = std::unique_ptr<void, void (*)(void*)>(obj.release(),
                                                           [](void* p) { delete static_cast<T*>(p); });
            return e;
        }
    };

    template <typename T> std::unique_ptr<T> take(std::vector<Entry>& stack, bool autoCreate) {
        if (!stack.empty()) {
            if (stack.back().type == std::type_index(typeid(T))) {
                T* p = static_cast<T*>(stack.back().ptr.release());
                stack.pop_back();
                return std::unique_ptr<T>(p);
            }
            plat::Log::error(std::string("Pool.get type mismatch: ") + typeid(T).name());
        }
        return autoCreate ? std::make_unique<T>() : nullptr;
    }

    template <typename T> void drain(std::vector<Entry>& stack, const std::function<void(T&)>& onClear) {
        while (!stack.empty()) {
            Entry e = std::move(stack.back());
            stack.pop_back();
            if (onClear && e.type == std::type_index(typeid(T))) onClear(*static_cast<T*>(e.ptr.get()));
        }
    }

    // One key is usually taken and put back many times in a row: the last stack is compared before
    // hashing. Stacks are never erased and keep their address.
    std::vector<Entry>& stackByKey(const std::string& key) {
        if (_lastStack && key == *_lastKey) return *_lastStack;
        auto& [k, stack] = *_byKey.try_emplace(key).first;
        _lastKey = &k;
        _lastStack = &stack;
        return stack;
    }

    std::unordered_map<std::type_index, std::vector<Entry>> _byType;
    std::unordered_map<std::string, std::vector<Entry>> _byKey;
    const std::string* _lastKey = nullptr;
    std::vector<Entry>* _lastStack = nullptr;
};
