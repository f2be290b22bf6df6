/*
 * Scripts the answers of the loopback server and turns the requests it recorded into values a test
 * can compare. Answers go in by path, built by cdkAnswer() or parsed from JSON by loadAnswers().
 * Requests come out filtered by path, decoded by readBatch() or flattened by toJson(). A batch
 * body is either masked or a form field, and both routes end in the same check of the JSON's
 * shape.
 */
#include "support/sdk/SdkTestService.h"

#include <map>
#include <string_view>

#include "platform/net/Url.h"

namespace nwtest {

SdkTestService::SdkTestService(double lifetimeSeconds) : server_(lifetimeSeconds) {}

SdkTestService::Answer SdkTestService::cdkAnswer(CdkMode mode, const std::string& goodsJson, double stallSeconds) {
    switch (mode) {
    case CdkMode::Success:
        // The goods go in raw, so the default gives "message":"[{"goodsid":"1","count":10}]". The
        // inner quotes end the string early, and a strict JSON parser rejects the body.
        return Answer::ok(R"({"code":"0","message":")" + goodsJson + "\"}", "application/json");
    case CdkMode::Refusal:
        return Answer::ok(R"({"code":"-1","message":"兑换码已使用"})", "application/json");
    case CdkMode::Escaped:
        // Here dumpJson escapes the inner quotes, so the message parses back to exactly goodsJson.
        return Answer::ok(plat::dumpJson(plat::Json{{"code", "0"}, {"message", goodsJson}}), "application/json");
    case CdkMode::NoData:
        return Answer::ok(R"({"code":"0"})", "application/json");
    case CdkMode::NotJson:
        return Answer::ok("<html>busy</html>", "text/html");
    case CdkMode::Error500:
        return Answer::status(500, "server error");
    case CdkMode::Stall:
        return Answer::stall(stallSeconds);
    }
    // Reached only by a value outside the enum, since every listed mode returns above.
    return Answer::status(500);
}

std::vector<SdkTestService::Request> SdkTestService::requestsTo(const std::string& path) const {
    std::vector<Request> out;
    for (Request& r : server_.requests())
        if (r.path == path) out.push_back(std::move(r));
    return out;
}

bool SdkTestService::loadAnswers(const plat::Json& description, std::string& why) {
    if (!description.is_object()) {
        why = "the answers are not a JSON object";
        return false;
    }
    // Everything is gathered here and reaches the server only after the last check, so an error in
    // a later path leaves the earlier scripts untouched.
    std::map<std::string, std::vector<Answer>> scripts;
    for (const auto& [path, list] : description.items()) {
        if (path.empty() || path.front() != '/') {
            why = "path \"" + path + "\" does not begin with /";
            return false;
        }
        if (!list.is_array() || list.empty()) {
            why = "the answers of " + path + " are not a non-empty array";
            return false;
        }
        std::vector<Answer>& answers = scripts[path];
        for (const plat::Json& a : list) {
            if (!a.is_object()) {
                why = "an answer of " + path + " is not an object";
                return false;
            }
            Answer answer;
            if (auto it = a.find("status"); it != a.end()) {
                // Both ends are allowed, 100 and 599; 200.5 and the text "200" are refused.
                if (!it->is_number_integer() || *it < 100 || *it > 599) {
                    why = "a status of " + path + " is not an HTTP status";
                    return false;
                }
                // Replaces the whole answer, so it has to come before the body and content type
                // are filled in.
                answer = Answer::status(it->get<int>());
            }
            // A JSON string is sent without its quotes; any other value is sent as its JSON text.
            if (auto it = a.find("body"); it != a.end())
                answer.body = it->is_string() ? it->get<std::string>() : plat::dumpJson(*it);
            if (auto it = a.find("contentType"); it != a.end() && it->is_string())
                answer.contentType = it->get<std::string>();
            if (answer.kind == Answer::Kind::Ok) answer = Answer::ok(answer.body, answer.contentType);
            // A hold replaces the answer built so far, so a status or body given beside it is
            // dropped. When both keys are present "slow" wins, being read last.
            for (const char* hold : {"stall", "slow"}) {
                auto it = a.find(hold);
                if (it == a.end()) continue;
                if (!it->is_number() || *it < 0) {
                    why = std::string("a ") + hold + " of " + path + " is not a number of seconds";
                    return false;
                }
                answer =
                    std::string(hold) == "slow" ? slow(it->get<double>()) : Answer::stall(it->get<double>());
            }
            answers.push_back(std::move(answer));
        }
    }
    // Only the paths named in the description are scripted; others keep what they had.
    for (auto& [path, answers] : scripts)
        server_.sequence(path, std::move(answers));
    return true;
}

plat::Json SdkTestService::toJson(const Request& request) {
    static constexpr char kHex[] = "0123456789abcdef";
    plat::Json j = plat::Json::object();
    j["method"] = request.method;
    j["path"] = request.path;
    j["target"] = request.target;
    // An array of pairs rather than an object, so that order and repeated keys survive.
    plat::Json query = plat::Json::array();
    for (const auto& [k, v] : request.query)
        query.push_back(plat::Json::array({k, v}));
    j["query"] = std::move(query);
    plat::Json headers = plat::Json::object();
    for (const auto& [k, v] : request.headers)
        headers[k] = v;
    j["headers"] = std::move(headers);
    j["body"] = request.body;
    std::string hex;
    hex.reserve(request.body.size() * 2);
    for (char ch : request.body) {
        // Without the cast a byte from 0x80 up could be negative and index outside kHex. Byte 0xAF
        // gives 10 and 15, written "af".
        auto c = static_cast<unsigned char>(ch);
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    j["bodyHex"] = std::move(hex);
    if (request.path == kBatchPath) {
        // Stays null for an unreadable body, which keeps it apart from a readable batch with no
        // items, written as [].
        plat::Json batch = nullptr;
        if (auto items = readBatch(request)) {
            batch = plat::Json::array();
            for (const BatchItem& i : *items)
                batch.push_back({{"typeid", i.typeId}, {"updata", i.updata}});
        }
        j["batch"] = std::move(batch);
    }
    return j;
}

// Our own masking rule, written again here so that a change on one side fails the tests: each
// byte XORed with 1 + (length mod 255). It is not the publisher service's rule: a build that
// uploads there needs that service's.
std::string SdkTestService::unscramble(const std::string& body) {
    // The key runs from 1 to 255 and is never 0, which would leave the body unchanged: length 10
    // gives 11, 254 gives 255, and 255 wraps to 1. XOR undoes itself, so the same step masks and
    // unmasks.
    const auto k = static_cast<unsigned char>(1 + body.size() % 255);
    std::string out = body;
    for (char& c : out)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ k);
    return out;
}

std::optional<std::vector<SdkTestService::BatchItem>> SdkTestService::readBatch(const Request& request) {
    std::string text;
    if (request.header("isEncrypt") == "1") {
        text = unscramble(request.body);
    } else {
        // A form body: fields split on "&" and "=", "+" read as a space.
        bool found = false;
        std::string_view rest = request.body;
        while (!rest.empty()) {
            const std::size_t amp = rest.find('&');
            const std::string_view field = rest.substr(0, amp);
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
            const std::size_t eq = field.find('=');
            // The name is decoded before the comparison, so "up%64ata" matches as well. Without
            // "=" the whole field is the name.
            if (plat::percentDecode(field.substr(0, eq), true) != "updata") continue;
            // The loop goes on after a match, so the last "updata" wins: "updata=a&updata=b"
            // leaves "b".
            text = eq == std::string_view::npos ? "" : plat::percentDecode(field.substr(eq + 1), true);
            found = true;
        }
        if (!found) return std::nullopt;
    }
    plat::ParseLimits limits;
    // 64 MiB, or 67108864 bytes.
    limits.maxBytes = 64u << 20;
    std::optional<plat::Json> json = plat::tryParseJson(text, limits);
    if (!json || !json->is_array()) return std::nullopt;
    std::vector<BatchItem> items;
    for (const plat::Json& e : *json) {
        // One misshapen item rejects the whole batch instead of being skipped, so a partly
        // readable upload cannot pass for a good one. Presence is tested before each lookup,
        // because a const value cannot add a missing key.
        if (!e.is_object() || !e.contains("typeid") || !e["typeid"].is_string() || !e.contains("updata") ||
            !e["updata"].is_array())
            return std::nullopt;
        BatchItem item{e["typeid"].get<std::string>(), {}};
        for (const plat::Json& f : e["updata"]) {
            if (!f.is_string()) return std::nullopt;
            item.updata.push_back(f.get<std::string>());
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<std::optional<std::vector<SdkTestService::BatchItem>>> SdkTestService::batches() const {
    // Unreadable uploads keep their place as empty optionals, so index i here matches index i of
    // batchRequests().
    std::vector<std::optional<std::vector<BatchItem>>> out;
    for (const Request& r : batchRequests())
        out.push_back(readBatch(r));
    return out;
}

} // namespace nwtest
