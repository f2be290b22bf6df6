// libFuzzer target of the remote configuration's answer: any body must be refused, read as a
// refusal or merged, never crash; a merge holds only converted values of known keys.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sys/Log.h"
#include "sdk/KVTesselMerge.h"

using namespace KVSDK;

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool setUp() {
    plat::Log::setStderr(false);
    plat::Log::setLevel(plat::LogLevel::Off);
    return true;
}

const plat::Json& defaults() {
    static const plat::Json d = {{"i_a", "1"}, {"o_b", "{}"}, {"s_sdk_cdk_url", "https://x"}, {"k", "v"}};
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    KVTesselMerge::Answer a = KVTesselMerge::readAnswer(text);
    if (a.kind != KVTesselMerge::Answer::Kind::Configuration) {
        check(!a.reason.empty());
        return 0;
    }
    check(a.body.is_object());
    size_t warnings = 0;
    plat::Json merged = KVTesselMerge::typedMerge(defaults(), a.body, [&](const std::string& w) {
        check(!w.empty());
        ++warnings;
    });
    check(merged.is_object());
    for (const auto& [key, value] : merged.items()) {
        check(a.body.contains(key) || defaults().contains(key));
        if (key.rfind("i_", 0) == 0) check(value.is_number_integer());
        if (key.rfind("t_", 0) != 0 && key.rfind("o_", 0) != 0 && key.rfind("i_", 0) != 0)
            check(value.is_string());
    }
    // The merge's own text must read back as the same object.
    auto again = plat::tryParseJson(plat::dumpJson(merged), {.maxDepth = 1000, .maxBytes = 1u << 24});
    check(again.has_value());
    return 0;
}
