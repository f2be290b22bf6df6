/*
 * Counts ad events per day, week, month or year and evaluates rules over those counts. Init builds
 * the storage key and loads the record, replacing what is in memory, so it has to run before
 * counting starts; updateExpKeys must list a key before it can be counted or used in a rule.
 * calcExp turns a rule into prefix tokens with trimCalcExp and works them off on a stack, taking
 * operands from getStoreValue. Counting and evaluation share expValueCache_, where a stamp chosen
 * by the key's first letter tells whether a count is still current.
 */
#include "sdk/adv/KVAdvExpManager.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/core/Engine.h"
#include "platform/sys/FileSys.h"
#include "platform/time/Clock.h"
#include "sdk/KVConfig.h"
#include "sdk/KVConstant.h"
#include "sdk/KVLog.h"
#include "sdk/KVStorageManager.h"
#include "sdk/KVTools.h"

using plat::Json;

namespace KVSDK {

namespace {

// Falls back to a local clock, so stamps can be made without a current engine.
int64_t nowTicks() {
    if (plat::Engine* e = plat::Engine::current()) return e->clock().nowTicks();
    return plat::LocalClock().nowTicks();
}

std::string numberText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // Fifteen significant digits show whole counts without a fraction: 3.0 prints as "3", 0.5 as
    // "0.5".
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string join(const std::vector<std::string>& items, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

// A stored entry is kept only with a text name, an integer count and a text stamp.
bool readEntry(const Json& v, KVAdvExpCacheItem& out) {
    if (!v.is_object()) return false;
    auto name = v.find("exp_name");
    auto value = v.find("exp_value");
    auto time = v.find("exp_time");
    if (name == v.end() || !name->is_string()) return false;
    if (value == v.end() || !value->is_number_integer()) return false;
    if (time == v.end() || !time->is_string()) return false;
    int64_t n = 0;
    // Tested while still unsigned: 18446744073709551615 would turn into -1 as int64_t and pass the
    // range check below.
    if (value->is_number_unsigned()) {
        if (value->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
        n = static_cast<int64_t>(value->get<uint64_t>());
    } else {
        n = value->get<int64_t>();
    }
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return false;
    // Filled in only after the tests have passed, so a rejected entry leaves out unchanged.
    out.exp_name = name->get<std::string>();
    out.exp_value = static_cast<int32_t>(n);
    out.exp_time = time->get<std::string>();
    return true;
}

// Every ")" closes an earlier "(" and none stays open.
bool balanced(const std::string& exp) {
    int depth = 0;
    for (char c : exp) {
        if (c == '(') ++depth;
        // Catches wrong order as well as wrong number: ")(" has one of each but drops to -1 at
        // once.
        if (c == ')' && --depth < 0) return false;
    }
    return depth == 0;
}

} // namespace

// A higher order binds tighter, so "a+b*c" multiplies first. "&&" and "||" share one level and
// group from the left, so "a||b&&c" means "(a||b)&&c". Both take a value above 0 as true, and
// comparisons give 1 or 0, so their results can be used as numbers.
const std::map<std::string, KVAdvExpSymBolItem, std::less<>>& KVAdvExpManager::SYMBOL() {
    static const std::map<std::string, KVAdvExpSymBolItem, std::less<>> table = {
        {"*", {3, 2, [](double l, double r) { return l * r; }}},
        {"/", {3, 2, [](double l, double r) { return l / r; }}},
        {"+", {2, 2, [](double l, double r) { return l + r; }}},
        {"-", {2, 2, [](double l, double r) { return l - r; }}},
        {">=", {1, 2, [](double l, double r) { return l >= r ? 1.0 : 0.0; }}},
        {">", {1, 2, [](double l, double r) { return l > r ? 1.0 : 0.0; }}},
        {"<=", {1, 2, [](double l, double r) { return l <= r ? 1.0 : 0.0; }}},
        {"<", {1, 2, [](double l, double r) { return l < r ? 1.0 : 0.0; }}},
        {"==", {0, 2, [](double l, double r) { return l == r ? 1.0 : 0.0; }}},
        {"!=", {0, 2, [](double l, double r) { return l != r ? 1.0 : 0.0; }}},
        {"&&", {-1, 2, [](double l, double r) { return l > 0 && r > 0 ? 1.0 : 0.0; }}},
        {"||", {-1, 2, [](double l, double r) { return l > 0 || r > 0 ? 1.0 : 0.0; }}},
    };
    return table;
}

bool KVAdvExpManager::calcExp(const std::string& exp) {
    KVLog::logInfo(TAG, "calcExp：" + exp);
    return Instance().calcExpResults(exp);
}

void KVAdvExpManager::updateExpValue(const std::string& expKey) {
    Instance().setStoreValue(expKey);
}

// The list keeps the given order and the set serves the lookups in hasKey. Counters of keys no
// longer listed stay in the cache and the record, and count again if the key returns within the
// same period.
void KVAdvExpManager::updateExpKeys(const std::vector<std::string>& expKeyArray) {
    KVAdvExpManager& m = Instance();
    m.availableExpKeyArray_ = expKeyArray;
    m.availableKeys_ = {expKeyArray.begin(), expKeyArray.end()};
}

void KVAdvExpManager::Init() {
    KVLog::logInfo(TAG, "Init");
    recordKey_ = std::string(RECORD_KEY_PREFIX) + KVConfig::getStringValue(GAME_ID_KEY).value_or("");
    // Decided before the record is read, because loading and saving both do nothing when the key
    // can't be stored.
    recordStorable_ = plat::FileSys::isPlainFileName(recordKey_);
    if (!recordStorable_)
        KVLog::logWarning(TAG,
                          "【警告】广告计数存档key非法，计数只保存在内存中:" + recordKey_.substr(0, 256));
    getExpValueCache();
    pauseListener_ = makeEventCallBack([](KVEvent&) {
        if (hasInstance()) Instance().saveExpValueCache();
    });
    KVSDKEventDispatcher::getInstance().addEventListener(KVConstant::KVCmd::CMD_SDK_ON_GAME_PAUSE,
                                                         KVEvent::PRIORITY_ONE, pauseListener_);
}

void KVAdvExpManager::getExpValueCache() {
    expValueCache_.clear();
    if (!recordStorable_) return;
    const std::string text = KVStorageManager::getStorage(recordKey_, "{}");
    std::string why;
    std::optional<Json> parsed = plat::readOutsideJson(text, why);
    if (!parsed || !parsed->is_object()) {
        KVLog::logWarning(TAG, "【警告】广告计数存档格式错误，计数从零开始:" +
                                   (parsed ? std::string("not an object") : why));
        return;
    }
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        KVAdvExpCacheItem item;
        if (!readEntry(it.value(), item)) {
            KVLog::logWarning(TAG, "【警告】广告计数存档条目格式错误，已丢弃:" + it.key());
            continue;
        }
        // The stamp is worked out from the entry's key as of now, so counts from an earlier period
        // are dropped here without a warning.
        if (item.exp_time != getKeyTimeString(it.key())) continue;
        expValueCache_[it.key()] = std::move(item);
    }
}

Json KVAdvExpManager::toJson(const KVAdvExpCacheItem& item) {
    Json j = Json::object();
    j["exp_name"] = item.exp_name;
    j["exp_value"] = item.exp_value;
    j["exp_time"] = item.exp_time;
    return j;
}

Json KVAdvExpManager::recordJson() const {
    Json j = Json::object();
    for (const auto& [key, item] : expValueCache_)
        j[key] = toJson(item);
    return j;
}

// Writes the whole record, not just the changes, so after a failed write the next successful one
// still holds the counts in memory.
void KVAdvExpManager::saveExpValueCache() {
    if (!recordStorable_) return;
    if (!KVStorageManager::setStorage(recordKey_, plat::dumpJson(recordJson())))
        KVLog::logError(TAG, "saveExpValueCache failed: " + recordKey_);
}

std::string KVAdvExpManager::periodStamp(char period, int64_t localTicks) {
    switch (period) {
    // The stamp is the date of the week's Monday, so it stays the same until the next week begins.
    case 'w':
        return plat::formatDateTime(plat::dateTimeFromTicks(KVTools::GetMondayDate(localTicks)), "yyyyMMdd");
    case 'm':
        return plat::formatDateTime(plat::dateTimeFromTicks(localTicks), "yyyyMM");
    case 'y':
        return plat::formatDateTime(plat::dateTimeFromTicks(localTicks), "yyyy");
    default:
        return plat::formatDateTime(plat::dateTimeFromTicks(localTicks), "yyyyMMdd");
    }
}

std::string KVAdvExpManager::getKeyTimeString(const std::string& key) const {
    // An empty key has no first character to read; the zero character stands in and leads to the
    // day stamp.
    return periodStamp(key.empty() ? '\0' : key.front(), nowTicks());
}

double KVAdvExpManager::getStoreValue(const std::string& key) {
    if (!hasKey(key)) return 0.0;
    auto it = expValueCache_.find(key);
    if (it == expValueCache_.end()) return 0.0;
    const std::string stamp = getKeyTimeString(key);
    // An expired counter is reset where it stands. This does not count as a change, so it brings
    // no save closer.
    if (it->second.exp_time != stamp) {
        it->second.exp_time = stamp;
        it->second.exp_value = 0;
        return 0.0;
    }
    return it->second.exp_value;
}

// A first count, or the first in a new period, gives 1; later ones in the same period add 1.
void KVAdvExpManager::setStoreValue(const std::string& key) {
    if (!hasKey(key)) return;
    const std::string stamp = getKeyTimeString(key);
    auto it = expValueCache_.find(key);
    if (it == expValueCache_.end()) {
        expValueCache_[key] = KVAdvExpCacheItem{key, 1, stamp};
    } else {
        KVAdvExpCacheItem& item = it->second;
        if (item.exp_time == stamp) {
            // Stays at the largest int32_t value, since adding to it would overflow.
            if (item.exp_value < std::numeric_limits<int32_t>::max()) ++item.exp_value;
        } else {
            item.exp_value = 1;
        }
        item.exp_time = stamp;
    }
    // Starts at 10 and falls by one per accepted call, so the tenth call saves and starts the
    // count again.
    if (--updateValue_ <= 0) {
        updateValue_ = SAVE_EVERY;
        saveExpValueCache();
    }
}

// Scans from right to left, collecting operands in out and waiting operators in ops, then reverses
// the result into prefix order. "a+b*c" collects c, b, *, a, + and returns + a * b c. It also runs
// on unbalanced text, which calcExpResults rejects afterwards.
std::vector<std::string> KVAdvExpManager::trimCalcExp(const std::string& expIn) const {
    std::string exp;
    exp.reserve(expIn.size());
    for (char c : expIn)
        if (c != '\n' && c != ' ' && c != '\t' && c != '\r') exp += c;

    const auto& symbols = SYMBOL();
    std::string pending;
    std::vector<std::string> out;
    std::vector<std::string> ops;
    int depth = 0;
    std::string paren;
    for (std::size_t n = exp.size(); n > 0; --n) {
        const std::size_t i = n - 1;
        const char c = exp[i];
        if (c == ')') {
            ++depth;
            paren.insert(paren.begin(), c);
            continue;
        }
        if (c == '(') {
            --depth;
            if (depth == 0) {
                // The text between this "(" and its ")" (which ends the kept text).
                std::string inner = paren.substr(0, paren.size() - 1);
                std::vector<std::string> sub = trimCalcExp(inner);
                // The inner result is already in prefix order, so it is added backwards to match
                // the right-to-left order of out.
                out.insert(out.end(), sub.rbegin(), sub.rend());
                paren.clear();
            } else {
                paren.insert(paren.begin(), c);
            }
            continue;
        }
        if (depth != 0) {
            paren.insert(paren.begin(), c);
            continue;
        }
        std::string op;
        for (int32_t len : SYMBOLKeys) {
            if (len == 2) {
                // The scan meets a two-character operator at its last character, so the pair
                // starts one position back; at position 0 there is no such pair.
                if (i == 0) continue;
                std::string two = exp.substr(i - 1, 2);
                if (symbols.count(two)) {
                    op = two;
                    --n; // the character before is taken too
                    break;
                }
            } else {
                std::string one(1, c);
                if (symbols.count(one)) {
                    op = one;
                    break;
                }
            }
        }
        if (op.empty()) {
            pending.insert(pending.begin(), c);
            continue;
        }
        if (!pending.empty()) {
            out.push_back(pending);
            pending.clear();
        }
        const int32_t order = symbols.find(op)->second.order;
        // Strictly greater keeps equal operators grouped from the left: "a-b-c" becomes - - a b c,
        // which is (a-b)-c. With >= it would become a-(b-c).
        while (!ops.empty() && symbols.find(ops.back())->second.order > order) {
            out.push_back(ops.back());
            ops.pop_back();
        }
        ops.push_back(op);
    }
    if (!pending.empty()) out.push_back(pending);
    std::erase_if(out, [](const std::string& s) { return s.empty(); });
    // The operators still waiting follow the last operand, newest first.
    out.insert(out.end(), ops.rbegin(), ops.rend());
    return {out.rbegin(), out.rend()};
}

bool KVAdvExpManager::calcExpResults(const std::string& exp) {
    auto fail = [](const std::string& why) {
        KVLog::logError(TAG, "calcExpResults exp规则错误：" + why);
        return false;
    };
    const std::vector<std::string> tokens = trimCalcExp(exp);
    KVLog::logInfo(TAG, "calcExpResults expArray:" + join(tokens, ","));
    // An empty rule sets no condition and passes. A rule of blanks alone is not empty here and
    // fails further down for lack of a value.
    if (exp.empty()) return true;
    if (!balanced(exp)) return fail("unbalanced parentheses");
    const auto& symbols = SYMBOL();
    std::vector<double> stack;
    // Reading prefix tokens from the end puts the right operand on the stack first, so the left
    // one is on top. With a=3 and b=2, "a>=b" pushes 2, then 3, and compares 3 >= 2. Both sides of
    // "&&" and "||" are worked out, so a failure in either one fails the whole rule.
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        auto sym = symbols.find(*it);
        if (sym != symbols.end()) {
            if (stack.size() < 2) return fail("operator " + *it + " needs two values");
            const double l = stack.back();
            stack.pop_back();
            const double r = stack.back();
            stack.pop_back();
            // A division by zero has no value: the rule fails rather than giving an infinity.
            if (*it == "/" && r == 0.0) return fail("division by zero");
            stack.push_back(sym->second.handler(l, r));
            continue;
        }
        // Whatever is not an operator must be a listed key; a plain number such as "5" gets no
        // special treatment.
        if (!hasKey(*it)) {
            KVLog::logWarning(TAG, "calcExpResults 未知的key:" + *it);
            return false;
        }
        stack.push_back(getStoreValue(*it));
    }
    if (stack.empty()) return fail("no value");
    const double value = stack.front();
    KVLog::logInfo(TAG, "calcExpResults：" + numberText(value));
    // Only a value above zero passes, so "a-b" with equal counts gives false.
    return value > 0;
}

} // namespace KVSDK
