/*
 * Forwards diagnostic text and exceptions to the log; unknownException reports the exception being
 * handled, so call it inside a catch block.
 */
#include "platform/core/Diag.h"

#include "platform/sys/Log.h"

namespace plat::diag {

void write(Level level, std::string_view text) { Log::write(static_cast<LogLevel>(level), text); }

void exception(std::string_view where, const std::exception& e) { logException(where, e); }

void unknownException(std::string_view where) { logException(where, std::current_exception()); }

} // namespace plat::diag
