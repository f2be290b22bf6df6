#pragma once
// The scheme lives with the template.
#include "sdk/adv/KVAdvTemplate.h"
