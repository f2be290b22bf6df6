// Asset objects and the per-kind decoders that turn an asset's bytes into one.
// The store deals in bytes; render, audio and the scene kernel register the decoders of their
// kinds. Text (and any kind without a decoder) decodes here into a TextAsset.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "platform/assets/AssetKind.h"

namespace plat {

// A decoded asset with its dynamic type; the owner (bundle, loose source, cache) keeps one.
struct AssetObject {
    std::shared_ptr<void> ptr;
    std::type_index type = typeid(void);

    explicit operator bool() const { return ptr != nullptr; }
    template <class T> std::shared_ptr<T> get() const {
        if (!ptr || type != std::type_index(typeid(T))) return {};
        return std::static_pointer_cast<T>(ptr);
    }
    template <class T> static AssetObject of(std::shared_ptr<T> p) {
        return AssetObject{std::static_pointer_cast<void>(std::move(p)), typeid(T)};
    }
};

// What consumers hold: it reads as null once the owner has released the object.
class AssetHandle {
  public:
    AssetHandle() = default;
    explicit AssetHandle(const AssetObject& obj) : ptr_(obj.ptr), type_(obj.type) {}

    bool valid() const { return !ptr_.expired(); }
    explicit operator bool() const { return valid(); }
    std::type_index type() const { return type_; }
    template <class T> std::shared_ptr<T> get() const {
        if (type_ != std::type_index(typeid(T))) return {};
        return std::static_pointer_cast<T>(ptr_.lock());
    }
    template <class T> bool is() const { return type_ == std::type_index(typeid(T)); }

  private:
    std::weak_ptr<void> ptr_;
    std::type_index type_ = typeid(void);
};

// Text and raw bytes.
struct TextAsset {
    std::string name; // the asset's stem
    Bytes bytes;
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

class AssetDecoders {
  public:
    using Decoder = std::function<AssetObject(const Bytes& bytes, const std::string& key)>;

    // Installs the decoder of a kind; a null result means "cannot decode".
    static void set(AssetKind kind, Decoder decoder);
    template <class T>
    static void set(AssetKind kind, std::function<std::shared_ptr<T>(const Bytes&, const std::string&)> fn) {
        set(kind, [fn = std::move(fn)](const Bytes& b, const std::string& k) {
            auto p = fn(b, k);
            return p ? AssetObject::of(std::move(p)) : AssetObject{};
        });
    }
    static bool has(AssetKind kind); // a decoder other than the built-in text one
    static Decoder get(AssetKind kind);
    static void clear(AssetKind kind);
    static void reset(); // back to the built-in decoders only (tests)

    // Decodes with the kind's decoder, else as a TextAsset. Exceptions are logged as failures.
    static AssetObject decode(AssetKind kind, const Bytes& bytes, const std::string& key);
    static AssetObject decodeText(const Bytes& bytes, const std::string& key);
};

} // namespace plat
