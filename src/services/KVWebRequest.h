// The game's small HTTP client: GET, form POST and image downloads, each a routine on the
// persistent "Main" object that waits one frame at a time for the engine's request. Images can be
// kept in a process-wide texture cache by URL; overlapping requests for one image URL share one
// download through its waiting list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/data/OrderedMap.h"
#include "platform/net/Url.h"
#include "platform/render/Texture.h"
#include "platform/scene/Component.h"
#include "platform/time/Routine.h"

namespace plat {
class HttpClient;
class HttpRequest;
} // namespace plat

class KVWebRequest : public plat::Component {
  public:
    // (success, text): the body on success, the error text on failure.
    using ResultCallback = std::function<void(bool, const std::string&)>;
    // The texture, or null when the download failed. A cached texture belongs to the cache:
    // show it, do not keep it past ClearCache.
    using TextureCallback = std::function<void(plat::TexturePtr)>;

    // Fixed paths of the endpoints; their hosts are build settings.
    static constexpr const char* kPolicyPath = "/notice/policy/pelvarinpolicy.json";
    static constexpr const char* kBatchUploadPath = "/batchdataupload";

    static inline KVWebRequest* Inst = nullptr;

    // URL -> texture, filled by cached image downloads; entries leave only through ClearCache.
    static plat::OrderedMap<std::string, plat::TexturePtr>& texture2dCache();
    // URL -> callbacks waiting for the download in flight, in request order.
    static plat::OrderedMap<std::string, std::vector<TextureCallback>>& texture2dCallbacks();

    // Once: the component on the object "Main" (made and kept across scenes when missing).
    static void Init();

    static void GetRequest(const std::string& url, ResultCallback callback = {});
    // The text is sent as it is, as a form-encoded body.
    static void PostRequest(const std::string& url, const std::string& formFields,
                            ResultCallback callback = {});
    static void PostRequest(const std::string& url, const plat::HttpForm& formFields,
                            ResultCallback callback = {});
    // A cache hit calls back before returning; otherwise joins or starts the URL's download (the
    // first request's isCache decides). Only http:// and https:// URLs are fetched.
    static void GetImageRequest(const std::string& url, TextureCallback callback, bool isCache);
    static plat::TexturePtr GetFromCache(const std::string& url);
    // Removes a cached URL and destroys its texture.
    static void ClearCache(const std::string& url);
    // Hands a finished download to the URL's waiting list.
    static void onLoadFinish(const std::string& url, plat::TexturePtr texture);

    // Hosts of the endpoints ("host[:port]", no scheme), the build's settings by default; "" leaves
    // an endpoint off.
    static std::string gameResFileHost;
    static std::string analyticsHost;
    // Endpoint URLs from those hosts ("" when the host is not set).
    static std::string policyUrl();
    static std::string batchUploadUrl();

    // Back to the state before the first Init (a new engine starts fresh).
    static void reset();

    void onCreated() override;
    void onDestroyed() override;

  private:
    static plat::HttpClient& client();
    // The request's error text, a non-2xx status included; "" on success.
    static std::string errorOf(const plat::HttpRequest& request);
    static bool start(plat::Routine routine, const char* what);

    static plat::Routine getRequestRoutine(std::string url, ResultCallback callback);
    static plat::Routine postRequestRoutine(std::string url, std::string body, ResultCallback callback,
                                            std::string prefix);
    static plat::Routine getImageRequestRoutine(std::string url, bool isCache);
};
