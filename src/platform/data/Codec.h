// Byte and text conversions: gzip streams, Base64, UTF-16 length, ASCII lower-casing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using Bytes = std::vector<uint8_t>;

// gzip (zlib with windowBits 31): a gzip member with header and CRC, readable by `gzip -d`.
Bytes gzipCompress(const uint8_t* data, std::size_t size);
inline Bytes gzipCompress(const Bytes& data) {
    return gzipCompress(data.data(), data.size());
}
inline Bytes gzipCompress(std::string_view text) {
    return gzipCompress(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
// The decompressed bytes; nullopt for a corrupt or truncated stream. Concatenated members are
// read one after another, as `gzip -d` does. `maxOutput` bounds the result against gzip bombs.
std::optional<Bytes> gzipDecompress(const uint8_t* data, std::size_t size,
                                    std::size_t maxOutput = 256u << 20);
inline std::optional<Bytes> gzipDecompress(const Bytes& data, std::size_t maxOutput = 256u << 20) {
    return gzipDecompress(data.data(), data.size(), maxOutput);
}

// Standard Base64 (RFC 4648 alphabet, "=" padding). Decoding rejects any other character,
// a bad length or bad padding with nullopt.
std::string base64Encode(const uint8_t* data, std::size_t size);
inline std::string base64Encode(const Bytes& data) {
    return base64Encode(data.data(), data.size());
}
inline std::string base64Encode(std::string_view text) {
    return base64Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
std::optional<Bytes> base64Decode(std::string_view text);

// Length of a UTF-8 text in UTF-16 code units (a character above U+FFFF counts 2). An invalid
// byte counts as one unit, as a replacement character would.
std::size_t utf16Length(std::string_view utf8);

// Lower-cases A-Z only; every other byte (non-ASCII included) stays as it is.
std::string asciiLower(std::string_view text);
// Case-insensitive equality over A-Z only.
bool asciiEqualsIgnoreCase(std::string_view a, std::string_view b);

inline std::string_view asText(const Bytes& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}
inline Bytes toBytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

} // namespace plat
