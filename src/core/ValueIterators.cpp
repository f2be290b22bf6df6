/*
 * Maintains the step list and folds it into the cached result. Edits only mark the cache dirty;
 * the next value() call, also made by ToString, runs refresh.
 */
#include "core/ValueIterators.h"

#include "platform/data/Fmt.h"
#include "platform/sys/Log.h"

int ValueIterators::addFun(SkillStruct::ParamFun fun, float v) {
    optList.push_back({fun, v});
    bDirty = true;
    return static_cast<int>(optList.size()) - 1;
}

void ValueIterators::set(int index, float v) {
    // An unknown index is logged and leaves the chain as it was.
    if (!contains(index)) {
        plat::Log::error("找不到id:" + std::to_string(index));
        return;
    }
    Opt& opt = optList[static_cast<size_t>(index)];
    if (opt.value != v) {
        opt.value = v;
        bDirty = true;
    }
}

void ValueIterators::clear() {
    optList.clear();
    bDirty = true;
}

// Applies the steps strictly in list order, without operator precedence.
void ValueIterators::refresh() const {
    float result = _baseValue;
    for (const Opt& opt : optList) {
        switch (opt.fun) {
        case SkillStruct::ParamFun::加:
            result = result + opt.value;
            break;
        case SkillStruct::ParamFun::减:
            result = result - opt.value;
            break;
        case SkillStruct::ParamFun::乘:
            result = result * opt.value;
            break;
        case SkillStruct::ParamFun::除:
            // A zero divisor is logged and the step skipped, so the running result carries on
            // unchanged.
            if (opt.value == 0) {
                plat::Log::error("被除数不能为0");
            } else {
                result = result / opt.value;
            }
            break;
        case SkillStruct::ParamFun::替换:
            // Discards the base and all earlier steps; later steps still apply to the new number.
            result = opt.value;
            break;
        default:
            break;
        }
    }
    _value = result;
    bDirty = false;
}

std::string ValueIterators::ToString() const {
    return plat::Fmt::toString(value());
}

std::string ValueIterators::ToString(std::string_view format) const {
    return plat::Fmt::toString(value(), format);
}
