/*
 * Turns the current stat value into a rounded integer or a chance result.
 */
#include "core/ValueFloat.h"

#include "platform/core/Numeric.h"

#include "core/Tools.h"

int ValueFloat::intValue() const {
    return plat::roundToInt(value());
}

bool ValueFloat::rateEnable() const {
    return Tools::randomEnable(value());
}
