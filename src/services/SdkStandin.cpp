/*
 * Answers SDK requests on the desktop Java channel from a scripted profile. hostDesktop loads the
 * profile and install makes this object the channel's responder. Each incoming message is recorded
 * and then matched against the rules, added ones before the profile's, and the first match sends
 * its replies. send fills in members of the request, and post either replies through the port or
 * holds the text for a number of ticks. The port arrives with onAttached or receive, and nothing
 * can be delivered before that.
 */
#include "services/SdkStandin.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/net/JavaChannelService.h"
#include "platform/sys/FileSys.h"
#include "platform/sys/Log.h"
#include "services/KVSdkMiddleware.h"
#include "services/SdkBridge.h"

using plat::Json;
using plat::Log;

namespace {

// The outermost profile has depth 0 and a profile at depth 4 may not name a base, so a chain holds
// at most four bases.
constexpr int kMaxBaseDepth = 4;
constexpr std::string_view kReqPrefix = "$req.";

// Reads one reply, which is either "raw" or "json". "raw" is looked at first and ends the reading,
// so a "json" beside it is not even checked.
bool readReply(const Json& j, SdkStandin::Reply& out, std::string& why) {
    if (!j.is_object()) {
        why = "a reply is not an object";
        return false;
    }
    if (auto it = j.find("after"); it != j.end()) {
        // The comma operator stores the reason and then returns false; the same form is used for
        // the errors below.
        if (!it->is_number()) return why = "\"after\" is not a number", false;
        out.after = it->get<double>();
    }
    if (auto it = j.find("frames"); it != j.end()) {
        // The upper limit also ensures that the value fits the int it is cast to.
        if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 1000000)
            return why = "\"frames\" is not a count", false;
        out.frames = static_cast<int>(it->get<int64_t>());
    }
    // Taken without any check of its content, so a script can send malformed messages on purpose.
    if (auto it = j.find("raw"); it != j.end()) {
        if (!it->is_string()) return why = "\"raw\" is not a text", false;
        out.raw = it->get<std::string>();
        return true;
    }
    auto it = j.find("json");
    if (it == j.end() || !it->is_object()) return why = "a reply has no \"json\" object", false;
    auto cmd = it->find("cmd");
    if (cmd == it->end() || !cmd->is_string()) return why = "a reply's json has no text \"cmd\"", false;
    auto data = it->find("data");
    // Only a literal null is caught here. A "$req.<member>" text passes and may still turn into
    // null when sent, which send handles.
    if (data == it->end() || data->is_null())
        return why = "the reply " + cmd->get<std::string>() + " has no \"data\" (null is never sent)", false;
    out.json = *it;
    return true;
}

// Only "cmd" is required; an absent optional member leaves the Rule's default in place.
bool readRule(const Json& j, SdkStandin::Rule& out, std::string& why) {
    if (!j.is_object()) return why = "a rule is not an object", false;
    auto cmd = j.find("cmd");
    if (cmd == j.end() || !cmd->is_string()) return why = "a rule has no text \"cmd\"", false;
    out.cmd = cmd->get<std::string>();
    if (auto it = j.find("match"); it != j.end()) {
        if (!it->is_object()) return why = "the rule " + out.cmd + ": \"match\" is not an object", false;
        out.match = *it;
    }
    if (auto it = j.find("mode"); it != j.end()) {
        if (*it == "never")
            out.never = true;
        else if (*it != "answer")
            return why = "the rule " + out.cmd + ": \"mode\" is neither \"answer\" nor \"never\"", false;
    }
    if (auto it = j.find("times"); it != j.end()) {
        if (!it->is_number_integer())
            return why = "the rule " + out.cmd + ": \"times\" is not an integer", false;
        // Any negative count means no limit, so -5 may become -1; the upper bound keeps the value
        // inside an int.
        out.times = static_cast<int>(std::clamp<int64_t>(it->get<int64_t>(), -1, 1 << 30));
    }
    if (auto it = j.find("quit"); it != j.end()) {
        if (!it->is_boolean()) return why = "the rule " + out.cmd + ": \"quit\" is not a boolean", false;
        out.quit = it->get<bool>();
    }
    if (auto it = j.find("replies"); it != j.end()) {
        if (!it->is_array()) return why = "the rule " + out.cmd + ": \"replies\" is not an array", false;
        for (const Json& r : *it) {
            SdkStandin::Reply reply;
            if (!readReply(r, reply, why)) return why = "the rule " + out.cmd + ": " + why, false;
            out.replies.push_back(std::move(reply));
        }
    }
    return true;
}

// Replaces every "$req.<member>" string by the request's member.
Json substitute(const Json& v, const Json& request) {
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        // Matches only at the start of the string, and the whole value is replaced with its type
        // kept: "$req.advId" with a request {"advId": 7} becomes the number 7. The rest is one
        // literal key, so "$req.a.b" looks for a member named "a.b". A missing member gives null.
        if (s.rfind(kReqPrefix, 0) == 0) {
            const std::string member = s.substr(kReqPrefix.size());
            if (request.is_object()) {
                auto it = request.find(member);
                if (it != request.end()) return *it;
            }
            return Json(nullptr);
        }
        return v;
    }
    // Only values are replaced; the keys are copied as they are.
    if (v.is_object()) {
        Json out = Json::object();
        for (const auto& [k, x] : v.items())
            out[k] = substitute(x, request);
        return out;
    }
    if (v.is_array()) {
        Json out = Json::array();
        for (const Json& x : v)
            out.push_back(substitute(x, request));
        return out;
    }
    return v;
}

// A gift code never reaches the log whole.
std::string loggable(const SdkStandin::Received& rec) {
    if (rec.cmd != "/c/useCdkey" || !rec.data.is_object()) return rec.text;
    Json masked = rec.data;
    if (auto it = masked.find("cdkStr"); it != masked.end() && it->is_string()) {
        const std::string code = it->get<std::string>();
        std::size_t end = 0;
        // Keeps the first two characters, not bytes: the outer loop counts characters and the
        // inner one steps over UTF-8 continuation bytes. "ABCDEF" becomes "AB***".
        for (int chars = 0; chars < 2 && end < code.size(); ++chars)
            for (++end; end < code.size() && (static_cast<unsigned char>(code[end]) & 0xC0) == 0x80;)
                ++end;
        *it = code.substr(0, end) + "***";
    }
    return plat::dumpJson(Json{{"cmd", rec.cmd}, {"data", masked}});
}

// Gives "" for a missing or non-text value, so callers need no type check.
std::string textOf(const Json& j) {
    return j.is_string() ? j.get<std::string>() : std::string();
}

} // namespace

// Parses a profile and folds its base into it, recursively. The profile's own rules come before
// the base's and therefore win, since the first match is used. The base's push list is taken only
// if the profile has none, and its advTypes and name only fill gaps. On failure the result is
// nullopt and why names each base on the way.
std::optional<SdkStandin::Profile>
SdkStandin::parseProfile(std::string_view text, std::string& why,
                         const std::function<std::optional<std::string>(const std::string&)>& resolveBase) {
    // Base names taken so far, shared by the nested calls. The outermost profile's name is not in
    // it, so when A names B and B names A, A is read once more as a base before its repeated B is
    // refused.
    std::vector<std::string> chain;
    // A std::function, because the lambda has to call itself by name.
    std::function<std::optional<Profile>(std::string_view, int)> parse =
        [&](std::string_view t, int depth) -> std::optional<Profile> {
        std::optional<Json> j = SdkBridge::readJson(t, why);
        if (!j) return std::nullopt;
        if (!j->is_object()) return why = "a profile is a JSON object", std::nullopt;
        Profile p;
        p.name = textOf(j->value("name", Json()));
        if (auto it = j->find("advTypes"); it != j->end()) {
            if (!it->is_object()) return why = "\"advTypes\" is not an object", std::nullopt;
            p.advTypes = *it;
        }
        if (auto it = j->find("push"); it != j->end()) {
            if (!it->is_array()) return why = "\"push\" is not an array", std::nullopt;
            for (const Json& r : *it) {
                Reply reply;
                if (!readReply(r, reply, why)) return std::nullopt;
                p.push.push_back(std::move(reply));
            }
        }
        if (auto it = j->find("rules"); it != j->end()) {
            if (!it->is_array()) return why = "\"rules\" is not an array", std::nullopt;
            for (const Json& r : *it) {
                Rule rule;
                if (!readRule(r, rule, why)) return std::nullopt;
                p.rules.push_back(std::move(rule));
            }
        }
        if (auto it = j->find("base"); it != j->end()) {
            if (!it->is_string()) return why = "\"base\" is not a text", std::nullopt;
            const std::string baseName = it->get<std::string>();
            if (depth >= kMaxBaseDepth || std::find(chain.begin(), chain.end(), baseName) != chain.end())
                return why = "the base profiles of \"" + baseName + "\" go round", std::nullopt;
            // Without a resolver any profile that names a base is refused.
            std::optional<std::string> baseText = resolveBase ? resolveBase(baseName) : std::nullopt;
            if (!baseText) return why = "no base profile \"" + baseName + "\"", std::nullopt;
            chain.push_back(baseName);
            std::optional<Profile> base = parse(*baseText, depth + 1);
            if (!base) return why = "base profile \"" + baseName + "\": " + why, std::nullopt;
            for (auto& r : base->rules)
                p.rules.push_back(std::move(r));
            // The push list is taken whole or not at all; unlike the rules, the two lists are
            // never joined.
            if (p.push.empty()) p.push = std::move(base->push);
            for (const auto& [k, v] : base->advTypes.items())
                if (!p.advTypes.contains(k)) p.advTypes[k] = v;
            if (p.name.empty()) p.name = base->name;
        }
        return p;
    };
    return parse(text, 0);
}

std::optional<SdkStandin::Profile> SdkStandin::loadProfile(plat::Engine& engine,
                                                           const std::string& nameOrPath) {
    // Anything that is not a plain file name is not looked up among the built-ins, which leaves
    // paths to the file branch below.
    auto builtin = [&engine](const std::string& name) -> std::optional<std::string> {
        if (!KVSDK::KVSdkMiddleware::isPlainFileName(name)) return std::nullopt;
        return engine.builtins().text(kResourcePrefix + name);
    };
    const std::string desc = nameOrPath.empty() ? std::string(kDefaultProfile) : nameOrPath;
    // A built-in profile wins over a file of the same name.
    std::optional<std::string> text = builtin(desc);
    if (!text) {
        const auto path = plat::FileSys::fromUtf8(desc);
        if (plat::FileSys::fileExists(path)) text = plat::FileSys::readAllText(path);
    }
    if (!text) {
        Log::error("SdkStandin: no profile \"{}\" (neither built in nor a file)", desc);
        return std::nullopt;
    }
    std::string why;
    // Bases are resolved by the same built-in lookup, so a profile read from a file can extend a
    // built-in one but not another file.
    std::optional<Profile> p = parseProfile(*text, why, builtin);
    if (!p) {
        Log::error("SdkStandin: profile \"{}\" refused: {}", desc, why);
        return std::nullopt;
    }
    if (p->name.empty()) p->name = desc;
    return p;
}

SdkStandin::SdkStandin(Profile profile) : profile_(std::move(profile)) {}

namespace {
// Returns the desktop channel, starting the channel service if none is current, or nullptr if the
// current channel is of another kind. The sink is set again on each call and holds the engine by
// reference, so the engine must outlive its use.
plat::DesktopJavaChannel* desktopChannel(plat::Engine& engine) {
    if (!plat::JavaChannel::current()) engine.service<plat::JavaChannelService>();
    auto* desk = dynamic_cast<plat::DesktopJavaChannel*>(plat::JavaChannel::current());
    if (!desk) return nullptr;
    // Answers become engine messages to the receiver, delivered on the main thread.
    desk->setDeliverySink([&engine](const std::string& o, const std::string& m, const std::string& t) {
        engine.world().sendMessage(o, m, t);
    });
    return desk;
}
} // namespace

SdkStandin* SdkStandin::install(plat::Engine& engine, Profile profile) {
    plat::DesktopJavaChannel* desk = desktopChannel(engine);
    if (!desk) {
        Log::error("SdkStandin: the installed Java channel is not the desktop one");
        return nullptr;
    }
    auto s = std::make_shared<SdkStandin>(std::move(profile));
    // Taken before the move, since the channel owns the object afterwards; the returned pointer is
    // good only while the channel keeps this responder.
    SdkStandin* raw = s.get();
    desk->setResponder(std::move(s));
    Log::info("SdkStandin: profile \"{}\"", raw->profile().name);
    return raw;
}

SdkStandin* SdkStandin::current() {
    auto* desk = dynamic_cast<plat::DesktopJavaChannel*>(plat::JavaChannel::current());
    // Gives nullptr both for another kind of channel and for a responder of another type; the cast
    // also accepts a null responder.
    return desk ? dynamic_cast<SdkStandin*>(desk->responder()) : nullptr;
}

void SdkStandin::hostDesktop(plat::Engine& engine) {
    plat::DesktopJavaChannel* desk = desktopChannel(engine);
    // A responder that is already installed stays, so an explicit install before this call takes
    // precedence.
    if (!desk || desk->responder()) return;
    std::optional<Profile> p = loadProfile(engine, engine.config().sdkStandin);
    // With an empty setting, loadProfile has already tried the default, so a second attempt is
    // made only for a named profile.
    if (!p && !engine.config().sdkStandin.empty()) {
        Log::warn("SdkStandin: using the default profile instead");
        p = loadProfile(engine, kDefaultProfile);
    }
    // If no profile could be loaded, an empty one is installed: requests are still recorded but
    // get no answer until rules are added.
    install(engine, p ? std::move(*p) : Profile{"empty", Json::object(), {}, {}});
}

void SdkStandin::onAttached(plat::JavaReplyPort& port) {
    port_ = &port;
}

void SdkStandin::onSetReceiver(const std::string& object, const std::string& method) {
    receiver_ = object + "." + method;
    // The push list goes out once, for the first receiver; later changes only update receiver_.
    // There is no request at this point, so "$req." values become null.
    if (pushedStart_) return;
    pushedStart_ = true;
    for (const Reply& r : profile_.push)
        send(r, Json::object());
}

void SdkStandin::receive(const std::string& text, plat::JavaReplyPort& port) {
    port_ = &port;
    Received rec;
    rec.text = text;
    std::string why;
    std::optional<Json> msg = SdkBridge::readJson(text, why);
    if (!msg || !msg->is_object() || !msg->contains("cmd") || !(*msg)["cmd"].is_string()) {
        Log::warn("SdkStandin: not a message ({}): {}", msg ? "no text cmd" : why,
                  SdkBridge::clip(text, 256));
        // Unreadable messages are recorded too, with an empty cmd.
        received_.push_back(std::move(rec));
        return;
    }
    rec.cmd = (*msg)["cmd"].get<std::string>();
    rec.data = msg->value("data", Json());
    // Splits the array into texts; an element that is not a string is kept as its JSON text.
    if (rec.cmd == "/c/postQuorvane" && rec.data.is_array())
        for (const Json& v : rec.data)
            rec.quorvane.push_back(v.is_string() ? v.get<std::string>() : plat::dumpJson(v));
    // Recorded before any rule is looked for, so requests without an answer show up in the record
    // as well.
    received_.push_back(rec);
    Log::debug("SdkStandin: received " + SdkBridge::clip(loggable(rec), 512));

    // Returns the first rule in list order that has the same cmd, uses left and matching data.
    // With times 2 a rule serves while used is 0 or 1, and later requests fall through to the next
    // match.
    auto pick = [&](std::vector<Rule>& rules) -> Rule* {
        for (Rule& r : rules)
            if (r.cmd == rec.cmd && (r.times < 0 || r.used < r.times) && matches(r, rec.data)) return &r;
        return nullptr;
    };
    Rule* rule = pick(extra_);
    if (!rule) rule = pick(profile_.rules);
    if (!rule) {
        Log::debug("SdkStandin: no rule for " + rec.cmd);
        return;
    }
    // Counted before the never check, so a "never" rule with times 1 swallows one request and
    // leaves the next to a later rule.
    ++rule->used;
    if (rule->never) return;
    for (const Reply& r : rule->replies)
        send(r, rec.data);
    // The replies have been handed to post before the exit is requested.
    if (rule->quit) {
        Log::info("SdkStandin: " + rec.cmd + ": the channel's exit");
        if (plat::Engine* e = plat::Engine::current()) e->requestQuit();
    }
}

void SdkStandin::tick(double /*unscaledDt*/) {
    // Without a port the counters stand still, so held replies wait for one and are not lost.
    if (held_.empty() || !port_) return;
    std::vector<Held> due;
    for (auto it = held_.begin(); it != held_.end();) {
        // Counts ticks: an entry held with frames 1 goes out on the next tick, one with 3 on the
        // third.
        if (--it->frames <= 0) {
            due.push_back(std::move(*it));
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    // Sent only after the walk over held_ is finished, so a reply that leads to a new held entry
    // cannot disturb the iteration. The after delay is passed on only now and so comes on top of
    // the held ticks.
    for (Held& h : due)
        port_->reply(h.text, h.after);
}

// True means that the message was well formed; post may still drop it when no port is attached.
bool SdkStandin::push(const Json& message, double after) {
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string() ||
        !message.contains("data") || message["data"].is_null()) {
        Log::error("SdkStandin.push: a message needs a text \"cmd\" and a \"data\" that is not null");
        return false;
    }
    post(plat::dumpJson(message), after, 0);
    return true;
}

void SdkStandin::pushRaw(const std::string& text, double after) {
    post(text, after, 0);
}

void SdkStandin::addRule(Rule rule) {
    // Inserted at the front, so the rule added last is tried first.
    extra_.insert(extra_.begin(), std::move(rule));
}

// Adds all the rules or none: they are collected in a local list, and a bad rule stops the loop
// before extra_ is touched.
bool SdkStandin::addRules(std::string_view jsonArray, std::string* why) {
    std::string w;
    std::optional<Json> j = SdkBridge::readJson(jsonArray, w);
    std::vector<Rule> rules;
    if (j && !j->is_array()) w = "rules are a JSON array";
    if (j && j->is_array()) {
        for (const Json& r : *j) {
            Rule rule;
            if (!readRule(r, rule, w)) break;
            rules.push_back(std::move(rule));
        }
        // The sizes differ only if the loop stopped early; an empty array passes and adds nothing.
        if (rules.size() == j->size()) {
            // Earlier rules of the script keep precedence among themselves.
            extra_.insert(extra_.begin(), std::make_move_iterator(rules.begin()),
                          std::make_move_iterator(rules.end()));
            return true;
        }
    }
    if (why) *why = w;
    Log::error("SdkStandin.addRules: " + w);
    return false;
}

std::vector<std::string> SdkStandin::receivedCmds() const {
    std::vector<std::string> out;
    for (const Received& r : received_)
        out.push_back(r.cmd);
    return out;
}

std::size_t SdkStandin::countReceived(std::string_view cmd) const {
    std::size_t n = 0;
    for (const Received& r : received_)
        n += r.cmd == cmd;
    return n;
}

const SdkStandin::Received* SdkStandin::lastReceived(std::string_view cmd) const {
    for (auto it = received_.rbegin(); it != received_.rend(); ++it)
        if (it->cmd == cmd) return &*it;
    return nullptr;
}

// Finds the type in order of precedence: a non-empty result of the resolver, then the profile's
// advTypes under advName, then under advId. It asks lookup only for "userData.advName", never for
// "advType", so the two methods do not call each other endlessly.
std::string SdkStandin::advTypeOf(const Json& data) const {
    const std::string advId = data.is_object() ? textOf(data.value("advId", Json())) : std::string();
    const std::string advName = textOf(lookup(data, "userData.advName"));
    if (advTypeResolver_) {
        std::string t = advTypeResolver_(advId, advName);
        if (!t.empty()) return t;
    }
    for (const std::string& k : {advName, advId}) {
        // Skips a name or id that the request did not carry, so "" is never used as a key.
        if (k.empty()) continue;
        auto it = profile_.advTypes.find(k);
        if (it != profile_.advTypes.end() && it->is_string()) return it->get<std::string>();
    }
    return {};
}

// Resolves a match key: "advType" is computed, "userData.<member>" reads inside the JSON text, and
// anything else is a plain member of the data. Whatever cannot be found gives null.
Json SdkStandin::lookup(const Json& data, const std::string& key) const {
    if (key == "advType") {
        std::string t = advTypeOf(data);
        return t.empty() ? Json(nullptr) : Json(t);
    }
    if (!data.is_object()) return Json(nullptr);
    // "userData.<member>": a member of the JSON text that userData holds.
    if (key.rfind("userData.", 0) == 0) {
        auto it = data.find("userData");
        if (it == data.end() || !it->is_string()) return Json(nullptr);
        std::string why;
        std::optional<Json> inner = SdkBridge::readJson(it->get_ref<const std::string&>(), why);
        if (!inner || !inner->is_object()) return Json(nullptr);
        // 9 is the length of "userData.", so "userData.advName" asks for "advName".
        return inner->value(key.substr(9), Json());
    }
    return data.value(key, Json());
}

// Every member of match must be equal, and an empty match accepts any data. As lookup gives null
// for a missing member, a null in match also accepts its absence.
bool SdkStandin::matches(const Rule& rule, const Json& data) const {
    for (const auto& [k, want] : rule.match.items())
        if (lookup(data, k) != want) return false;
    return true;
}

void SdkStandin::send(const Reply& reply, const Json& request) {
    // Raw text goes out as written, without replacing "$req." values.
    if (reply.raw) {
        post(*reply.raw, reply.after, reply.frames);
        return;
    }
    Json msg = substitute(*reply.json, request);
    // Happens when data is "$req.<member>" and the request lacks that member. An empty object is
    // sent because recieveFromSdk treats null data as an error.
    if (msg["data"].is_null()) {
        Log::warn("SdkStandin: the reply {} took a null data from the request; sent {{}}",
                  textOf(msg["cmd"]));
        msg["data"] = Json::object();
    }
    post(plat::dumpJson(msg), reply.after, reply.frames);
}

void SdkStandin::post(std::string text, double after, int frames) {
    // Held even without a port; the port is needed only when the text is due.
    if (frames > 0) {
        held_.push_back(Held{frames, after, std::move(text)});
        return;
    }
    if (!port_) {
        Log::warn("SdkStandin: not attached to a channel; dropped " + SdkBridge::clip(text, 256));
        return;
    }
    port_->reply(text, after);
}
