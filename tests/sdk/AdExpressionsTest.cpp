// Condition expressions over the ad counters: the infix reading, grouping, parentheses and the
// forms that evaluate to false.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/KVLog.h"
#include "sdk/SdkFixture.h"
#include "sdk/adv/KVAdvExpManager.h"

using KVSDK::KVAdvExpManager;

namespace {

// a = 3, b = 5, c = 2, one = 1, z = 0: the daily video counters.
constexpr const char* A = "datypevideo.sc";
constexpr const char* B = "datypevideo.rc";
constexpr const char* C = "datypevideo.fc";
constexpr const char* ONE = "datypevideo.mcc";
constexpr const char* Z = "datypevideo.cc";

std::string sub(std::string exp) {
    const std::pair<const char*, const char*> names[] = {
        {"one", ONE}, {"a", A}, {"b", B}, {"c", C}, {"z", Z}};
    std::string out;
    for (std::size_t i = 0; i < exp.size();) {
        bool done = false;
        for (auto [n, key] : names) {
            std::string_view nv(n);
            if (exp.compare(i, nv.size(), nv) == 0) {
                out += key;
                i += nv.size();
                done = true;
                break;
            }
        }
        if (!done) out += exp[i++];
    }
    return out;
}

class AdExpressions : public nwtest::SdkFixture {
  protected:
    // Some log line holds the text.
    bool logged(const std::string& text) const {
        for (const std::string& t : log.texts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    AdExpressions() {
        KVAdvExpManager::updateExpKeys({A, B, C, ONE, Z});
        count(A, 3);
        count(B, 5);
        count(C, 2);
        count(ONE, 1);
    }
    static void count(const char* key, int n) {
        for (int i = 0; i < n; ++i)
            KVAdvExpManager::updateExpValue(key);
    }
};

TEST_F(AdExpressions, TableOfExpressions) {
    struct Case {
        const char* exp;
        bool want;
    } cases[] = {
        {"", true},
        {"   ", false},
        {" \t\r\n", false},
        {"a<b", true},
        {"a>b", false},
        {"a>=b||z", false},
        {"a>=b||one", true},
        {"a<=a", true},
        {"a==a", true},
        {"a!=a", false},
        {"a<3", false}, // a number is not a counter key
        {"3", false},
        {"a+nokey", false}, // every operand must be a key
        // same order, grouped from the left
        {"a||b&&z", false}, // (a||b)&&z
        {"z&&a||b", true},  // (z&&a)||b
        {"b-a-c==z", true}, // (b-a)-c = 0
        {"b-a-c", false},
        // precedence and parentheses
        {"b-a*c", false},             // 5-6
        {"(b-a)*c", true},            // 4
        {"(b-a)*c==b-one", true},     // 4 == 4
        {"((b-(a-c))-one)==a", true}, // (5-1)-1 = 3
        {"((b-(a-c))-one)==c", false},
        {"(b-((a-c)*c))==a", true}, // 5-2 = 3
        {"((a))", true},
        {"b/c>c", true}, // 2.5 > 2
        // division by a zero counter
        {"a/z", false},
        {"z/z", false},
        {"a/z>one", false},
        // an operator at either end, unbalanced parentheses
        {"b-", false},
        {"-b", false},
        {"&&a", false},
        {"a||", false},
        {"(a", false},
        {"a)", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KVAdvExpManager::calcExp(sub(c.exp)), c.want) << c.exp;
    }
}

TEST_F(AdExpressions, TokensPutOperandsBeforeTheirOperatorFromTheEnd) {
    KVAdvExpManager& m = KVAdvExpManager::Instance();
    using V = std::vector<std::string>;
    EXPECT_EQ(m.trimCalcExp("k1 + k2"), (V{"+", "k1", "k2"}));
    EXPECT_EQ(m.trimCalcExp("k1-k2-k3"), (V{"-", "-", "k1", "k2", "k3"}));
    EXPECT_EQ(m.trimCalcExp("(k2-k1)*k3"), (V{"*", "-", "k2", "k1", "k3"}));
    EXPECT_EQ(m.trimCalcExp("k2-k1*k3"), (V{"-", "k2", "*", "k1", "k3"}));
    EXPECT_EQ(m.trimCalcExp("k1>=k2||k3"), (V{"||", ">=", "k1", "k2", "k3"}));
    EXPECT_EQ(m.trimCalcExp("k1!=k2"), (V{"!=", "k1", "k2"}));
    EXPECT_EQ(m.trimCalcExp(""), V{});
}

TEST_F(AdExpressions, FailuresAreLoggedAndNeverReachTheCaller) {
    EXPECT_FALSE(KVAdvExpManager::calcExp(sub("b-")));
    EXPECT_TRUE(logged("calcExpResults exp规则错误："));
    log.clear();
    EXPECT_FALSE(KVAdvExpManager::calcExp(sub("a/z")));
    EXPECT_TRUE(logged("calcExpResults exp规则错误："));
    log.clear();
    EXPECT_TRUE(KVAdvExpManager::calcExp(sub("b-a")));
    EXPECT_TRUE(logged("calcExp：" + sub("b-a")));
    EXPECT_TRUE(logged("calcExpResults：2"));
}

TEST_F(AdExpressions, KeysOfTheCurrentConfigurationOnly) {
    // The counts stay, but a key no longer in the list neither reads nor counts.
    KVAdvExpManager::updateExpKeys({B});
    EXPECT_FALSE(KVAdvExpManager::calcExp(sub("a")));
    KVAdvExpManager::updateExpValue(A);
    EXPECT_EQ(KVAdvExpManager::Instance().getStoreValue(A), 0.0);
    KVAdvExpManager::updateExpKeys({A, B});
    EXPECT_EQ(KVAdvExpManager::Instance().getStoreValue(A), 3.0);
}

} // namespace
