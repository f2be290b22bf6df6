// The desktop stand-in for the publisher's Java-side SDK: the responder behind the desktop
// Java-side channel. It answers the command protocol from a profile of rules, always later
// (through the channel's delayed replies), keeps a log of everything it received and can push
// the messages the SDK sends unasked.
//
// Profile (JSON):
//   {"name": "...", "base": "default",            rules of the base profile follow our own
//    "advTypes": {"<advName or advId>": "embedded"},
//    "push": [reply...],                          sent once the receiver is known
//    "rules": [{"cmd": "/c/openAdv",
//               "match": {"advType": "banner", "userData.advName": "x", "<data member>": v},
//               "mode": "answer" | "never", "times": N, "quit": false,
//               "replies": [{"after": 0.05, "frames": 0, "json": {"cmd": ..., "data": {...}}}
//                           | {"after": 0.05, "raw": "any text"}]}]}
// Rules are tried in order; the first whose cmd and match hold is used ("times" limits how often).
// In a reply's json, a string "$req.<member>" is replaced by that member of the request's data,
// copied as it came (null when absent): "$req.userData" echoes userData exactly.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Json.h"
#include "platform/net/JavaChannel.h"

namespace plat {
class Engine;
}

class SdkStandin : public plat::JavaResponder {
  public:
    static constexpr const char* kDefaultProfile = "default";
    static constexpr const char* kNoChannelProfile = "nochannel";
    // Built-in profiles are the resources "sdk_standin_<name>".
    static constexpr const char* kResourcePrefix = "sdk_standin_";

    struct Reply {
        double after = -1; // unscaled seconds after the request; negative: the channel's default
        int frames = 0;    // held this many frames more before it is posted
        std::optional<plat::Json> json;
        std::optional<std::string> raw; // sent as it is (for scripted malformed answers)
    };
    struct Rule {
        std::string cmd;
        plat::Json match = plat::Json::object();
        bool never = false;
        int times = -1; // negative: unlimited
        bool quit = false;
        std::vector<Reply> replies;
        int used = 0;
    };
    struct Profile {
        std::string name;
        plat::Json advTypes = plat::Json::object();
        std::vector<Reply> push;
        std::vector<Rule> rules;
    };
    struct Received {
        std::string text;
        std::string cmd; // empty when the text was not a message
        plat::Json data;
        std::vector<std::string> quorvane; // the decoded "/c/postQuorvane" array
    };

    // A profile from its JSON text; `resolveBase` gives the text of a named base profile.
    static std::optional<Profile>
    parseProfile(std::string_view text, std::string& why,
                 const std::function<std::optional<std::string>(const std::string&)>& resolveBase = {});
    // A built-in profile by name ("default", "nochannel") or a profile file; "" is the default.
    static std::optional<Profile> loadProfile(plat::Engine& engine, const std::string& nameOrPath);

    explicit SdkStandin(Profile profile);

    // Puts a stand-in with this profile behind the engine's desktop channel (made when missing).
    static SdkStandin* install(plat::Engine& engine, Profile profile);
    // The stand-in behind the current desktop channel, if there is one.
    static SdkStandin* current();
    // The desktop build's Java side: the channel service, its delivery into engine messages, and
    // a stand-in with the profile of --sdk-standin when no responder is set yet.
    static void hostDesktop(plat::Engine& engine);

    // JavaResponder.
    void onAttached(plat::JavaReplyPort& port) override;
    void onSetReceiver(const std::string& object, const std::string& method) override;
    void receive(const std::string& text, plat::JavaReplyPort& port) override;
    void tick(double unscaledDt) override;

    // Unasked messages ("data" must not be null).
    bool push(const plat::Json& message, double after = -1);
    void pushRaw(const std::string& text, double after = -1);

    // Rules that take precedence over the profile's (a test's script).
    void addRule(Rule rule);
    bool addRules(std::string_view jsonArray, std::string* why = nullptr);

    // Scripted answers, taking precedence over every rule so far (SdkStandinAnswers.cpp). `cmd`
    // is answered with one `answerCmd` message of `data` ("$req.<member>" strings echo the
    // request), `times` times (negative: always), when `match` holds.
    void answerWith(const std::string& cmd, const std::string& answerCmd, plat::Json data, int times = -1,
                    plat::Json match = plat::Json::object());
    // The purchase answer: code and message, the goods id and pay code echoed.
    void answerPay(int code, const std::string& msg, int times = -1);
    // `cmd` gets no answer at all.
    void silence(const std::string& cmd, int times = -1);
    // `cmd` gets this text as it is (a malformed answer).
    void answerRaw(const std::string& cmd, std::string text, int times = -1);

    // The ad type of a request: the resolver first, then the profile's advTypes by advName, advId.
    void
    setAdvTypeResolver(std::function<std::string(const std::string& advId, const std::string& advName)> fn) {
        advTypeResolver_ = std::move(fn);
    }

    const Profile& profile() const { return profile_; }
    const std::vector<Received>& received() const { return received_; }
    std::vector<std::string> receivedCmds() const;
    std::size_t countReceived(std::string_view cmd) const;
    const Received* lastReceived(std::string_view cmd) const;
    void clearLog() { received_.clear(); }
    const std::string& receiver() const { return receiver_; }

  private:
    struct Held {
        int frames;
        double after;
        std::string text;
    };
    plat::Json lookup(const plat::Json& data, const std::string& key) const;
    bool matches(const Rule& rule, const plat::Json& data) const;
    void send(const Reply& reply, const plat::Json& request);
    void post(std::string text, double after, int frames);
    std::string advTypeOf(const plat::Json& data) const;

    Profile profile_;
    std::vector<Rule> extra_;
    std::vector<Received> received_;
    std::vector<Held> held_;
    std::function<std::string(const std::string&, const std::string&)> advTypeResolver_;
    plat::JavaReplyPort* port_ = nullptr;
    std::string receiver_;
    bool pushedStart_ = false;
};
