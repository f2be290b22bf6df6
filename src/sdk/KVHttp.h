// The runtime's only way to the network: GET with a query from an ordered map,
// form POST and the scrambled raw POST of statistics batches. Each request is a
// routine of the one component on the persistent "Main" object; its outcome
// comes back on the main thread in a later frame as (success, text): the body
// on success, the error text on failure.
#pragma once

#include <functional>
#include <string>

#include "platform/data/OrderedMap.h"
#include "platform/net/Url.h"
#include "platform/scene/Component.h"
#include "platform/time/Routine.h"

namespace KVSDK {

class KVHttp : public plat::Component {
  public:
    static constexpr const char* TAG = "Tools/KVHttp";
    // What the callback gets for an address that is not an absolute http(s) URL.
    static constexpr const char* kInvalidUrl = "invalid url";

    using ResultCallback = std::function<void(bool, const std::string&)>;
    using Query = plat::OrderedMap<std::string, std::string>;

    static inline KVHttp* Inst = nullptr;

    // Once: the component on the object "Main" (made and kept across scene loads
    // when missing).
    static void Init();

    // baseUrl, then "?" and key=value pairs joined by "&" in the map's order,
    // keys and values percent-encoded; baseUrl unchanged for an empty map.
    static void GetRequest(const std::string& baseUrl, const Query& query, ResultCallback callback);
    static void GetRequest(const std::string& url, ResultCallback callback);
    // Form POSTs, content type "application/x-www-form-urlencoded;charset=utf-8".
    static void PostRequest(const std::string& url, const plat::HttpForm& formFields,
                            ResultCallback callback);
    static void PostRequest(const std::string& url, const std::string& formFields, ResultCallback callback);
    // The content's UTF-8 bytes, each XORed with one mask byte, as an
    // octet-stream body with the header "isEncrypt" = "1".
    static void PostEncryption(const std::string& url, const std::string& content, ResultCallback callback);

    // The total time-out of every request, in seconds (the build's setting unless
    // changed).
    static void setTimeout(double seconds);
    static double timeout();

    // Back to the state before the first Init (a new engine starts fresh).
    static void reset();

    void onCreated() override;
    void onDestroyed() override;

  private:
    enum class Kind { Get, PostText, PostForm, PostEncryption };
    static void start(Kind kind, const std::string& url, std::string body, ResultCallback callback);
    static plat::Routine requestRoutine(Kind kind, std::string url, std::string body,
                                        ResultCallback callback);
};

} // namespace KVSDK
