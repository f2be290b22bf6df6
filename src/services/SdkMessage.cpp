// The message side of the bridge: reading, checking and routing answer texts, and the handler
// table. Kept apart from the engine side so that it builds alone (the fuzz target).
#include <unordered_map>
#include <vector>

#include "services/SdkBridge.h"

using plat::Json;
using plat::Log;

namespace {

std::unordered_map<std::string, std::unique_ptr<SdkBridge::ParserBase>>& callbacks() {
    static std::unordered_map<std::string, std::unique_ptr<SdkBridge::ParserBase>> map;
    return map;
}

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

} // namespace

std::vector<SdkBridge::Wait>& SdkBridge::waits() {
    static std::vector<Wait> w;
    return w;
}

void SdkBridge::endWaits(const std::string& cmd) {
    std::erase_if(waits(), [&](const Wait& w) { return !w.path.empty() && w.path == cmd; });
}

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

