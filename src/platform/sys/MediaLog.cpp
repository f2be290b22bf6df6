/*
 * Reads whole files into memory and forwards media messages to the log.
 */
#include "platform/sys/MediaLog.h"

#include <cstdio>
#include <fstream>

#include "platform/sys/Log.h"

namespace plat::detail {

bool readFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    // Opened at the end, so the position is the size. An empty file gives an empty vector and
    // true.
    auto n = static_cast<std::streamsize>(in.tellg());
    if (n < 0) return false;
    out.resize(static_cast<size_t>(n));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), n));
}

void mediaWarn(std::string_view msg) {
    Log::warn(msg);
}
void mediaError(std::string_view msg) {
    Log::error(msg);
}

} // namespace plat::detail
