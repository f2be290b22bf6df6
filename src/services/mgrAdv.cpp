#include "services/mgrAdv.h"

void mgrAdv::hotfixTessel() {}
