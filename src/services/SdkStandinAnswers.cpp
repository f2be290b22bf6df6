// Scripted answers of the stand-in: the failure codes, messages, unknown codes, malformed texts and
// silences that tests put in front of the profile's rules.
#include "services/SdkStandin.h"

#include "platform/sys/Log.h"
#include "services/SdkStruct.h"

using plat::Json;

void SdkStandin::answerWith(const std::string& cmd, const std::string& answerCmd, Json data, int times,
                            Json match) {
    // Null data is logged and adds no rule, so earlier rules keep answering cmd.
    if (data.is_null()) {
        plat::Log::error("SdkStandin.answerWith: " + answerCmd + " needs a data that is not null");
        return;
    }
    Rule r;
    r.cmd = cmd;
    // Anything but an object becomes the default empty match, which sets no condition.
    r.match = match.is_object() ? std::move(match) : Json::object();
    r.times = times;
    Reply reply;
    reply.json = Json{{"cmd", answerCmd}, {"data", std::move(data)}};
    r.replies.push_back(std::move(reply));
    addRule(std::move(r));
}

void SdkStandin::answerPay(int code, const std::string& msg, int times) {
    // The "$req." strings are filled in per request: a payId of "p1" comes back as "p1".
    answerWith(SdkStruct::Cmd::openPay, SdkStruct::Cmd::payResult,
               Json{{"code", code}, {"msg", msg}, {"userData", "$req.userData"}, {"payId", "$req.payId"}},
               times);
}

void SdkStandin::silence(const std::string& cmd, int times) {
    Rule r;
    r.cmd = cmd;
    // The rule still takes the request, which keeps later rules from answering; with times 2, the
    // third request reaches them.
    r.never = true;
    r.times = times;
    addRule(std::move(r));
}

void SdkStandin::answerRaw(const std::string& cmd, std::string text, int times) {
    Rule r;
    r.cmd = cmd;
    r.times = times;
    Reply reply;
    // Only raw is set, so the text gets no cmd and data wrapping and no "$req." replacement.
    reply.raw = std::move(text);
    r.replies.push_back(std::move(reply));
    addRule(std::move(r));
}
