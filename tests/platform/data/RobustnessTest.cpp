// Hostile input never throws or crashes: random bytes and mutated valid texts.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/data/Codec.h"
#include "platform/data/FieldTable.h"
#include "platform/data/Fmt.h"

namespace robust {
// The members differ in shape on purpose: text, integer, float, nested arrays, ordered map and
// optional string, so a mutation can hit different conversions.
struct Item {
    std::string id;
    int32_t n = 0;
    float f = 0;
    std::vector<std::vector<int32_t>> pairs;
    plat::OrderedMap<std::string, int64_t> m;
    plat::OptString s;
};
// The member names listed here match the keys in the valid text below.
PLAT_FIELDS(Item, id, n, f, pairs, m, s)
} // namespace robust

TEST(Robustness, MutatedInputNeverThrows) {
    // The fixed seed repeats the same mutations on each run, so a failing text can be reproduced.
    std::mt19937 rng(1234);
    const std::string valid = R"({"id":"a","n":5,"f":1.5,"pairs":[[1,2],[3]],"m":{"x":1,"y":-2},"s":null})";
    // Drawn from JSON punctuation, number characters, escapes and UTF-8 bytes, so that edits tend
    // to hit places where the parser must decide.
    const std::string alphabet = "{}[]\":,.-+eE0123456789 \\tfnru\xEF\xBB\xBF\xC3\xA9";
    plat::Bytes gz = plat::gzipCompress(valid);
    std::string b64 = plat::base64Encode(gz);
    // Text that still parses goes on through both mapping modes and both writers; the number
    // parsers and utf16Length get the raw text either way. Results are ignored because the absence
    // of an exception is what counts.
    auto exercise = [](const std::string& text) {
        auto j = plat::tryParseJson(text);
        if (j) {
            robust::Item strictItem, lenientItem;
            plat::fromJson(*j, strictItem, plat::MapMode::Strict);
            plat::fromJson(*j, lenientItem, plat::MapMode::Lenient);
            (void)plat::dumpJson(*j);
            (void)plat::toJsonText(lenientItem);
        }
        (void)plat::Fmt::parseFloat(text.substr(0, 12));
        (void)plat::Fmt::parseInt(text.substr(0, 12));
        (void)plat::utf16Length(text);
    };
    for (int round = 0; round < 1000; ++round) {
        std::string text = valid;
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // pos may equal the size, which is valid for an insert but not for an erase or a
            // write, hence the checks below.
            std::size_t pos = rng() % (text.size() + 1);
            switch (rng() % 3) {
            case 0:
                text.insert(pos, 1, alphabet[rng() % alphabet.size()]);
                break;
            case 1:
                if (pos < text.size()) text.erase(pos, 1);
                break;
            default:
                if (pos < text.size()) text[pos] = static_cast<char>(rng() & 0xFF);
                break;
            }
        }
        EXPECT_NO_THROW(exercise(text));

        // Damage goes into a fresh copy, one flipped bit per round, so it does not pile up.
        plat::Bytes z = gz;
        z[rng() % z.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        EXPECT_NO_THROW((void)plat::gzipDecompress(z));
        std::string b = b64;
        b[rng() % b.size()] = alphabet[rng() % alphabet.size()];
        EXPECT_NO_THROW((void)plat::base64Decode(b));
    }
}
