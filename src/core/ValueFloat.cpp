#include "core/ValueFloat.h"

#include <cmath>

#include "core/Tools.h"

int ValueFloat::intValue() const { return static_cast<int>(std::nearbyint(value())); }

bool ValueFloat::rateEnable() const { return Tools::randomEnable(value()); }
