/*
 * Exercises gzip, Base64 and small text helpers through round trips, fixed vectors and files
 * exchanged with the system's gzip program. Generated sample text is compressed and decoded in
 * memory, and also passes through a temporary directory when the command-line tool takes part.
 * Decoders return a result that may be empty, so tests assert that it holds a value before
 * dereferencing it, and expect an empty one for malformed input.
 */
#include "platform/data/Codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using plat::Bytes;

namespace {

// Owns a fresh directory for one test. Cleanup sits in the destructor, so the files also go away
// when an ASSERT_ macro returns early.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "nw_codec_XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so tmpl holds the real directory name
        // afterwards and has to be a mutable buffer.
        char* made = mkdtemp(tmpl.data());
        EXPECT_NE(made, nullptr);
        path_ = tmpl;
    }
    ~TempDir() {
        // With an error_code, file system errors don't throw; an exception leaving a destructor
        // would end the program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const char* name) const { return path_ / name; }

  private:
    fs::path path_;
};

void writeFile(const fs::path& p, const Bytes& data) {
    // The stream closes at the end of this function, so a command started next sees the complete
    // file.
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    // Stream buffer iterators read raw bytes without skipping whitespace. A file that can't be
    // opened gives empty Bytes.
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

int run(const std::string& cmd) {
    return std::system(cmd.c_str());
}

// Mixed text that compresses and has UTF-8 in it.
std::string sample() {
    std::string s;
    for (int i = 0; i < 2000; ++i)
        s += "row " + std::to_string(i * 7919 % 1000) + " 本周更新;";
    return s;
}

} // namespace

TEST(Gzip, RoundTrip) {
    for (const std::string& text : {std::string(), std::string("a"), sample()}) {
        Bytes z = plat::gzipCompress(text);
        // A gzip member has at least a 10-byte header and an 8-byte trailer, which holds even for
        // the empty text.
        ASSERT_GE(z.size(), 18u);
        EXPECT_EQ(z[0], 0x1f);
        EXPECT_EQ(z[1], 0x8b);
        auto back = plat::gzipDecompress(z);
        ASSERT_TRUE(back);
        EXPECT_EQ(plat::asText(*back), text);
    }
}

TEST(Gzip, InteroperatesWithTheGzipCommand) {
    TempDir dir;
    const std::string text = sample();

    writeFile(dir / "ours.gz", plat::gzipCompress(text));
    ASSERT_EQ(run("gzip -dc '" + (dir / "ours.gz").string() + "' > '" + (dir / "ours.txt").string() + "'"),
              0);
    EXPECT_EQ(plat::asText(readFile(dir / "ours.txt")), text);

    writeFile(dir / "theirs.txt", plat::toBytes(text));
    ASSERT_EQ(
        run("gzip -9c '" + (dir / "theirs.txt").string() + "' > '" + (dir / "theirs.gz").string() + "'"), 0);
    auto back = plat::gzipDecompress(readFile(dir / "theirs.gz"));
    ASSERT_TRUE(back);
    EXPECT_EQ(plat::asText(*back), text);

    // Two members in one file read as one text, as `gzip -d` does.
    writeFile(dir / "b.txt", plat::toBytes("second"));
    // The shell's >> appends a second complete member behind the one already in theirs.gz.
    ASSERT_EQ(run("gzip -c '" + (dir / "b.txt").string() + "' >> '" + (dir / "theirs.gz").string() + "'"), 0);
    back = plat::gzipDecompress(readFile(dir / "theirs.gz"));
    ASSERT_TRUE(back);
    EXPECT_EQ(plat::asText(*back), text + "second");
}

TEST(Gzip, CorruptOrTruncatedInputFails) {
    // The sample is tens of thousands of bytes long, so the last check, with a limit of 100, fails
    // on valid data because of the bound alone.
    Bytes z = plat::gzipCompress(sample());
    EXPECT_FALSE(plat::gzipDecompress(Bytes{}));
    EXPECT_FALSE(plat::gzipDecompress(plat::toBytes("plain text, not gzip")));
    EXPECT_FALSE(plat::gzipDecompress(Bytes(z.begin(), z.begin() + static_cast<long>(z.size() / 2))));
    Bytes flipped = z;
    // The trailer is four CRC bytes followed by four length bytes, so size - 6 falls inside the
    // CRC.
    flipped[flipped.size() - 6] ^= 0xFF; // CRC mismatch
    EXPECT_FALSE(plat::gzipDecompress(flipped));
    // Output bound.
    EXPECT_FALSE(plat::gzipDecompress(z, 100));
}

TEST(Base64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(plat::base64Encode(std::string_view(plain)), encoded);
        auto decoded = plat::base64Decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(plat::asText(*decoded), plain);
    }
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    std::string enc = plat::base64Encode(all);
    EXPECT_NE(enc.find('+'), std::string::npos);
    EXPECT_NE(enc.find('/'), std::string::npos);
    EXPECT_EQ(plat::base64Decode(enc), all);
    // Line breaks inside the encoded text are skipped.
    EXPECT_EQ(plat::base64Decode("Zm9v\r\nYmFy"), plat::toBytes("foobar"));
}

TEST(Base64, MalformedInputFails) {
    // Covers incomplete groups, excess or misplaced padding, data after padding, and characters
    // outside the standard alphabet, including - and _ of the URL variant.
    for (const char* bad : {"Z", "Zg", "Zg=", "Zm9", "Zg=a", "Z===", "====", "=Zm9", "Zm==Zm9v",
                            "Zm9v!A==", "Zm9-", "Zm9_", "Zm\x80v"})
        EXPECT_FALSE(plat::base64Decode(bad)) << bad;
}

TEST(Base64, GzipThenBase64) {
    std::string text = sample();
    std::string b64 = plat::base64Encode(plat::gzipCompress(text));
    auto bytes = plat::base64Decode(b64);
    ASSERT_TRUE(bytes);
    auto back = plat::gzipDecompress(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(plat::asText(*back), text);
}

TEST(TextHelpers, Utf16Length) {
    // Bytes that form no valid sequence count one unit each, so the truncated pair gives 2. The
    // literal is split before "b" because a hex escape would otherwise swallow that letter.
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xE4\xB8\xAD\xE6\x96\x87", 2}, // two CJK characters
        {"\xC3\xA9", 1},                 // U+00E9
        {"\xF0\x9F\x98\x80", 2},         // U+1F600, a surrogate pair
        {"a\xF0\x9F\x98\x80"
         "b",
         4},
        {"\xFF", 1},     // invalid byte
        {"\xE4\xB8", 2}, // truncated sequence
    };
    for (const auto& [text, units] : cases)
        EXPECT_EQ(plat::utf16Length(text), units) << text;
}

TEST(TextHelpers, AsciiLowerOnly) {
    EXPECT_EQ(plat::asciiLower("WeiXin-4399MiniGame"), "weixin-4399minigame");
    EXPECT_EQ(plat::asciiLower("\xC3\x84"
                               "BC"),
              "\xC3\x84"
              "bc"); // Ä stays
    EXPECT_TRUE(plat::asciiEqualsIgnoreCase("FALSE", "false"));
    // The second bytes, 0x84 and 0xA4, differ just in bit 0x20, the ASCII case bit, so folding
    // must leave bytes above 0x7F alone.
    EXPECT_FALSE(plat::asciiEqualsIgnoreCase("\xC3\x84", "\xC3\xA4"));
    EXPECT_FALSE(plat::asciiEqualsIgnoreCase("ab", "abc"));
}
