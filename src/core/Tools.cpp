/*
 * Converts text, clock ticks, random draws, byte buffers, files and textures into plain results,
 * turning most failures into a default, an empty value, false or null. The list parsers split with
 * safeParseST and then hand each piece to a single-value parser. Clock readings start at nowTicks,
 * while the day and week rules work on second counts passed in and share floorDiv. The Base64 and
 * gzip helpers chain, so data must be unpacked in the reverse order of packing. Apart from the
 * unit tables and a fallback clock, no state is kept here.
 */
#include "core/Tools.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/core/Engine.h"
#include "platform/data/Codec.h"
#include "platform/data/Fmt.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer.h"
#include "platform/sys/Log.h"
#include "platform/time/Clock.h"

namespace fs = std::filesystem;

// The index is the number of divisions getBigNumberStr has made, by 1000 for this table and by
// 10000 for unitStr4, so entry 0 is empty for unscaled numbers.
const std::vector<std::string> Tools::unitStr3 = {"",   "K",  "M",  "B",  "T",  "AA", "AB",
                                                  "AC", "AD", "AE", "AF", "AG", "AH"};
const std::vector<std::string> Tools::unitStr4 = {"",   "万", "亿", "兆", "京", "垓",
                                                  "杼", "穰", "沟", "涧", "正", "载"};

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kTicksPerSecond = plat::kTicksPerSecond;

// The engine's wall clock; the device clock when no engine runs.
int64_t nowTicks() {
    if (plat::Engine* e = plat::Engine::current()) return e->clock().nowTicks();
    // Built on the first call that finds no engine, then reused by later ones.
    static plat::LocalClock local;
    return local.nowTicks();
}

// Rounds toward negative infinity, where C++ division truncates toward zero. For -1 / 86400 the
// quotient is 0 with a remainder, and the signs differ, so the result becomes -1: the second
// before day 0 belongs to day -1. The divisor must not be 0.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

} // namespace

int Tools::safeParseInt(std::string_view text, int def) {
    return plat::Fmt::parseInt(text).value_or(def);
}

int64_t Tools::safeParseLong(std::string_view text, int64_t def) {
    return plat::Fmt::parseInt64(text).value_or(def);
}

float Tools::safeParseFloat(std::string_view text, float def) {
    return plat::Fmt::parseFloat(text).value_or(def);
}

// Anything except empty text, "0" and "false" in any letter case counts as true, so "no" and "00"
// are true as well.
bool Tools::safeParseBool(std::string_view text) {
    if (text.empty() || text == "0") return false;
    return !plat::asciiEqualsIgnoreCase(text, "false");
}

// Empty pieces are kept so that positions stay meaningful: "a;;b;" gives "a", "", "b" and "". Only
// wholly empty text gives an empty list.
std::vector<std::string> Tools::safeParseST(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t start = 0;
    while (true) {
        const size_t pos = text.find(';', start);
        if (pos == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            break;
        }
        out.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    return out;
}

// An unreadable piece becomes 0 instead of being dropped, so later values keep their index:
// "3;x;5" gives 3, 0, 5.
std::vector<int> Tools::safeParseIT(std::string_view text) {
    std::vector<int> out;
    for (const auto& s : safeParseST(text))
        out.push_back(safeParseInt(s, 0));
    return out;
}

std::vector<float> Tools::safeParseFT(std::string_view text) {
    std::vector<float> out;
    for (const auto& s : safeParseST(text))
        out.push_back(safeParseFloat(s, 0));
    return out;
}

bool Tools::randomEnable(int rate) {
    // The comparison below is inclusive, so a draw of 0 would let a rate of 0 pass without this
    // exit.
    if (rate <= 0) return false;
    return rate >= KVMath::random(100);
}

bool Tools::randomEnable(float rate) {
    // Written as a negated test so that NaN is rejected along with zero and negative rates.
    if (!(rate > 0)) return false;
    return rate >= KVMath::random();
}

// Draws a number against the total and walks the weights, subtracting each one passed. With
// weights 10, 30, 60 and a draw of 35, index 0 fails and leaves 25, then 30 >= 25 selects index 1.
// The total must fit an int; an empty span totals 0 and gives -1.
int Tools::circleRandom(std::span<const int> weights) {
    int sum = 0;
    for (int w : weights)
        sum += w;
    if (sum <= 0) return -1;
    int r = KVMath::random(sum);
    for (size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] >= r) return static_cast<int>(i);
        r -= weights[i];
    }
    return -1;
}

// Gives 0 to n - 1 in order, or an empty list when n is 0 or negative.
std::vector<int> Tools::makeArray(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(i);
    return out;
}

int64_t Tools::nowMillisecond() {
    // There are 10,000 ticks in a millisecond; the division drops the remainder, so 25,000 ticks
    // give 2.
    return nowTicks() / 10'000;
}

int64_t Tools::nowSecond() {
    return nowTicks() / kTicksPerSecond;
}

bool Tools::isOneDay(int64_t sec1, int64_t sec2) {
    // Days change at multiples of 86400 in the counts as given: 86399 and 86400 fall on different
    // days.
    return floorDiv(sec1, kSecondsPerDay) == floorDiv(sec2, kSecondsPerDay);
}

int Tools::dayOfWeek(int64_t sec) {
    // 0001-01-01 was a Monday.
    const int64_t d = floorDiv(sec, kSecondsPerDay);
    // The +1 makes day 0 a Monday (1). The second modulo keeps days before it in range: for d =
    // -3, -2 % 7 is -2, and adding 7 gives 5, a Friday.
    return static_cast<int>(((d + 1) % 7 + 7) % 7);
}

// Same Sunday-to-Saturday calendar week: the Sundays starting the two weeks are the same date.
bool Tools::isSameWeek(int64_t sec1, int64_t sec2) {
    // Subtracting the weekday gives the day number of that week's Sunday: days 0 (Monday) and 5
    // (Saturday) both give -1, while day 6, a Sunday, gives 6.
    auto weekStart = [](int64_t sec) { return floorDiv(sec, kSecondsPerDay) - dayOfWeek(sec); };
    return weekStart(sec1) == weekStart(sec2);
}

std::string Tools::formatFullTime() {
    return plat::formatDateTime(plat::dateTimeFromTicks(nowTicks()), "yyyy-MM-dd HH:mm:ss");
}

// Hours appear only from 3600 seconds on and are not padded: 3725 gives "1:02:05" and 59 gives
// "00:59".
std::string Tools::formatTime(int seconds) {
    if (seconds <= 0) return "00:00";
    std::string h = seconds >= 3600 ? std::to_string(seconds / 3600) + ":" : std::string();
    return h + fmt::format("{:02}:{:02}", seconds / 60 % 60, seconds % 60);
}

std::string Tools::getBigNumberStr(double count, bool step3) {
    const double step = step3 ? 1000.0 : 10000.0;
    const auto& units = step3 ? unitStr3 : unitStr4;
    size_t u = 0;
    // Beyond the table the largest unit stays and the number grows.
    while (count > step && u + 1 < units.size()) {
        count /= step;
        ++u;
    }
    return plat::Fmt::fixed(count, 1) + units[u];
}

// Fills the template one character at a time, adding a random digit to the remaining clock value
// so that both shape the result.
std::string Tools::generateUUID() {
    static constexpr char tpl[] = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx";
    static constexpr char hex[] = "0123456789abcdef";
    int64_t a = nowTicks();
    std::string out;
    out.reserve(36);
    for (const char* c = tpl; *c; ++c) {
        const int64_t r = static_cast<int64_t>(std::floor(KVMath::random() * 16.0f));
        const int64_t s = a + r;
        // The double modulo keeps the index within 0 to 15 even if the sum is negative.
        const int d = static_cast<int>(((s % 16) + 16) % 16);
        if (*c == 'x') {
            out += hex[d];
        } else if (*c == 'y') {
            // Forces the top two bits of the digit to binary 10, the UUID variant, so only 8, 9, a
            // or b can appear: d = 6 gives 10, written "a".
            out += hex[(d & 3) | 8];
        } else {
            out += *c;
        }
        // Runs for the dashes and the fixed 4 too, so each template position uses up one base-16
        // digit of the clock value.
        a = s / 16;
    }
    return out;
}

// Keeps the first two hex digits and packs each further three, 12 bits, into two characters of 6
// bits. A 32-digit UUID thus becomes 2 + 20 = 22 characters. For "abc" the indexes are 42 and 60,
// which gives "q8".
std::string Tools::compressUuid(std::string_view uuid) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string hexs;
    for (char c : uuid)
        if (c != '-') hexs += c;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        // A character that is not a hex digit counts as 0.
        return 0;
    };
    std::string out = hexs.substr(0, 2);
    for (size_t i = 2; i + 3 <= hexs.size(); i += 3) {
        const int a = val(hexs[i]), b = val(hexs[i + 1]), c = val(hexs[i + 2]);
        out += alphabet[(a << 2) | (b >> 2)];
        out += alphabet[((b & 3) << 4) | c];
    }
    return out;
}

Tools::Bytes Tools::zipBytes(const Bytes& bytes) {
    return plat::gzipCompress(bytes);
}

Tools::Bytes Tools::unzipBytes(const Bytes& bytes) {
    std::optional<Bytes> out = plat::gzipDecompress(bytes);
    if (!out) {
        plat::Log::error("unzipBytes error: corrupt or truncated gzip stream (" +
                         std::to_string(bytes.size()) + " bytes)");
        // The empty result looks the same as a valid stream of no bytes; only the log line tells
        // them apart.
        return {};
    }
    return std::move(*out);
}

Tools::Bytes Tools::zipString(std::string_view text) {
    return plat::gzipCompress(text);
}

std::string Tools::unzipString(const Bytes& bytes) {
    // The unzipped bytes are a temporary that lasts until the end of this statement, so the string
    // must be built within it.
    return std::string(plat::asText(unzipBytes(bytes)));
}

std::string Tools::zipBytesToBase64(const Bytes& bytes) {
    return toBase64(zipBytes(bytes));
}

// Reverses zipBytesToBase64. Bad Base64 stops here with its own log line, while a bad gzip stream
// is logged by unzipBytes.
Tools::Bytes Tools::unzipBase64ToBytes(std::string_view text) {
    std::optional<Bytes> raw = plat::base64Decode(text);
    if (!raw) {
        plat::Log::error("unzipBase64ToBytes error: not a Base64 text");
        return {};
    }
    return unzipBytes(*raw);
}

std::string Tools::toBase64(const Bytes& bytes) {
    return plat::base64Encode(bytes);
}

Tools::Bytes Tools::fromBase64(std::string_view text) {
    std::optional<Bytes> raw = plat::base64Decode(text);
    if (!raw) {
        plat::Log::error("fromBase64 error: not a Base64 text");
        return {};
    }
    return std::move(*raw);
}

bool Tools::ExistsDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool Tools::DeleteDirectory(const std::string& path) {
    std::error_code ec;
    // A missing path or a plain file gives false, and nothing is removed.
    if (!fs::is_directory(path, ec)) return false;
    fs::remove_all(path, ec);
    return !ec;
}

bool Tools::CreateDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // The answer comes from the final state because create_directories returns false for a
    // directory that already exists, which counts as success here.
    return fs::is_directory(path, ec);
}

bool Tools::ExistsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool Tools::DeleteFile(const std::string& path) {
    std::error_code ec;
    // fs::remove would also delete an empty directory, so other kinds of path are turned away
    // first.
    if (!fs::is_regular_file(path, ec)) return false;
    return fs::remove(path, ec);
}

std::string Tools::ReadAllText(const std::string& path) {
    // Binary mode keeps line endings as stored. A file that cannot be opened and an empty file
    // both give "".
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Tools::WriteAllText(const std::string& path, std::string_view text) {
    // Opening discards any earlier content. Missing parent directories are not created, so the
    // open fails without them.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

plat::TexturePtr Tools::textureToTexture2D(const plat::TexturePtr& texture) {
    // A missing or destroyed source gives null silently; only a missing renderer is logged.
    if (!texture || !texture->valid()) return nullptr;
    plat::Renderer* r = plat::Renderer::current();
    if (!r) {
        plat::Log::error("textureToTexture2D: no renderer");
        return nullptr;
    }
    // Drawn into a temporary 32-bit target and read back; both calls restore the active target.
    auto tmp = plat::RenderTexture::create(texture->width(), texture->height(), texture->name());
    r->device().blit(texture, tmp);
    plat::TexturePtr out = r->device().readPixels(tmp);
    // The temporary target can go only after readPixels has taken its pixels.
    tmp->destroy();
    return out;
}

plat::TexturePtr Tools::renderTextureToTexture2D(const plat::RenderTexturePtr& renderTexture) {
    if (!renderTexture || !renderTexture->valid()) return nullptr;
    plat::Renderer* r = plat::Renderer::current();
    if (!r) {
        plat::Log::error("renderTextureToTexture2D: no renderer");
        return nullptr;
    }
    return r->device().readPixels(renderTexture);
}

// Shared by both getFieldValue templates, which keeps the logging header out of Tools.h.
void Tools::logFieldError(std::string_view name) {
    plat::Log::error(
        plat::Fmt::format("getFieldValue error:{0}", "field " + std::string(name) + " has another type"));
}
