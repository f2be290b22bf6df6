/*
 * Converts byte buffers to and from gzip and Base64, and measures and compares text. The functions
 * share no state: each gzip call sets up its own zlib stream, passes output through a fixed stack
 * buffer into the result and ends the stream. The two decoders answer bad input with nullopt,
 * while gzipCompress returns empty bytes when zlib can't start.
 */
#include "platform/data/Codec.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace plat {

namespace {
constexpr int kGzipWindowBits = 31; // 15-bit window + gzip header and trailer
constexpr std::size_t kChunk = 16384;
} // namespace

Bytes gzipCompress(const uint8_t* data, std::size_t size) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    Bytes out;
    out.reserve(deflateBound(&zs, static_cast<uLong>(size)));
    std::size_t offset = 0;
    int flush = Z_NO_FLUSH;
    do {
        // zlib counts input in a 32-bit uInt, so larger data goes in slices, and only the last one
        // carries Z_FINISH. Empty input finishes in the first round and still yields a valid gzip
        // stream.
        std::size_t in = std::min<std::size_t>(size - offset, UINT_MAX);
        zs.next_in = const_cast<Bytef*>(data + offset);
        zs.avail_in = static_cast<uInt>(in);
        offset += in;
        flush = offset == size ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled buffer may mean that more output is waiting, so deflate runs again
        // until it leaves room.
        do {
            uint8_t buf[kChunk];
            zs.next_out = buf;
            zs.avail_out = sizeof buf;
            deflate(&zs, flush);
            out.insert(out.end(), buf, buf + (sizeof buf - zs.avail_out));
        } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zs);
    return out;
}

std::optional<Bytes> gzipDecompress(const uint8_t* data, std::size_t size, std::size_t maxOutput) {
    // The whole input is handed over at once, so its size must fit avail_in.
    if (size == 0 || size > UINT_MAX) return std::nullopt;
    z_stream zs{};
    if (inflateInit2(&zs, kGzipWindowBits) != Z_OK) return std::nullopt;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    Bytes out;
    bool ok = false;
    while (true) {
        uint8_t buf[kChunk];
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        int ret = inflate(&zs, Z_NO_FLUSH);
        if (ret != Z_OK && ret != Z_STREAM_END) break; // corrupt, or truncated (Z_BUF_ERROR)
        out.insert(out.end(), buf, buf + (sizeof buf - zs.avail_out));
        // Checked after each chunk and over all members together, so the output passes maxOutput
        // by at most one chunk before the call fails. Exactly maxOutput bytes are accepted.
        if (out.size() > maxOutput) break;
        if (ret == Z_STREAM_END) {
            // Another gzip member follows: read it too. Anything else after the end is ignored.
            if (zs.avail_in >= 2 && zs.next_in[0] == 0x1f && zs.next_in[1] == 0x8b) {
                // Keeps next_in and avail_in, so reading goes on at the next member and its bytes
                // are appended to `out`.
                inflateReset(&zs);
                continue;
            }
            ok = true;
            break;
        }
    }
    inflateEnd(&zs);
    if (!ok) return std::nullopt;
    return out;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
} // namespace

std::string base64Encode(const uint8_t* data, std::size_t size) {
    std::string out;
    // Each started group of three bytes becomes four characters: 5 bytes need 8.
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // Three bytes form 24 bits, read as four 6-bit indexes: 4D 61 6E gives 19, 22, 5, 46, or
        // "TWFu".
        uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // The missing bytes count as zero bits and '=' fills the group: the single byte 4D gives
    // "TQ==".
    if (size - i == 1) {
        uint32_t v = uint32_t{data[i]} << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (size - i == 2) {
        uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    // White space between the characters is skipped; everything else must be Base64.
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
    // Padding is therefore required. Empty text passes and decodes to empty bytes.
    if (clean.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    if (!clean.empty() && clean.back() == '=') ++pad;
    if (clean.size() >= 2 && clean[clean.size() - 2] == '=') ++pad;
    // Rejects a final group such as "TQ=A", where a character follows the padding.
    if (pad == 2 && clean.back() != '=') return std::nullopt;
    Bytes out;
    out.reserve(clean.size() / 4 * 3);
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        bool last = i + 4 == clean.size();
        uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            char c = clean[i + k];
            int d = 0;
            if (c == '=') {
                // '=' may stand only in the last `pad` places of the final group; it then adds six
                // zero bits.
                if (!last || k < 4 - pad) return std::nullopt;
            } else {
                d = base64Value(c);
                if (d < 0) return std::nullopt;
            }
            v = (v << 6) | static_cast<uint32_t>(d);
        }
        // The final group drops one byte per '=': "TQ==" yields only 4D.
        out.push_back(static_cast<uint8_t>(v >> 16));
        if (!last || pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
        if (!last || pad < 1) out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

// Sequences of up to three bytes count as one unit and four-byte ones as two, a surrogate pair:
// "a", "é" and an emoji make 4. A broken sequence advances by one byte, so its remaining bytes are
// counted separately.
std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    auto cont = [&](std::size_t k) { return k < n && (static_cast<unsigned char>(utf8[k]) & 0xC0) == 0x80; };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            ++units;
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
            ++units;
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
            ++units;
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            units += 2;
            i += 4;
        } else {
            ++units; // an invalid byte reads as one replacement character
            ++i;
        }
    }
    return units;
}

// Independent of the locale. Bytes of multi-byte UTF-8 characters lie outside A to Z and stay as
// they are.
std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

// Folds A to Z only, like asciiLower, but without building new strings.
bool asciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

} // namespace plat
