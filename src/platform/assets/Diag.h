// Warnings and errors of the asset, network and Java-channel code.
// A thin seam over the engine log so tests can capture what was said.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace plat::diag {

enum class Level { Info, Warning, Error };

void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);

// Replaces the default (stderr) output; an empty function restores it.
using Sink = std::function<void(Level, const std::string&)>;
void setSink(Sink sink);

}  // namespace plat::diag
