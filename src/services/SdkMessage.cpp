// The message side of the bridge: reading, checking and routing answer texts, and the handler
// table. Kept apart from the engine side so that it builds alone (the fuzz target).
#include <unordered_map>
#include <vector>

#include "services/SdkBridge.h"

using plat::Json;
using plat::Log;

namespace {

// A function-local static is built at first use, so a handler registered during static
// initialisation still finds a constructed map.
std::unordered_map<std::string, std::unique_ptr<SdkBridge::ParserBase>>& callbacks() {
    static std::unordered_map<std::string, std::unique_ptr<SdkBridge::ParserBase>> map;
    return map;
}

} // namespace

std::vector<SdkBridge::Wait>& SdkBridge::waits() {
    static std::vector<Wait> w;
    return w;
}

void SdkBridge::endWaits(const std::string& cmd) {
    // Empty paths are left alone, so a message whose cmd is "" cannot end the wait for the start
    // allowance.
    std::erase_if(waits(), [&](const Wait& w) { return !w.path.empty() && w.path == cmd; });
}

std::optional<Json> SdkBridge::readJson(std::string_view text, std::string& why, std::size_t maxBytes,
                                        std::size_t maxDepth) {
    if (maxDepth == kMaxDepth && maxBytes == kMaxBytes) return plat::readOutsideJson(text, why);
    return plat::tryParseJson(text, {maxDepth, maxBytes}, why);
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

// Checks the message in steps and logs and returns at the first failure. The data is then turned
// back into text for the handler's parser, and whatever the parser or handler throws is logged
// here and does not reach the caller.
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
    // Done before the handler lookup, so an answer that nobody handles, or whose data is null,
    // still ends its wait.
    endWaits(cmd);
    auto it = callbacks().find(cmd);
    if (it == callbacks().end()) return; // nobody handles it: dropped silently
    // The parser lives on the heap, so this pointer stays valid if the handler registers further
    // commands and the map rehashes; an iterator would not.
    ParserBase* parser = it->second.get();
    const Json& data = (*msg)["data"];
    try {
        // A null passes the check for the "data" key above, so it is rejected here and logged like
        // any other failed answer.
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
    // The empty path is reserved for the start allowance. Duplicates are not checked here;
    // sendJson asks isWaitingFor first.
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
    // text[cut] is the first byte dropped; while it is a UTF-8 continuation byte (10xxxxxx) the
    // cut moves back. With max 4 and "abc" followed by a three-byte character, the cut goes from 4
    // to 3 and gives "abc...(6 bytes)". The suffix comes on top of max.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return ::fmt::format("{}...({} bytes)", text.substr(0, cut), text.size());
}

// The handler table is emptied too, so paths have to be registered again afterwards.
void SdkBridge::reset() {
    Inst = nullptr;
    callbacks().clear();
    waits().clear();
}
