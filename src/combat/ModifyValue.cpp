/*
 * Applies one skill parameter to a float, an integer, a stat chain, a bool or a text. The forms
 * share a pattern: check the kind, work out the result in a local, and write the value only after
 * the last check has passed. Both number forms share step for the arithmetic, and refusals go
 * through fail, which either fills the caller's error text or logs.
 */
#include "combat/ModifyValue.h"

#include <cmath>

#include "platform/sys/Log.h"

using PF = SkillStruct::ParamFun;
using PT = SkillStruct::ParamType;

namespace {

// Returns false in both cases, so a caller can report and leave in one statement.
bool fail(std::string text, std::string* error) {
    if (error) {
        *error = std::move(text);
    } else {
        plat::Log::error(text);
    }
    return false;
}

// The parameter must be of the kind the value takes.
bool checkKind(const SkillStruct::sParam& param, PT want, std::string* error) {
    if (param.type == want) return true;
    // Reached only on a mismatch; the message names the kind that was given, not the one wanted.
    switch (param.type) {
    case PT::数值:
        return fail("不能用数值赋值!", error);
    case PT::布尔:
        return fail("不能用布尔赋值!", error);
    case PT::字符串:
        return fail("不能用字符串赋值!", error);
    default:
        return fail("未知值类型，请通知程序修改!", error);
    }
}

bool unknownFun(const SkillStruct::sParam& param, std::string* error) {
    return fail("未知运算:" + std::to_string(static_cast<int>(param.paramFun)), error);
}

bool notFinite(std::string* error) {
    return fail("数值无效", error);
}

// One arithmetic step into out; false, with the log, for a divide by 0 or an unknown operation.
template <class T> bool step(T a, T p, const SkillStruct::sParam& param, T& out, std::string* error) {
    switch (param.paramFun) {
    case PF::加:
        out = a + p;
        return true;
    case PF::减:
        out = a - p;
        return true;
    case PF::乘:
        out = a * p;
        return true;
    case PF::除:
        // The integer form passes the rounded operand, so a divisor of 0.4 arrives as 0 and is
        // refused as well.
        if (p == 0) return fail("被除数不能为0", error);
        out = a / p;
        return true;
    case PF::替换:
        out = p;
        return true;
    default:
        return unknownFun(param, error);
    }
}

} // namespace

bool modifyValue(float& value, const SkillStruct::sParam& param, std::string* error) {
    if (!checkKind(param, PT::数值, error)) return false;
    const float p = param.floatValue;
    if (!std::isfinite(p)) return notFinite(error);
    float v = value;
    if (!step(value, p, param, v, error)) return false;
    // Finite operands can still overflow: 3e38 times 10 becomes infinite, and the old value stays.
    if (!std::isfinite(v)) return notFinite(error);
    value = v;
    return true;
}

bool modifyValue(int32_t& value, const SkillStruct::sParam& param, std::string* error) {
    if (!checkKind(param, PT::数值, error)) return false;
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    const float r = std::nearbyint(param.floatValue);
    // Also rejects NaN and infinities.
    if (!(r >= -2147483648.0f && r < 2147483648.0f)) return notFinite(error);
    // The step runs in 64 bits, where two 32-bit operands cannot overflow: 2000000000 + 2000000000
    // gives 4000000000, which the range check below then refuses. The lowest int32 divided by -1
    // is caught the same way.
    const int64_t p = static_cast<int64_t>(r);
    const int64_t a = value;
    int64_t v = a;
    if (!step(a, p, param, v, error)) return false;
    if (v < INT32_MIN || v > INT32_MAX) return notFinite(error);
    value = static_cast<int32_t>(v);
    return true;
}

// Nothing is calculated here: the step is appended to the chain, so the operand and the operation
// have to be checked before addFun.
bool modifyValue(ValueIterators& value, const SkillStruct::sParam& param, std::string* error) {
    if (!checkKind(param, PT::数值, error)) return false;
    if (!std::isfinite(param.floatValue)) return notFinite(error);
    switch (param.paramFun) {
    case PF::加:
    case PF::减:
    case PF::乘:
    case PF::替换:
        break;
    case PF::除:
        // The chain would skip this step at every recompute; it is refused once instead.
        if (param.floatValue == 0) return fail("被除数不能为0", error);
        break;
    default:
        return unknownFun(param, error);
    }
    value.addFun(param.paramFun, param.floatValue);
    return true;
}

// paramFun is not looked at for bools and texts; whatever the operation, the value is replaced.
bool modifyValue(bool& value, const SkillStruct::sParam& param, std::string* error) {
    if (!checkKind(param, PT::布尔, error)) return false;
    value = param.boolValue;
    return true;
}

bool modifyValue(std::string& value, const SkillStruct::sParam& param, std::string* error) {
    if (!checkKind(param, PT::字符串, error)) return false;
    value = param.strValue;
    return true;
}

bool skillWeightPairs(const SkillStruct::sSkillOperate& op, std::vector<std::pair<std::string, int32_t>>& out,
                      std::string* error) {
    // Cleared before the length check, so a failed call leaves no pairs from an earlier one. A
    // skill listed twice gives two pairs.
    out.clear();
    if (op.skillList.size() != op.weightList.size())
        return fail("修改技能加成: 技能数量和权重数量不一致!", error);
    for (size_t i = 0; i < op.skillList.size(); ++i)
        out.emplace_back(op.skillList[i], op.weightList[i]);
    return true;
}
