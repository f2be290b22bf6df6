#include "services/SdkBridge.h"

#include <unordered_map>
#include <vector>

#include "platform/core/Engine.h"
#include "services/KVSdkMiddleware.h"

using plat::Json;
using plat::Log;

namespace {

std::unordered_map<std::string, std::unique_ptr<SdkBridge::ParserBase>>& callbacks() {
    static std::unordered_map<std::string, std::unique_ptr<SdkBridge::ParserBase>> map;
    return map;
}

// An answer that start-up waits on without limit.
struct Wait {
    std::string path; // empty: the start allowance
    std::string what;
    float elapsed = 0.0f;
    float nextWarn = SdkBridge::kWaitWarnInterval;
};
std::vector<Wait>& waits() {
    static std::vector<Wait> w;
    return w;
}

// Requests whose answer start-up waits for, checking without a limit.
struct AwaitedAnswer {
    const char* request;
    const char* answer;
    const char* what;
};
constexpr AwaitedAnswer kAwaited[] = {
    {"/c/setVersion", "/c/channelInfoResult", "the channel information"},
};

[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { SdkBridge::reset(); }), true);

// Walks a text that the reader refused and says why: its syntax error or its nesting.
struct WhyNot : nlohmann::json_sax<Json> {
    explicit WhyNot(std::size_t limit) : maxDepth(limit) {}
    std::size_t maxDepth;
    std::string why;
    std::size_t depth = 0;
    bool open() {
        if (++depth <= maxDepth) return true;
        why = ::fmt::format("nesting deeper than {} levels", maxDepth);
        return false;
    }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return --depth, true; }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return --depth, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        why = ex.what();
        return false;
    }
};

void endWaits(const std::string& cmd) {
    std::erase_if(waits(), [&](const Wait& w) { return !w.path.empty() && w.path == cmd; });
}

} // namespace

std::optional<Json> SdkBridge::readJson(std::string_view text, std::string& why, std::size_t maxBytes,
                                        std::size_t maxDepth) {
    if (auto v = plat::tryParseJson(text, {maxDepth, maxBytes})) return v;
    if (text.empty()) {
        why = "empty text";
    } else if (text.size() > maxBytes) {
        why = ::fmt::format("text of {} bytes is over the limit of {} bytes", text.size(), maxBytes);
    } else {
        // The reader's own message, found without building anything.
        WhyNot sax(maxDepth);
        try {
            Json::sax_parse(text, &sax);
        } catch (const std::exception& e) {
            sax.why = e.what();
        }
        why = sax.why.empty() ? std::string("not a JSON text") : sax.why;
    }
    return std::nullopt;
}

void SdkBridge::init() {
    if (Inst) return;
    plat::Engine* e = plat::Engine::current();
    if (!e) {
        Log::error("SdkBridge.init: no engine");
        return;
    }
    plat::World& w = e->world();
    plat::SceneObject* obj = w.createObject("SdkBridge");
    w.dontDestroyOnLoad(obj);
    obj->addComponent<SdkBridge>(); // sets Inst
    KVSDK::KVSdkMiddleware::responeCallBack = [](const std::string& text) { recieveFromSdk(text); };
    KVSDK::KVSdkMiddleware::initKvsdk();
    if (!KVSDK::KVSdkMiddleware::isAllowStartGame) waits().push_back(Wait{"", "the SDK start (isAllowStartGame)"});
}

bool SdkBridge::isAllowStartGame() {
    return KVSDK::KVSdkMiddleware::isAllowStartGame;
}

bool SdkBridge::hasCmd(const std::string& path) {
    return callbacks().count(path) != 0;
}

void SdkBridge::addParser(const std::string& path, std::unique_ptr<ParserBase> parser) {
    auto& map = callbacks();
    if (map.count(path)) {
        Log::warn("the cmd has registed:" + path);
        return;
    }
    map.emplace(path, std::move(parser));
}

std::string SdkBridge::messageText(const std::string& cmd, const Json& data) {
    return plat::toJsonText(MSG_STRUCT{cmd, data});
}

void SdkBridge::sendToSdk(const std::string& cmd) {
    sendJson(cmd, Json(nullptr));
}

void SdkBridge::sendJson(const std::string& cmd, const Json& data) {
    for (const AwaitedAnswer& a : kAwaited)
        if (cmd == a.request && !isWaitingFor(a.answer)) waitFor(a.answer, a.what);
    KVSDK::KVSdkMiddleware::request(messageText(cmd, data));
}

void SdkBridge::recieveFromSdk(const std::string& jsonStr) {
    std::string why;
    std::optional<Json> msg = readJson(jsonStr, why);
    if (!msg) {
        Log::error("解析sdk消息失败:" + why);
        Log::error(clip(jsonStr));
        return;
    }
    if (!msg->is_object() || !msg->contains("cmd")) {
        Log::error("SDKBridge.recieveFromSdk:消息没有cmd字段.");
        return;
    }
    if (!msg->contains("data")) {
        Log::error("SDKBridge.recieveFromSdk:消息没有data字段.");
        return;
    }
    const Json& cmdValue = (*msg)["cmd"];
    if (!cmdValue.is_string()) {
        Log::error("SDKBridge.recieveFromSdk:消息cmd字段不是文本:" + clip(plat::dumpJson(cmdValue)));
        return;
    }
    const std::string cmd = cmdValue.get<std::string>();
    endWaits(cmd);
    auto it = callbacks().find(cmd);
    if (it == callbacks().end()) return; // nobody handles it: dropped silently
    ParserBase* parser = it->second.get();
    const Json& data = (*msg)["data"];
    try {
        if (data.is_null()) throw ParseError("the message's data is null", "SdkBridge.recieveFromSdk");
        parser->parse(plat::dumpJson(data));
    } catch (const ParseError& e) {
        Log::error(::fmt::format("执行cmd:[{}]异常", cmd));
        Log::error(e.what());
        Log::error("  at " + e.where() + " <- SdkBridge.recieveFromSdk(" + cmd + ")");
    } catch (const std::exception& e) {
        Log::error(::fmt::format("执行cmd:[{}]异常", cmd));
        Log::error(e.what());
        Log::error("  at the handler of " + cmd + " <- SdkBridge.recieveFromSdk(" + cmd + ")");
    } catch (...) {
        Log::error(::fmt::format("执行cmd:[{}]异常", cmd));
        Log::error("unknown exception");
        Log::error("  at the handler of " + cmd + " <- SdkBridge.recieveFromSdk(" + cmd + ")");
    }
}

void SdkBridge::waitFor(const std::string& answerPath, std::string what) {
    if (answerPath.empty()) return;
    waits().push_back(Wait{answerPath, std::move(what)});
}

bool SdkBridge::isWaitingFor(const std::string& answerPath) {
    for (const Wait& w : waits())
        if (w.path == answerPath) return true;
    return false;
}

void SdkBridge::fromHost(std::string_view entry, const std::string& jsonStr) {
    std::string_view host = KVSDK::KVSdkMiddleware::sdkBridge().hostEntry();
    if (entry != host) {
        Log::warn("SdkBridge.{}: this build takes SDK messages only through {}; ignored: {}", entry, host,
                  clip(jsonStr, 256));
        return;
    }
    recieveFromSdk(jsonStr);
}

std::string SdkBridge::clip(std::string_view text, std::size_t max) {
    if (text.size() <= max) return std::string(text);
    // Cut on a character boundary.
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return ::fmt::format("{}...({} bytes)", text.substr(0, cut), text.size());
}

void SdkBridge::reset() {
    Inst = nullptr;
    callbacks().clear();
    waits().clear();
}

void SdkBridge::onCreated() {
    Inst = this;
    registerMessage("js2ostrel", [this](const std::string& t) { js2ostrel(t); });
    registerMessage("android2ostrel", [this](const std::string& t) { android2ostrel(t); });
    registerMessage("ios2ostrel", [this](const std::string& t) { ios2ostrel(t); });
}

void SdkBridge::onUpdate() {
    auto& list = waits();
    if (list.empty()) return;
    const float dt = plat::Engine::get().time().unscaledDeltaTime();
    std::erase_if(list, [](const Wait& w) { return w.path.empty() && KVSDK::KVSdkMiddleware::isAllowStartGame; });
    for (Wait& w : list) {
        w.elapsed += dt;
        if (w.elapsed + 1e-4f < w.nextWarn) continue;
        if (w.path.empty())
            Log::warn("SdkBridge: still waiting for {} after {} s", w.what, static_cast<int>(w.nextWarn));
        else
            Log::warn("SdkBridge: still waiting for {} ({}) after {} s", w.what, w.path, static_cast<int>(w.nextWarn));
        w.nextWarn += kWaitWarnInterval;
    }
}

void SdkBridge::onDestroyed() {
    if (Inst == this) Inst = nullptr;
}
