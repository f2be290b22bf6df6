// The remote configuration's pure rules: which answers count, and the typed merge of the
// defaults with the service's texts. No engine, no singleton: the client and the fuzz target
// share them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/Json.h"

namespace KVSDK::KVTesselMerge {

struct Answer {
    enum class Kind { Failure, Refusal, Configuration };
    Kind kind = Kind::Failure;
    std::string reason; // failure or refusal text
    plat::Json body;    // the configuration (an object) when accepted
};

// A body that is not a bounded JSON object is a failure; "code" -1 (an integer) a refusal with
// its "mess" (or "code == -1" when that is no text or empty); anything else the configuration.
Answer readAnswer(std::string_view text);

using Warn = std::function<void(const std::string&)>;

// The defaults with the service's members written over them (address keys only as https URLs),
// then each text converted by its key's prefix; members that are not texts or do not convert are
// left out. Each omission that matters goes to `warn`.
plat::Json typedMerge(const plat::Json& defaults, const std::optional<plat::Json>& service, const Warn& warn);

} // namespace KVSDK::KVTesselMerge
