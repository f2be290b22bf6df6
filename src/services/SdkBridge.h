// The game's end of the SDK channel: requests written as {"cmd", "data"} message texts and handed
// to the middleware; every answer text parsed and routed to the handler registered for its path,
// with its data mapped onto the handler's record type.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/FieldTable.h"
#include "platform/data/Json.h"
#include "platform/scene/Component.h"
#include "platform/sys/Log.h"

class SdkBridge : public plat::Component {
  public:
    // Outside JSON is read with the platform's bounded reader and its limits.
    static constexpr std::size_t kMaxDepth = plat::ParseLimits{}.maxDepth;
    static constexpr std::size_t kMaxBytes = plat::ParseLimits{}.maxBytes;
    // Interval of the warnings while an answer that start-up waits on without limit is missing.
    static constexpr float kWaitWarnInterval = 5.0f;

    // The outgoing message: "cmd", then "data" (a record's members, or null).
    struct MSG_STRUCT {
        plat::OptString cmd;
        plat::Json data;
    };

    // A failed answer: what went wrong and where.
    class ParseError : public std::runtime_error {
      public:
        ParseError(const std::string& what, std::string where)
            : std::runtime_error(what), where_(std::move(where)) {}
        const std::string& where() const { return where_; }

      private:
        std::string where_;
    };

    class ParserBase {
      public:
        virtual ~ParserBase() = default;
        // Maps the data text and calls the handler; throws ParseError when the text does not fit.
        virtual void parse(const std::string& text) = 0;
    };

    // A typed handler; CallbackParser<plat::Json> is the dynamic one (answers of free shape).
    template <class T> class CallbackParser : public ParserBase {
      public:
        explicit CallbackParser(std::function<void(const T&)> callback) : _callback(std::move(callback)) {}
        void parse(const std::string& text) override;

      private:
        std::function<void(const T&)> _callback;
    };

    static inline SdkBridge* Inst = nullptr;

    // Once per process: the persistent "SdkBridge" object, the middleware's response callback,
    // then the middleware's start.
    static void init();
    static bool isAllowStartGame();

    // The first handler of a path stays; a second registration is a warning.
    template <class T>
    static void registerCmd(const std::string& path, std::function<void(const T&)> callback) {
        addParser(path, std::make_unique<CallbackParser<T>>(std::move(callback)));
    }
    static void registerCmd(const std::string& path, std::function<void(const plat::Json&)> callback) {
        addParser(path, std::make_unique<CallbackParser<plat::Json>>(std::move(callback)));
    }
    static bool hasCmd(const std::string& path);

    // {"cmd": cmd, "data": null}.
    static void sendToSdk(const std::string& cmd);
    // {"cmd": cmd, "data": the record's members in declaration order (or the value's JSON)}.
    template <class T> static void sendToSdk(const std::string& cmd, const T& data) {
        sendJson(cmd, plat::toJson(data));
    }
    static void sendJson(const std::string& cmd, const plat::Json& data);
    // The message text of a request.
    static std::string messageText(const std::string& cmd, const plat::Json& data);

    // The single entry of every answer.
    static void recieveFromSdk(const std::string& jsonStr);

    // Warns every 5 s (unscaled) until an answer with this path arrives. Sending "/c/setVersion"
    // starts the wait for "/c/channelInfoResult"; init starts the wait for the start allowance.
    static void waitFor(const std::string& answerPath, std::string what);
    static bool isWaitingFor(const std::string& answerPath);

    // Engine message entries; only the one of the bound host is taken.
    void js2ostrel(const std::string& jsonStr) { fromHost("js2ostrel", jsonStr); }
    void android2ostrel(const std::string& jsonStr) { fromHost("android2ostrel", jsonStr); }
    void ios2ostrel(const std::string& jsonStr) { fromHost("ios2ostrel", jsonStr); }

    // Back to the state before the first use (a new engine starts fresh).
    static void reset();

    // Outside JSON under the size and nesting limits; nullopt with the reason in `why`.
    static std::optional<plat::Json> readJson(std::string_view text, std::string& why,
                                              std::size_t maxBytes = kMaxBytes,
                                              std::size_t maxDepth = kMaxDepth);
    // A text cut for a log line.
    static std::string clip(std::string_view text, std::size_t max = 2048);

    void onCreated() override;
    void onUpdate() override;
    void onDestroyed() override;

  private:
    // An answer that start-up waits on without limit.
    struct Wait {
        std::string path; // empty: the start allowance
        std::string what;
        float elapsed = 0.0f;
        float nextWarn = kWaitWarnInterval;
    };
    static std::vector<Wait>& waits();
    static void endWaits(const std::string& cmd);
    static void addParser(const std::string& path, std::unique_ptr<ParserBase> parser);
    void fromHost(std::string_view entry, const std::string& jsonStr);
};

PLAT_FIELDS(SdkBridge::MSG_STRUCT, cmd, data)

template <class T> void SdkBridge::CallbackParser<T>::parse(const std::string& text) {
    std::optional<plat::Json> j = plat::tryParseJson(text, {kMaxDepth, kMaxBytes});
    std::optional<T> value;
    plat::MapResult result;
    if (j) {
        if constexpr (std::is_same_v<T, plat::Json>)
            value = std::move(*j);
        else
            value = plat::fromJsonStrict<T>(*j, &result);
    }
    if (!value) {
        std::string message = j ? result.describe() : std::string("not a JSON text");
        plat::Log::error(::fmt::format("解析[{}]失败", clip(text)));
        plat::Log::error(message);
        throw ParseError(message, "SdkBridge/CallbackParser.parse");
    }
    _callback(*value);
}
