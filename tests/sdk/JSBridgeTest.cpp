// The page-script bridge: keys, one-shot and lasting callbacks, and every refusal.
#include <gtest/gtest.h>

#include "sdk/KVJSBridge.h"
#include "sdk/SdkFixture.h"

using namespace KVSDK;

namespace {

// Registers callbacks with the bridge and then sends the texts a page would send, as engine
// messages. The key in a text picks the callback, and its values are checked against the
// callback's parameter types before the call. Refusals are seen through the log and through
// callbacks that did not run. The bridge object must exist before a message is sent, so the set-up
// starts it.
class JSBridge : public nwtest::SdkFixture {
  protected:
    void SetUp() override { KVJSBridge::startWork(); }
    // As a page sends it: an engine message, delivered in the next frame.
    void answer(const std::string& text) {
        world().sendMessage(KVJSBridge::kObjectName, KVJSBridge::kMethod, text);
        step();
    }
    // The values go in as raw JSON, so a test can also pass something that is not an array.
    static std::string msg(const std::string& key, const std::string& values) {
        return R"({"key":")" + key + R"(","values":)" + values + "}";
    }
};

TEST_F(JSBridge, KeysCountFromOneAndOneShotsGoAfterTheirCall) {
    std::vector<std::optional<std::string>> got;
    // The last argument decides the lifetime: false removes the callback after its first call,
    // true keeps it until removeCallback().
    std::string k1 = KVJSBridge::registerCallback<std::string>(
        [&](std::optional<std::string> s) { got.push_back(s); }, false);
    std::string k2 = KVJSBridge::registerCallback<>([] {}, true);
    // These exact keys hold only while nothing else has registered a callback before them in this
    // test.
    EXPECT_EQ(k1, "KVJSBridge_key:1");
    EXPECT_EQ(k2, "KVJSBridge_key:2");
    answer(msg(k1, R"(["hi"])"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "hi");
    answer(msg(k1, R"(["again"])"));
    EXPECT_EQ(got.size(), 1u);
    EXPECT_TRUE(log.contains("KVSDK/KVJSBridge: recieveFromJS not contain key:KVJSBridge_key:1"));
    answer(msg(k2, "[]"));
    answer(msg(k2, "[]"));
    EXPECT_TRUE(KVJSBridge::hasCallback(k2));
    KVJSBridge::removeCallback(k2);
    EXPECT_FALSE(KVJSBridge::hasCallback(k2));
}

TEST_F(JSBridge, ValuesAreCheckedAgainstTheParameters) {
    struct Case {
        const char* values;
        const char* warning; // "" when the call goes through
    };
    // The size is checked before the types: the first row also has a wrong first value, yet the
    // size is reported. Numbers must match the kind exactly: 3000000000 is too big for int32 and
    // passes as int64, but 3 is refused there, and 2 is refused for a double. Null fits each of
    // the four parameters.
    const std::vector<Case> cases = {
        {R"([5, 2, 3000000000, 1.5, true])", "args size not matching:"},
        {R"([5, 2, 3000000000, 1.5])", "args type not matching:5"},
        {R"(["a", 2.5, 3000000000, 1.5])", "args type not matching:2.5"},
        {R"(["a", 2, 3, 1.5])", "args type not matching:3"},
        {R"(["a", 2, 3000000000, 2])", "args type not matching:2"},
        {R"(["a", [1], 3000000000, 1.5])", "args type not matching:[1]"},
        {R"({"a": 1})", "recieveFromJS values:"},
        {R"(["a", 2, 3000000000, 1.5])", ""},
        {R"([null, null, null, null])", ""},
    };
    int calls = 0;
    std::optional<std::string> lastText;
    std::string key = KVJSBridge::registerCallback<std::string, int32_t, int64_t, double>(
        [&](std::optional<std::string> s, std::optional<int32_t>, std::optional<int64_t>, std::optional<double>) {
            ++calls;
            lastText = s;
        },
        true);
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        // Cleared so that a warning from an earlier case cannot satisfy this one.
        log.clear();
        answer(msg(key, c.values));
        if (*c.warning) {
            std::string line = std::string("KVSDK/KVJSBridge: ") + c.warning;
            // Warnings that end in a colon are followed by the key; the type warnings end in the
            // refused value instead.
            if (line.back() == ':') line += key;
            EXPECT_TRUE(log.contains(line)) << line;
        } else {
            ++expected;
        }
        EXPECT_EQ(calls, expected);
        // A refused call leaves the lasting callback registered.
        EXPECT_TRUE(KVJSBridge::hasCallback(key));
    }
    // The last case passes nulls, which arrive as empty optionals and replace the "a" of the case
    // before.
    EXPECT_EQ(lastText, std::nullopt);
}

TEST_F(JSBridge, TextsThatAreNotAnswers) {
    answer("not json");
    answer(R"({"values":[]})");
    answer("");
    // Of the three texts only two leave an error line; the object without a key ends in the
    // unknown-key line checked next.
    EXPECT_EQ(log.count(plat::LogLevel::Error), 2u);
    EXPECT_TRUE(log.contains("KVSDK/KVJSBridge: recieveFromJS not contain key:"));
}

TEST_F(JSBridge, StartWorkMakesOneObject) {
    KVJSBridge* first = KVJSBridge::Instance;
    // The set-up has already started the bridge, so this is a second start and must keep the same
    // object.
    KVJSBridge::startWork();
    EXPECT_EQ(KVJSBridge::Instance, first);
    ASSERT_NE(world().find("KVJSBridge"), nullptr);
}

} // namespace
