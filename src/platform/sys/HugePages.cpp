#include "platform/sys/HugePages.h"

#include <gnu/libc-version.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/data/Fmt.h"
#include "platform/sys/Log.h"

namespace plat {

namespace {
constexpr std::string_view kSetting = "glibc.malloc.hugetlb";

// "2.36" or "2.36.1": true from 2.35 on.
bool atLeast235(std::string_view version) {
    const size_t dot = version.find('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view rest = version.substr(dot + 1);
    const auto major = Fmt::parseInt(version.substr(0, dot));
    const auto minor = Fmt::parseInt(rest.substr(0, rest.find('.')));
    return major && minor && (*major > 2 || (*major == 2 && *minor >= 35));
}

bool namesSetting(std::string_view tunables) {
    return tunables.find(kSetting) != std::string_view::npos;
}
} // namespace

std::optional<std::string> hugePageTunables(const char* current, std::string_view thpMode,
                                            std::string_view libcVersion) {
    const std::string_view now = current ? current : "";
    if (namesSetting(now)) return std::nullopt;
    // "always [madvise] never": the bracketed word is the mode in force.
    if (thpMode.find("[always]") == std::string_view::npos && thpMode.find("[madvise]") == std::string_view::npos)
        return std::nullopt;
    if (!atLeast235(libcVersion)) return std::nullopt;
    std::string value(now);
    if (!value.empty()) value += ':';
    value += kSetting;
    value += "=1";
    return value;
}

void preferHugePages(char** argv) {
    const char* before = std::getenv("GLIBC_TUNABLES");
    // The second start, or a setting of the user's: no need to ask the kernel.
    if (before && namesSetting(before)) return;
    std::string mode;
    if (std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled"); f) std::getline(f, mode);
    const std::string kept = before ? before : "";
    const auto value = hugePageTunables(before, mode, gnu_get_libc_version());
    if (!value || !argv || !argv[0]) return;
    // The file itself rather than /proc/self/exe, which would also name the process "exe".
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = '\0';
    if (setenv("GLIBC_TUNABLES", value->c_str(), 1) != 0) return;
    execv(self, argv);
    // Still here: the new start failed. Carry on as before, with the environment as it was.
    const int why = errno;
    if (before)
        setenv("GLIBC_TUNABLES", kept.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
    Log::warn("huge pages: the program could not start again with them ({}); going on without", std::strerror(why));
}

} // namespace plat
