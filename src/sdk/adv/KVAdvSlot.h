#pragma once
// The slot and scheme live with the template.
#include "sdk/adv/KVAdvTemplate.h"
