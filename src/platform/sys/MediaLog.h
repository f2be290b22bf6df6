// Warnings of the render, input, audio and GUI code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace plat::detail {

// Whole file into `out`; false when it cannot be read.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& out);

void mediaWarn(std::string_view msg);
void mediaError(std::string_view msg);

template <typename... A> void mediaWarnf(::fmt::format_string<A...> f, A&&... a) {
    mediaWarn(::fmt::format(f, std::forward<A>(a)...));
}
template <typename... A> void mediaErrorf(::fmt::format_string<A...> f, A&&... a) {
    mediaError(::fmt::format(f, std::forward<A>(a)...));
}

} // namespace plat::detail
