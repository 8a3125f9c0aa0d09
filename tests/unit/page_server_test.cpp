/*
 * Checks what the page server hands to the web view for a path: body, content type and content
 * security policy. HTML pages get a new nonce on each call, put into both the policy and the body,
 * and a policy that lists the script hashes; scripts come back unchanged with an empty policy. The
 * last test reaches the same pages through the shell's configuration.
 */
#include "main/page_server.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "fixtures/fixture_pages.h"
#include "main/shell_config.h"

namespace zeb {
namespace {

// These are base64 SHA-256 values of the fixture's scripts, in the form a policy uses, so editing
// a fixture script means computing its value again.
constexpr const char* kDrawHash = "sha256-gTSFnv9+ESQTmOC3CXRgQXUeG2Nt+FnxstJmEQjCPfk=";
constexpr const char* kOverlayHash = "sha256-rnUiKIKRxkotj713IZKSt/9ldqFkZj76SrlIOsi8vj4=";
constexpr const char* kToolbarHash = "sha256-sdKESdF0H2ZoRqbTcSD/ZkeBVAngukhZ/Pb3oChwwhE=";
// Of the inline script with its CR LF turned into LF, as the browser's parser hands it over.
constexpr const char* kStatusHash = "sha256-Xp4Tr/nczsWip25Xmm6QEozpD+nZI+3hXJrOM284Mok=";

// Returns an empty string when the policy has no nonce. The check is an EXPECT because gtest's
// ASSERT macros can't be used in a function that returns a value.
std::string nonce_of(const ServedPage& page) {
    std::smatch match;
    const std::regex nonce(R"('nonce-([0-9a-f]+)')");
    EXPECT_TRUE(std::regex_search(page.content_security_policy, match, nonce))
        << page.content_security_policy;
    return match.size() > 1 ? match[1].str() : "";
}

TEST(PageServer, HashesAreTakenFromTheScriptsWithLineFeeds) {
    const auto& pages = fixture_pages();
    // The order is fixed as draw, overlay, toolbar, and the policies below list the hashes in the
    // same order.
    EXPECT_EQ(pages.script_hashes[0], kDrawHash);
    EXPECT_EQ(pages.script_hashes[1], kOverlayHash);
    EXPECT_EQ(pages.script_hashes[2], kToolbarHash);
    EXPECT_EQ(pages.status_script_hash, kStatusHash);
}

TEST(PageServer, HtmlPagesGetTheirPolicyAndAFreshNonce) {
    for (const char* path : {"/index.html", "/toolbar.html"}) {
        auto first = serve_page(fixture_pages(), path);
        auto second = serve_page(fixture_pages(), path);
        ASSERT_TRUE(first && second) << path;
        const std::string nonce = nonce_of(*first);
        // Each hex digit carries 4 bits, so 32 digits make 128.
        EXPECT_GE(nonce.size(), 32U) << "at least 128 bits";
        // Both pages came from the same fixture and path, so the nonce must be made for each
        // request and not kept with the pages.
        EXPECT_NE(nonce, nonce_of(*second)) << path;

        // The whole policy is compared, so order and spacing count as well. Browsers that know
        // hashes and nonces ignore 'unsafe-inline' beside them, which leaves the listed values to
        // decide about inline code.
        EXPECT_EQ(first->content_security_policy,
                  std::string("default-src 'self'; script-src 'self' 'unsafe-inline' '") +
                      kDrawHash + "' '" + kOverlayHash + "' '" + kToolbarHash +
                      "'; style-src 'self' 'unsafe-inline' 'nonce-" + nonce + "'");
        EXPECT_EQ(first->body.find("__ZEB_STYLE_NONCE__"), std::string::npos) << path;
        EXPECT_NE(first->body.find("<style nonce=\"" + nonce + "\">"), std::string::npos) << path;
        EXPECT_EQ(first->content_type, "text/html; charset=utf-8");
    }
}

TEST(PageServer, EveryPlaceholderInAPageGetsTheSameNonce) {
    auto page = serve_page(fixture_pages(), "/index.html");
    ASSERT_TRUE(page);
    const std::string nonce = nonce_of(*page);
    // The fixture has two placeholders, one in the style tag and one in data-n. Replacing only the
    // first would leave the second in the body and fail here.
    EXPECT_EQ(page->body,
              "<!doctype html>\n<html><head><style nonce=\"" + nonce +
                  "\">canvas{width:100%}</style>\n<script src=\"draw.js\"></script><script "
                  "src=\"overlay.js\"></script></head>\n<body data-n=\"" +
                  nonce + "\"><canvas></canvas></body></html>\n");
}

TEST(PageServer, OnlyTheStatusPageListsItsInlineScript) {
    auto status = serve_page(fixture_pages(), "/status.html");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->content_security_policy,
              std::string("default-src 'self'; script-src 'self' 'unsafe-inline' '") + kDrawHash +
                  "' '" + kOverlayHash + "' '" + kToolbarHash + "' '" + kStatusHash +
                  "'; style-src 'self' 'unsafe-inline' 'nonce-" + nonce_of(*status) + "'");
    // The hash of the status page's inline script must stay out of the other pages' policies, or
    // they would allow that script too.
    for (const char* path : {"/index.html", "/toolbar.html"}) {
        EXPECT_EQ(serve_page(fixture_pages(), path)->content_security_policy.find(kStatusHash),
                  std::string::npos)
            << path;
    }
}

TEST(PageServer, ScriptsAreServedAsTheyAreWithoutPolicy) {
    auto draw = serve_page(fixture_pages(), "/draw.js");
    ASSERT_TRUE(draw);
    // The CR LF at the end must survive, since the body is served byte for byte.
    EXPECT_EQ(draw->body, "export const DRAW = \"draw\";\r\n");
    EXPECT_EQ(draw->content_type, "text/javascript; charset=utf-8");
    EXPECT_EQ(draw->content_security_policy, "");
    for (const char* path : {"/overlay.js", "/toolbar.js"}) {
        auto script = serve_page(fixture_pages(), path);
        ASSERT_TRUE(script) << path;
        EXPECT_EQ(script->content_security_policy, "") << path;
    }
}

TEST(PageServer, UnknownPathsGetNothing) {
    // Paths match exactly: the leading slash is required, case counts, "/" has no default page,
    // and a folder in front of a known name doesn't match.
    for (const char* path :
         {"/missing.html", "index.html", "/", "", "/INDEX.HTML", "/ui/draw.js"}) {
        EXPECT_FALSE(serve_page(fixture_pages(), path)) << path;
    }
}

TEST(ShellConfig, IdentityAndServing) {
    ShellConfig config = shell_config(fixture_pages());
    EXPECT_EQ(config.identifier, "cz.quorvel.zeb-overlay");
    EXPECT_EQ(config.product_name, "Quorvel Overlay");
    EXPECT_EQ(config.version, ZEB_EXPECTED_VERSION);
    // A fatal check, because the calls below go through this member. It passes on the result for
    // known paths and an empty one for unknown paths.
    ASSERT_TRUE(config.serve);
    auto toolbar = config.serve("/toolbar.js");
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->body, "window.zebState = (s) => s;\n");
    EXPECT_FALSE(config.serve("/nope.js"));
}

}  // namespace
}  // namespace zeb
