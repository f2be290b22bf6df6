// Warnings of the render, input, audio and GUI code.
#pragma once

#include <string_view>

#include <fmt/format.h>

namespace plat::detail {

void mediaWarn(std::string_view msg);
void mediaError(std::string_view msg);

template <typename... A>
void mediaWarnf(::fmt::format_string<A...> f, A&&... a) {
    mediaWarn(::fmt::format(f, std::forward<A>(a)...));
}
template <typename... A>
void mediaErrorf(::fmt::format_string<A...> f, A&&... a) {
    mediaError(::fmt::format(f, std::forward<A>(a)...));
}

} // namespace plat::detail
