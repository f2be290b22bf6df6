/*
 * Prints each message to stderr on its own line, prefixed with its level.
 */
#include "platform/render/RenderLog.h"

#include <cstdio>

namespace plat::detail {

void mediaWarn(std::string_view msg) { ::fmt::print(stderr, "[warn] {}\n", msg); }
void mediaError(std::string_view msg) { ::fmt::print(stderr, "[error] {}\n", msg); }

} // namespace plat::detail
