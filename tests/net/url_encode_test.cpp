// Query value encoding and URL splitting.
#include "net/url_encode.h"

#include <gtest/gtest.h>

#include "net/url_parts.h"
#include "util/small_components.h"

namespace {

TEST(UrlEncode, FormEncodingOverUtf8) {
    EXPECT_EQ(UrlEncode("a b"), "a+b");
    EXPECT_EQ(UrlEncode("~"), "~");
    EXPECT_EQ(UrlEncode("/"), "%2F");
    EXPECT_EQ(UrlEncode("中"), "%E4%B8%AD");
    EXPECT_EQ(UrlEncode(""), "");
    EXPECT_EQ(UrlEncode("Az09-_.!~*'()"), "Az09-_.!~*'()");
    EXPECT_EQ(UrlEncode("a&b=c%d+e#f?"), "a%26b%3Dc%25d%2Be%23f%3F");
    EXPECT_EQ(UrlEncode("2026-12-09 10:11:12"), "2026-12-09+10%3A11%3A12");
    EXPECT_EQ(UrlEncode(std::string("\0\xff", 2)), "%00%FF");
}

class UrlParserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterComponentTable(kUtilComponentTable);
        RegisterComponentTable(kNetComponentTable);
        ASSERT_EQ(GetComponent(kInitializeRegistry, static_cast<IKesPlugin**>(nullptr)), S_OK);
        ASSERT_EQ(parser_.Get(24), S_OK);
    }
    // Runs one encoding operation and reads the buffer it hands back.
    template <typename Encode>
    std::string Encoded(Encode encode) {
        CKesBinaryBuffer* buffer = nullptr;
        EXPECT_EQ(encode(&buffer), 1);
        KesPtr<CKesBinaryBuffer> owned(buffer);
        if (!owned) return "<no buffer>";
        EXPECT_EQ(owned->GetId(), 7);
        return std::string(reinterpret_cast<const char*>(owned->Data()), owned->Size());
    }
    KesPtr<CUrlParser> parser_;
};

TEST_F(UrlParserTest, KeepsFewerCharactersThanUrlEncode) {
    auto* parser = parser_.get();
    EXPECT_EQ(Encoded([&](auto out) { return parser->EncodeNarrow("a~b!c d.-*_", out); }),
              "a%7Eb%21c+d.-*_");
    EXPECT_EQ(Encoded([&](auto out) { return parser->EncodeText(u"中/", out); }), "%E4%B8%AD%2F");
    EXPECT_EQ(Encoded([&](auto out) { return parser->EncodeNarrow("", out); }), "");
    EXPECT_EQ(Encoded([&](auto out) { return parser->EncodeNarrow(nullptr, out); }), "");
    const std::uint8_t bytes[] = {0, 'A', 0xFF};
    EXPECT_EQ(Encoded([&](auto out) { return parser->EncodeBytes(bytes, 3, out); }), "%00A%FF");
}

TEST(UrlParts, SplitsSchemeCredentialsHostPortAndPath) {
    UrlParts parts = SplitUrl("https://user:secret@api.example.com:8443/lumeno/a?b=1");
    EXPECT_EQ(parts.scheme, "https");
    EXPECT_EQ(parts.kind, UrlParts::kHttps);
    EXPECT_EQ(parts.user, "user");
    EXPECT_EQ(parts.password, "secret");
    EXPECT_EQ(parts.host, "api.example.com");
    EXPECT_EQ(parts.port, 8443);
    EXPECT_EQ(parts.pathAndQuery, "/lumeno/a?b=1");

    EXPECT_EQ(SplitUrl("https://h/x").port, 443);
    EXPECT_EQ(SplitUrl("ftp://h/x").port, 21);
    EXPECT_EQ(SplitUrl("http://h").pathAndQuery, "/");
    UrlParts bare = SplitUrl("h.example:81/p");
    EXPECT_EQ(bare.scheme, "http");
    EXPECT_EQ(bare.host, "h.example");
    EXPECT_EQ(bare.port, 81);
    EXPECT_EQ(bare.pathAndQuery, "/p");
    EXPECT_EQ(SplitUrl("http://h:notaport/p").host, "h:notaport");
}

TEST(UrlParts, HidesSecretsInLoggedUrls) {
    EXPECT_EQ(HideQueryValues("http://h/p?u=7&access_token=abc&account=me&x=1",
                              {"access_token", "account"}),
              "http://h/p?u=7&access_token=***&account=***&x=1");
    EXPECT_EQ(HideQueryValues("http://h/p?access_token=", {"access_token"}),
              "http://h/p?access_token=***");
    EXPECT_EQ(HideQueryValues("http://h/p?my_access_token=1", {"access_token"}),
              "http://h/p?my_access_token=1");
    EXPECT_EQ(HideQueryValues("http://h/p", {"access_token"}), "http://h/p");
}

}  // namespace
