/*
 * Checks the gzip and base64 helpers of Tools in both directions, against the system's own gzip
 * and base64 commands as well as by round trip. Sample text goes through files in a temporary
 * directory to the command line tools, and the results are compared byte for byte. Broken input
 * must give an empty result and an error line, which the tests look for through LogLines.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "LogLines.h"
#include "core/Tools.h"
#include "support/EngineFixture.h"

namespace {

std::string readFile(const std::string& path) {
    // Binary mode keeps line ends and zero bytes as they are. A file that can't be opened reads as
    // an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& data) {
    // The stream closes when the function returns, so the data is on disk before a shell command
    // reads it.
    std::ofstream out(path, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string sampleText() {
    std::string s;
    // The repeated key pattern compresses well, while the running numbers and the multi-byte
    // character keep the bytes varied.
    for (int i = 0; i < 2000; ++i)
        s += "{\"key" + std::to_string(i) + "\":\"值 " + std::to_string(i * 7) + "\"},";
    return s;
}

Tools::Bytes bytesOf(const std::string& s) {
    return Tools::Bytes(s.begin(), s.end());
}

} // namespace

TEST(ToolsGzip, OurOutputIsReadBySystemGzip) {
    nwtest::TempDir dir;
    const std::string text = sampleText();
    const Tools::Bytes zipped = Tools::zipString(text);
    // This must be an ASSERT, since the next lines index into the result. A gzip header alone
    // takes 10 bytes.
    ASSERT_GT(zipped.size(), 10u);
    // Each gzip stream starts with the two bytes 0x1f 0x8b.
    EXPECT_EQ(zipped[0], 0x1f);
    EXPECT_EQ(zipped[1], 0x8b);
    const std::string gz = dir.str() + "/ours.gz";
    writeFile(gz, std::string(zipped.begin(), zipped.end()));
    const std::string out = dir.str() + "/ours.txt";
    ASSERT_EQ(std::system(("gzip -d -c '" + gz + "' > '" + out + "'").c_str()), 0);
    EXPECT_EQ(readFile(out), text);
}

TEST(ToolsGzip, WeReadWhatSystemGzipWrites) {
    nwtest::TempDir dir;
    const std::string text = sampleText();
    const std::string src = dir.str() + "/plain.txt";
    writeFile(src, text);
    const std::string gz = dir.str() + "/plain.txt.gz";
    // The fastest and the strongest level encode the same text differently, and both must unpack.
    for (const char* level : {"-1", "-9"}) {
        ASSERT_EQ(std::system(("gzip " + std::string(level) + " -c '" + src + "' > '" + gz + "'").c_str()),
                  0);
        EXPECT_EQ(Tools::unzipString(bytesOf(readFile(gz))), text) << level;
    }
}

TEST(ToolsGzip, RoundTripsThroughBase64) {
    const Tools::Bytes data = bytesOf(sampleText());
    const std::string b64 = Tools::zipBytesToBase64(data);
    EXPECT_EQ(Tools::unzipBase64ToBytes(b64), data);
    EXPECT_EQ(Tools::unzipBytes(Tools::zipBytes({})), Tools::Bytes{});
}

TEST(ToolsGzip, BrokenStreamsGiveNothingAndALogLine) {
    LogLines log;
    const Tools::Bytes zipped = Tools::zipString(sampleText());
    struct Case {
        const char* name;
        Tools::Bytes input;
    };
    Tools::Bytes flipped = zipped;
    // XOR with a value other than zero is sure to change the byte, whatever the compressor wrote
    // there.
    flipped[flipped.size() / 2] ^= 0x55;
    const Case cases[] = {
        {"truncated", Tools::Bytes(zipped.begin(), zipped.begin() + static_cast<long>(zipped.size() / 2))},
        {"header only", Tools::Bytes(zipped.begin(), zipped.begin() + 10)},
        {"corrupt", flipped},
        {"not gzip", bytesOf("plain text")},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the count of exactly one error line belongs to this input
        // alone.
        log.clear();
        EXPECT_TRUE(Tools::unzipBytes(c.input).empty()) << c.name;
        EXPECT_EQ(log.count("unzipBytes error"), 1) << c.name;
    }
    log.clear();
    EXPECT_TRUE(Tools::unzipBase64ToBytes("@@not base64@@").empty());
    EXPECT_TRUE(log.contains("unzipBase64ToBytes error"));
}

TEST(ToolsBase64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, encoded] : vectors) {
        EXPECT_EQ(Tools::toBase64(bytesOf(plain)), encoded) << plain;
        EXPECT_EQ(Tools::fromBase64(encoded), bytesOf(plain)) << encoded;
    }
    // The bits 111110 111111 111100 are 62, 63 and 60, which covers both symbols of the standard
    // alphabet that its URL variant replaces.
    EXPECT_EQ(Tools::toBase64({0xfb, 0xff}), "+/8=");
}

TEST(ToolsBase64, MatchesTheSystemTool) {
    nwtest::TempDir dir;
    const std::string data = sampleText();
    const std::string path = dir.str() + "/in.bin";
    writeFile(path, data);
    const std::string out = dir.str() + "/out.txt";
    // Without -w0 the tool breaks its output into lines, and the comparison would fail.
    ASSERT_EQ(std::system(("base64 -w0 '" + path + "' > '" + out + "'").c_str()), 0);
    EXPECT_EQ(Tools::toBase64(bytesOf(data)), readFile(out));
}

TEST(ToolsBase64, BadTextDecodesToNothing) {
    LogLines log;
    // In turn: a missing pad character, a stray character after a full group, too much padding,
    // data after padding, and a byte outside ASCII.
    for (const char* bad : {"Zm9", "Zm9v!", "Z===", "Zg=a", "Zm9v\xff"}) {
        log.clear();
        EXPECT_TRUE(Tools::fromBase64(bad).empty()) << bad;
        EXPECT_EQ(log.count("fromBase64 error"), 1) << bad;
    }
    EXPECT_EQ(Tools::fromBase64("Zm 9v\n"), bytesOf("foo")); // white space is skipped
}
