// Shared vocabularies of skills and stats.
#pragma once

struct SkillStruct {
    // Arithmetic step kinds of stat chains and skill operations.
    enum class ParamFun : int { 加 = 0, 减 = 1, 乘 = 2, 除 = 3, 替换 = 4 };
};
