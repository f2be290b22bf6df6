/*
 * Checks URL parsing, the three kinds of escaping and the query helpers against tables of input
 * and expected text. The escapers differ in what they leave alone: one repairs a whole URL, one
 * encodes form fields with "+" for a space, and one encodes a query part with "%20". The last test
 * sends pairs through withQuery and decodeQuery to show that they come back unchanged.
 */
#include <gtest/gtest.h>

#include "platform/net/Url.h"

namespace plat {
namespace {

TEST(Url, ParseAbsoluteAcceptsOnlyHttpUrlsWithAHost) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        // Zero means the URL named no port, and an explicit port 0 is refused.
        int port;
        const char* rest;
    };
    // The host comes out in lower case, without user info but with IPv6 brackets kept. An empty
    // path becomes "/", and a space in the rest becomes "%20". Ports above 65535 or with stray
    // letters fail.
    const Case cases[] = {
        {"http://example.com", true, "example.com", 0, "/"},
        {"https://Example.COM:8443/a/b?x=1&y=2#f", true, "example.com", 8443, "/a/b?x=1&y=2#f"},
        {"HTTP://127.0.0.1:80/", true, "127.0.0.1", 80, "/"},
        {"http://user:pw@host/p", true, "host", 0, "/p"},
        {"http://[::1]:9000/x", true, "[::1]", 9000, "/x"},
        {"http://h/q?code=a b", true, "h", 0, "/q?code=a%20b"},
        {"ftp://example.com/file", false, "", 0, ""},
        {"file:///etc/passwd", false, "", 0, ""},
        {"http://", false, "", 0, ""},
        {"http:///path", false, "", 0, ""},
        {"http://:80/", false, "", 0, ""},
        {"http://host:0/", false, "", 0, ""},
        {"http://host:65536/", false, "", 0, ""},
        {"http://host:12a/", false, "", 0, ""},
        {"http://bad host/", false, "", 0, ""},
        {"example.com/path", false, "", 0, ""},
        {"/relative/path", false, "", 0, ""},
        {"", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto u = Url::parseAbsolute(c.url);
        ASSERT_EQ(u.has_value(), c.ok);
        // A refused URL has no parts to compare, so the row ends here.
        if (!u) continue;
        EXPECT_EQ(u->host, c.host);
        EXPECT_EQ(u->port, c.port);
        EXPECT_EQ(u->rest, c.rest);
    }
}

TEST(Url, OnlyIllegalCharactersArePercentEncoded) {
    // "%41" passes through untouched, so text that is already escaped is not escaped twice.
    EXPECT_EQ(Url::escapeIllegal("http://h/p?a=1&b=x y&c=%41"), "http://h/p?a=1&b=x%20y&c=%41");
    EXPECT_EQ(Url::escapeIllegal("http://h/\"<>\\^`{|}"), "http://h/%22%3C%3E%5C%5E%60%7B%7C%7D");
    // Bytes outside ASCII are encoded one by one, so this three-byte UTF-8 character gives three
    // escapes.
    EXPECT_EQ(Url::escapeIllegal("http://h/\xe4\xb8\xad"), "http://h/%E4%B8%AD");
    EXPECT_EQ(Url::escapeIllegal("http://h/a+b=c&d;e:f@g!$'()*,~"), "http://h/a+b=c&d;e:f@g!$'()*,~");
}

TEST(Url, FormEscapingKeepsOnlyTheSafeSet) {
    const std::pair<const char*, const char*> cases[] = {
        {"AZaz09-_.*", "AZaz09-_.*"},
        {"a b", "a+b"},
        {"a+b", "a%2Bb"},
        {"&=%?/#~!", "%26%3D%25%3F%2F%23%7E%21"},
        {"\xe4\xb8\xad", "%E4%B8%AD"},
        {"line\nbreak", "line%0Abreak"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(formEscape(in), out) << in;
    HttpForm form;
    // add returns the form, so calls chain; an empty value still leaves "k=" in the result.
    form.add("updata", "[\"a b\",\"c&d\"]").add("k", "");
    EXPECT_EQ(form.encode(), "updata=%5B%22a+b%22%2C%22c%26d%22%5D&k=");
}

TEST(Url, QueryEscapingKeepsOnlyTheUnreservedSet) {
    const std::pair<const char*, const char*> cases[] = {
        {"a&b c#", "a%26b%20c%23"},    {"AZaz09-._~", "AZaz09-._~"},  {"+=%?/*!", "%2B%3D%25%3F%2F%2A%21"},
        {"\xe4\xb8\xad", "%E4%B8%AD"}, {"\x01\x7f\xff", "%01%7F%FF"}, {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(queryEscape(in), out) << in;
}

TEST(Url, QueryPairsKeepTheirOrderAndDecodeBack) {
    EXPECT_EQ(withQuery("http://h/p", {}), "http://h/p");
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"uid", "a&b c#"}, {"gameid", "407"}, {"k=1", "\xe4\xb8\xad"}, {"empty", ""}};
    const std::string url = withQuery("http://h/p", pairs);
    // Keys are escaped too: the "=" inside "k=1" becomes "%3D", so it can't be taken for the
    // separator.
    EXPECT_EQ(url, "http://h/p?uid=a%26b%20c%23&gameid=407&k%3D1=%E4%B8%AD&empty=");
    // The substring still starts with "?", which decodeQuery has to skip.
    EXPECT_EQ(decodeQuery(url.substr(url.find('?'))), pairs);
    // A broken escape stays as it is; "+" is a plus in a query, a space only on request.
    EXPECT_EQ(percentDecode("%4"), "%4");
    // Decoding goes on after a broken escape: "%zz" stays and "%41" becomes "A".
    EXPECT_EQ(percentDecode("%zz%41"), "%zzA");
    EXPECT_EQ(percentDecode("a+b"), "a+b");
    EXPECT_EQ(percentDecode("a+b", true), "a b");
    using P = std::vector<std::pair<std::string, std::string>>;
    // The empty piece between the two "&" gives no pair, while "a" without "=" gets an empty
    // value.
    EXPECT_EQ(decodeQuery("a&&b=2"), (P{{"a", ""}, {"b", "2"}}));
}

} // namespace
} // namespace plat
