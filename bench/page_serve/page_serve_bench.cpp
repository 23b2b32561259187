// Serving each kind of page asset (the page, its style sheet, its script) through the page
// server against two baselines: a bare Brotli decode of the same stream, and an answer made from
// bytes decoded once beforehand. Nothing is cached, so the decode is the floor, and the first
// ratio is what the rest of a request (URL, key, lookup, buffer growth, the page's UTF-8 read,
// MIME choice, headers) adds to it; the second shows what decoding on every request costs
// against keeping the decoded bytes. The last line gives the kind that adds the most.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <brotli/decode.h>

#include "shell/asset_provider.hpp"
#include "shell/page_server.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rounds = 300;
constexpr int iterations = 300;

template <typename Work>
double nanoseconds_per_call(Work&& work) {
    const auto start = Clock::now();
    for (int i = 0; i < iterations; ++i) {
        work();
    }
    const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
    return spent.count() / iterations;
}

struct AssetKind {
    const char* name;
    const char* key;
    const char* mime_type;
};

const AssetKind kinds[] = {
    {"html", "/index.html", "text/html"},
    {"css", "/style.css", "text/css"},
    {"js", "/script.js", "text/javascript"},
};

// serve_page_request's cost over a bare decode of the asset's stream, or a negative value when
// the page server does not answer it as the packed file.
double measure(const shell::AssetProvider& assets, const AssetKind& kind, std::size_t& sink) {
    const shell::AssetEntry* packed = nullptr;
    for (const shell::AssetEntry& entry : assets.table().asset_map.entries) {
        if (entry.key == kind.key) {
            packed = &entry;
        }
    }
    const auto decoded = assets.read_asset(kind.key);
    if (packed == nullptr || !decoded) {
        std::fprintf(stderr, "no %s in the packed table\n", kind.key);
        return -1;
    }
    const std::string url = std::string(shell::page_server_origin) + kind.key;
    const shell::PageResponse check = shell::serve_page_request(assets, url);
    if (check.status != 200 || check.body != *decoded) {
        std::fprintf(stderr, "the page server does not answer %s as packed\n", kind.key);
        return -1;
    }

    const auto serve = [&] {
        const shell::PageResponse response = shell::serve_page_request(assets, url);
        sink += response.body.size();
    };
    const auto bare_decode = [&] {
        std::vector<std::uint8_t> out(decoded->size());
        std::size_t size = out.size();
        if (BrotliDecoderDecompress(packed->data.size(), packed->data.data(), &size, out.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS) {
            std::abort();
        }
        sink += size;
    };
    // The same answer as the page server's, its body copied from the bytes decoded above.
    const auto serve_decoded = [&] {
        shell::PageResponse response;
        response.headers.emplace_back("Access-Control-Allow-Origin",
                                      std::string(shell::page_server_origin));
        response.headers.emplace_back("Content-Type", kind.mime_type);
        response.body = *decoded;
        sink += response.body.size();
    };

    double best_serve = 1e300;
    double best_decode = 1e300;
    double best_decoded = 1e300;
    for (int round = 0; round < rounds; ++round) {
        best_decode = std::min(best_decode, nanoseconds_per_call(bare_decode));
        best_decoded = std::min(best_decoded, nanoseconds_per_call(serve_decoded));
        best_serve = std::min(best_serve, nanoseconds_per_call(serve));
    }
    std::printf(
        "%s: stored %zu bytes, decoded %zu bytes; bare decode %.0f ns, answer from "
        "decoded bytes %.0f ns, serve_page_request %.0f ns\n",
        kind.key, packed->data.size(), decoded->size(), best_decode, best_decoded, best_serve);
    std::printf("ratio page_serve_%s_against_decoded %.3f\n", kind.name, best_serve / best_decoded);
    std::printf("ratio page_serve_%s %.3f\n", kind.name, best_serve / best_decode);
    return best_serve / best_decode;
}

}  // namespace

int main() {
    const shell::AssetProvider assets(shell::embedded_page_assets());
    std::size_t sink = 0;
    double worst = 0;
    for (const AssetKind& kind : kinds) {
        const double ratio = measure(assets, kind, sink);
        if (ratio < 0) {
            return EXIT_FAILURE;
        }
        worst = std::max(worst, ratio);
    }
    std::printf("checksum %zu\n", sink % 10);
    std::printf("ratio page_serve %.3f\n", worst);
    return EXIT_SUCCESS;
}
