#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "brotli_pack.hpp"
#include "perfect_hash_builder.hpp"
#include "shell/asset_provider.hpp"
#include "shell/page_server.hpp"
#include "ui_file.hpp"

namespace {

using shell::PageResponse;

std::string header(const PageResponse& response, const std::string& name) {
    std::string value;
    int count = 0;
    for (const auto& [key, text] : response.headers) {
        if (key == name) {
            value = text;
            ++count;
        }
    }
    EXPECT_LE(count, 1) << name;
    return value;
}

bool has_header(const PageResponse& response, const std::string& name) {
    for (const auto& entry : response.headers) {
        if (entry.first == name) {
            return true;
        }
    }
    return false;
}

std::string body_text(const PageResponse& response) {
    return {response.body.begin(), response.body.end()};
}

const std::string origin(shell::page_server_origin);

TEST(ServePageRequest, AnswersFromThePackedTable) {
    struct Case {
        std::string url;
        std::string file;
        std::string type;
        std::string allowed_origin = origin;
    };
    const std::string html = "text/html";
    const std::string js = "text/javascript";
    const std::string css = "text/css";
    const Case cases[] = {
        {origin, "index.html", html},
        {origin + "/", "index.html", html},
        {origin + "?x=1", "index.html", html},
        {origin + "/index.html", "index.html", html},
        {origin + "/index.html?v=2&w=/style.css", "index.html", html},
        {origin + "/index.html#status-message", "index.html", html},
        {origin + "/index.html/", "index.html", html},
        {origin + "/index", "index.html", html},
        {origin + "/script.js", "script.js", js},
        {origin + "/style.css", "style.css", css},
        {origin + "/style.css?x#y", "style.css", css},
        {origin + "/%73cript.js", "script.js", js},
        {origin + "/%5Cstyle.css", "style.css", css},
        {origin + "/%5cstyle.css", "style.css", css},
        {origin + "/./index.html", "index.html", html},
        {origin + "/x/../style.css", "index.html", html},
        {origin + "/../style.css", "index.html", html},
        {origin + "/STYLE.CSS", "index.html", html},
        {origin + "/Style.css", "index.html", html},
        {origin + "/missing.png", "index.html", html},
        {origin + "//", "index.html", html},
        {origin + "/style.css%", "index.html", html},
        {origin + "/style.css/", "style.css", css},
        {origin + "/style.css//", "style.css", html},  // the type follows "style.css/"
        {origin + "/%ZZstyle.css", "index.html", html},
        {origin + "/%FFstyle.css", "index.html", html},
        {"http://quorvane.localhost.example/style.css", "index.html", html},
        {"http://elsewhere.example/style.css", "index.html", html},
        {"", "index.html", html},
        {std::string(shell::page_server_secure_origin) + "/style.css", "style.css", css,
         std::string(shell::page_server_secure_origin)},
    };
    const shell::AssetProvider assets(shell::embedded_page_assets());
    for (const Case& c : cases) {
        const PageResponse response = shell::serve_page_request(assets, c.url);
        EXPECT_EQ(response.status, 200) << c.url;
        EXPECT_EQ(header(response, "Content-Type"), c.type) << c.url;
        EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), c.allowed_origin) << c.url;
        EXPECT_FALSE(has_header(response, "Content-Security-Policy")) << c.url;
        EXPECT_EQ(response.body, ui_file(c.file)) << c.url;
    }
}

TEST(FindAsset, LogsEachFallback) {
    const shell::AssetProvider assets(shell::embedded_page_assets());
    std::vector<std::pair<shell::AssetLogLevel, std::string>> records;
    const shell::AssetLogSink sink = [&](shell::AssetLogLevel level, std::string_view target,
                                         std::string_view text) {
        EXPECT_EQ(target, shell::asset_log_target);
        records.emplace_back(level, std::string(text));
    };
    const auto found = shell::find_asset(assets, "/missing.png", sink);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value().mime_type, "text/html");
    const std::vector<std::pair<shell::AssetLogLevel, std::string>> expected = {
        {shell::AssetLogLevel::debug,
         "Asset `missing.png` not found; fallback to missing.png.html"},
        {shell::AssetLogLevel::debug,
         "Asset `missing.png` not found; fallback to missing.png/index.html"},
        {shell::AssetLogLevel::debug, "Asset `missing.png` not found; fallback to index.html"},
    };
    EXPECT_EQ(records, expected);

    records.clear();
    EXPECT_TRUE(shell::find_asset(assets, "/style.css", sink).ok());
    EXPECT_TRUE(records.empty());
}

// A site of its own with a second page, a folder page and a text file, so that each step of
// the lookup is the one that answers some path. It is packed as the build packs the page: each
// file a Brotli stream, laid out by the perfect-hash builder.
class SmallSite {
  public:
    using Files = std::vector<std::pair<std::string, std::string>>;

    SmallSite()
        : SmallSite(Files{
              {"/index.html", "<!DOCTYPE html><p>home"},
              {"/about.html", "<!DOCTYPE html><p>about"},
              {"/about.htm", "<!DOCTYPE html><p>about, short form"},
              {"/docs/index.html", "<!DOCTYPE html><p>docs"},
              {"/docs.html/index.html", "<!DOCTYPE html><p>not a fallback"},
              {"/notes.txt", "plain notes"},
          }) {}

    explicit SmallSite(const Files& files) {
        for (const auto& [key, text] : files) {
            keys_.push_back(key);
            streams_.push_back(packer::brotli_pack(text));
        }
        const packer::PerfectHashLayout layout = packer::build_perfect_hash(keys_);
        displacements_ = layout.displacements;
        entries_.resize(keys_.size());
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            entries_[layout.slots[i]] = shell::AssetEntry{keys_[i], streams_[i]};
        }
        table_.asset_map = {displacements_, entries_, layout.seed};
        table_.page_hashes.seed = layout.seed;
    }

    shell::AssetProvider assets() const { return shell::AssetProvider(table_); }

  private:
    std::vector<std::string> keys_;
    std::vector<std::vector<std::uint8_t>> streams_;
    std::vector<shell::DisplacementPair> displacements_;
    std::vector<shell::AssetEntry> entries_;
    shell::AssetTable table_;
};

TEST(FindAsset, EachFallbackStepAnswersOnItsOwn) {
    struct Case {
        const char* path;
        const char* body;
        const char* type;
        std::size_t fallbacks;  // debug records before the file was found
    };
    const Case cases[] = {
        {"/about.html", "<!DOCTYPE html><p>about", "text/html", 0},
        {"/notes.txt", "plain notes", "text/plain", 0},
        {"/about", "<!DOCTYPE html><p>about", "text/html", 1},
        {"/about/", "<!DOCTYPE html><p>about", "text/html", 1},
        {"/docs", "<!DOCTYPE html><p>docs", "text/html", 2},
        {"/docs/", "<!DOCTYPE html><p>docs", "text/html", 2},
        {"/notes", "<!DOCTYPE html><p>home", "text/html", 3},
        {"/missing.txt", "<!DOCTYPE html><p>home", "text/html", 3},
        {"", "<!DOCTYPE html><p>home", "text/html", 0},
    };
    const SmallSite site;
    const shell::AssetProvider assets = site.assets();
    for (const Case& c : cases) {
        std::size_t records = 0;
        const shell::AssetLogSink sink = [&](shell::AssetLogLevel, std::string_view,
                                             std::string_view) { ++records; };
        const auto found = shell::find_asset(assets, c.path, sink);
        ASSERT_TRUE(found.ok()) << c.path;
        EXPECT_EQ(std::string(found.value().bytes.begin(), found.value().bytes.end()), c.body)
            << c.path;
        EXPECT_EQ(found.value().mime_type, c.type) << c.path;
        EXPECT_EQ(records, c.fallbacks) << c.path;
    }
}

// A page is read as UTF-8 with each ill-formed sequence (its longest start) replaced by U+FFFD,
// wherever it lies in the text; well-formed pages and other files keep their bytes.
TEST(FindAsset, APageIsReadAsUtf8AndEveryOtherFileKeepsItsBytes) {
    const std::string ascii_run = "<!DOCTYPE html><p>";  // longer than eight bytes
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string page;
        std::string served;
    };
    const Case cases[] = {
        {"well-formed", ascii_run + "\xE0\xA6\xB8\xF0\x9F\x98\x80\xC2\xA9",
         ascii_run + "\xE0\xA6\xB8\xF0\x9F\x98\x80\xC2\xA9"},
        {"a stray continuation byte first", "\x80" + ascii_run, fffd + ascii_run},
        {"a stray continuation byte after a run", ascii_run + "\x80", ascii_run + fffd},
        {"each byte past the run", ascii_run + "12345678\xFF", ascii_run + "12345678" + fffd},
        {"a sequence cut short at the end", ascii_run + "\xF0\x9F\x98", ascii_run + fffd},
        {"a sequence cut short before text", ascii_run + "\xE0\xA6<b>", ascii_run + fffd + "<b>"},
        {"an overlong form", ascii_run + "\xC0\xAF", ascii_run + fffd + fffd},
        {"a surrogate", ascii_run + "\xED\xA0\x80", ascii_run + fffd + fffd + fffd},
        {"past the last code point", ascii_run + "\xF4\x90\x80\x80",
         ascii_run + fffd + fffd + fffd + fffd},
        {"a bad byte among good ones", ascii_run + "\xE0\xA6\xB8\xFE\xE0\xA6\xB8",
         ascii_run + "\xE0\xA6\xB8" + fffd + "\xE0\xA6\xB8"},
    };
    for (const Case& c : cases) {
        const std::string binary = "\x89PNG\r\n\x1a\n" + c.page;
        const SmallSite site({{"/index.html", c.page}, {"/image.png", binary}});
        const shell::AssetProvider assets = site.assets();
        const auto page = shell::find_asset(assets, "/index.html");
        ASSERT_TRUE(page.ok()) << c.name;
        EXPECT_EQ(std::string(page.value().bytes.begin(), page.value().bytes.end()), c.served)
            << c.name;
        EXPECT_EQ(page.value().mime_type, "text/html") << c.name;
        const auto other = shell::find_asset(assets, "/image.png");
        ASSERT_TRUE(other.ok()) << c.name;
        EXPECT_EQ(std::string(other.value().bytes.begin(), other.value().bytes.end()), binary)
            << c.name;
    }
}

// A table that shares the real layout, with one entry's stream changed or its key taken away.
class DamagedTable {
  public:
    DamagedTable() : table_(shell::embedded_page_assets()) {
        entries_.assign(table_.asset_map.entries.begin(), table_.asset_map.entries.end());
        table_.asset_map.entries = entries_;
    }

    shell::AssetEntry& entry(std::string_view key) {
        for (auto& entry : entries_) {
            if (entry.key == key) {
                return entry;
            }
        }
        throw std::logic_error("no entry");
    }

    void cut_short(std::string_view key) {
        auto& data = entry(key).data;
        data = data.first(data.size() / 2);
    }

    void corrupt(std::string_view key) {
        auto& e = entry(key);
        storage_.assign(e.data.begin(), e.data.end());
        for (std::size_t i = 4; i < storage_.size(); i += 7) {
            storage_[i] ^= 0x5a;
        }
        e.data = storage_;
    }

    void add_trailing_byte(std::string_view key) {
        auto& e = entry(key);
        storage_.assign(e.data.begin(), e.data.end());
        storage_.push_back(0);
        e.data = storage_;
    }

    void remove(std::string_view key) { entry(key).key = "/removed"; }

    shell::AssetProvider provider() const { return shell::AssetProvider(table_); }

  private:
    shell::AssetTable table_;
    std::vector<shell::AssetEntry> entries_;
    std::vector<std::uint8_t> storage_;
};

TEST(ServePageRequest, EveryAnswerCarriesTheConfiguredResponseHeaders) {
    shell::ResponseHeaders configured;
    configured.x_content_type_options = std::string("nosniff");
    configured.access_control_allow_methods = std::vector<std::string>{"GET", "POST"};
    configured.permission_policy =
        std::map<std::string, std::string>{{"camera", "()"}, {"geolocation", "(self)"}};
    configured.shell_custom_header = std::string("on");
    const shell::ResponseHeaderList expected = {
        {"Access-Control-Allow-Methods", "GET, POST"},
        {"Permission-Policy", "camera (); geolocation (self)"},
        {"X-Content-Type-Options", "nosniff"},
        {std::string(shell::shell_custom_header_name), "on"},
    };
    EXPECT_EQ(shell::render_response_headers(configured), expected);

    const shell::AssetProvider assets(shell::embedded_page_assets());
    DamagedTable without_page;
    without_page.remove("/index.html");
    const auto broken = without_page.provider();
    struct Case {
        const shell::AssetProvider* assets;
        std::string url;
        int status;
    };
    const Case cases[] = {
        {&assets, origin + "/index.html", 200},
        {&assets, origin + "/style.css", 200},
        {&broken, origin + "/missing", 500},
    };
    for (const Case& c : cases) {
        const PageResponse plain = shell::serve_page_request(*c.assets, c.url);
        const PageResponse with_headers =
            shell::serve_page_request(*c.assets, c.url, {}, configured);
        EXPECT_EQ(with_headers.status, c.status) << c.url;
        ASSERT_EQ(with_headers.headers.size(), plain.headers.size() + expected.size()) << c.url;
        for (const auto& [name, value] : expected) {
            EXPECT_FALSE(has_header(plain, name)) << c.url;
            EXPECT_EQ(header(with_headers, name), value) << c.url;
        }
        EXPECT_EQ(with_headers.body, plain.body) << c.url;
    }
}

TEST(ServePageRequest, DamagedStreamIsAMissingFile) {
    using Damage = void (DamagedTable::*)(std::string_view);
    for (const Damage damage : {&DamagedTable::cut_short, &DamagedTable::corrupt,
                                &DamagedTable::add_trailing_byte, &DamagedTable::remove}) {
        DamagedTable damaged;
        (damaged.*damage)("/style.css");
        const auto assets = damaged.provider();
        EXPECT_FALSE(assets.read_asset("/style.css").has_value());
        const PageResponse response = shell::serve_page_request(assets, origin + "/style.css");
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(header(response, "Content-Type"), "text/html");
        EXPECT_EQ(response.body, ui_file("index.html"));
    }
}

TEST(ServePageRequest, WithoutThePageEveryMissAnswers500) {
    struct Case {
        std::string url;
        std::string body;
    };
    const Case cases[] = {
        {origin, "asset not found: index.html"},
        {origin + "/", "asset not found: index.html"},
        {origin + "/index.html", "asset not found: index.html"},
        {origin + "/missing.png?x", "asset not found: missing.png"},
        {origin + "/a%5Cb<i>/", "asset not found: a\\b<i>"},
    };
    using Damage = void (DamagedTable::*)(std::string_view);
    for (const Damage damage : {&DamagedTable::remove, &DamagedTable::cut_short}) {
        DamagedTable damaged;
        (damaged.*damage)("/index.html");
        const auto assets = damaged.provider();
        for (const Case& c : cases) {
            std::vector<std::string> errors;
            const PageResponse response = shell::serve_page_request(
                assets, c.url,
                [&](shell::AssetLogLevel level, std::string_view, std::string_view text) {
                    if (level == shell::AssetLogLevel::error) {
                        errors.emplace_back(text);
                    }
                });
            EXPECT_EQ(response.status, 500) << c.url;
            EXPECT_EQ(header(response, "Content-Type"), "text/plain") << c.url;
            EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), origin) << c.url;
            EXPECT_FALSE(has_header(response, "Content-Security-Policy"));
            EXPECT_EQ(body_text(response), c.body) << c.url;
            EXPECT_EQ(errors, std::vector<std::string>{c.body}) << c.url;
        }
        const PageResponse script = shell::serve_page_request(assets, origin + "/script.js");
        EXPECT_EQ(script.status, 200);
        EXPECT_EQ(script.body, ui_file("script.js"));
    }
}

}  // namespace
