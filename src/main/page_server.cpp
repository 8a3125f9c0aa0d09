/*
 * Serves the embedded pages by exact path. A script goes out unchanged with an empty policy. For
 * any other page one nonce is drawn per response and put both into the body and into the policy,
 * since the two must match for the page's styles to apply.
 */
#include "main/page_server.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

namespace zeb {

namespace {

constexpr std::string_view kNoncePlaceholder = "__ZEB_STYLE_NONCE__";

// 128 random bits as hex: a nonce must not be guessable from earlier responses.
std::string fresh_nonce() {
    std::random_device random;
    std::string nonce;
    for (int i = 0; i < 4; ++i) {
        // Eight hex digits and the terminating null; the four rounds give 32 digits.
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        nonce += part;
    }
    return nonce;
}

std::string replace_all(std::string text, std::string_view from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains `from` cannot
    // loop forever.
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Once a directive lists a hash or a nonce, browsers that support them ignore its 'unsafe-inline',
// so a changed inline script needs its new hash here.
std::string policy(const EmbeddedPages& pages, bool status_page, const std::string& nonce) {
    std::string scripts = "'self' 'unsafe-inline'";
    for (auto hash : pages.script_hashes) scripts += " '" + std::string(hash) + "'";
    if (status_page) scripts += " '" + std::string(pages.status_script_hash) + "'";
    return "default-src 'self'; script-src " + scripts +
           "; style-src 'self' 'unsafe-inline' 'nonce-" + nonce + "'";
}

}  // namespace

std::optional<ServedPage> serve_page(const EmbeddedPages& pages, const std::string& path) {
    auto page = std::ranges::find(pages.pages, path, &EmbeddedPage::path);
    if (page == pages.pages.end()) return std::nullopt;
    if (path.ends_with(".js")) {
        return ServedPage{std::string(page->body), "text/javascript; charset=utf-8", ""};
    }
    const std::string nonce = fresh_nonce();
    return ServedPage{replace_all(std::string(page->body), kNoncePlaceholder, nonce),
                      "text/html; charset=utf-8", policy(pages, path == "/status.html", nonce)};
}

}  // namespace zeb
