// Changing a value with a skill parameter, by the kind of the value.
//
// Each form checks the parameter's kind against the value's kind and returns true when the value
// was changed. A wrong kind, a divide by 0 or a result that is not a finite number leaves the
// value and returns false. The reason is logged, or written to `error` instead when one is given
// (callers that wrap it in their own message).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/SkillStruct.h"
#include "core/ValueIterators.h"

// Number: add, subtract, multiply, divide or replace by floatValue.
bool modifyValue(float& value, const SkillStruct::sParam& param, std::string* error = nullptr);
// Whole number: floatValue rounded half to even; division truncates toward zero.
bool modifyValue(int32_t& value, const SkillStruct::sParam& param, std::string* error = nullptr);
// Stat chain: appends the step (paramFun, floatValue); it stays for the chain's life.
bool modifyValue(ValueIterators& value, const SkillStruct::sParam& param, std::string* error = nullptr);
// Bool: becomes boolValue.
bool modifyValue(bool& value, const SkillStruct::sParam& param, std::string* error = nullptr);
// Text: becomes strValue.
bool modifyValue(std::string& value, const SkillStruct::sParam& param, std::string* error = nullptr);

// The skill and weight lists of an operation, paired by position. Lists of different lengths
// give nothing and return false.
bool skillWeightPairs(const SkillStruct::sSkillOperate& op, std::vector<std::pair<std::string, int32_t>>& out,
                      std::string* error = nullptr);
