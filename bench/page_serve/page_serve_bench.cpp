// Serving "/style.css" through the page server against two baselines: a bare Brotli decode of
// the same stream, and an answer made from bytes decoded once beforehand. Nothing is cached, so
// the decode is the floor, and the first ratio is what the rest of a request (URL, key, lookup,
// buffer growth, MIME choice, headers) adds to it; the second shows what decoding on every
// request costs against keeping the decoded bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main() {
    const shell::AssetProvider assets(shell::embedded_page_assets());
    const shell::AssetEntry* style = nullptr;
    for (const shell::AssetEntry& entry : assets.table().asset_map.entries) {
        if (entry.key == "/style.css") {
            style = &entry;
        }
    }
    const auto decoded = assets.read_asset("/style.css");
    if (style == nullptr || !decoded) {
        std::fprintf(stderr, "no /style.css in the packed table\n");
        return EXIT_FAILURE;
    }
    const std::size_t decoded_size = decoded->size();

    std::size_t sink = 0;
    const auto serve = [&] {
        const shell::PageResponse response =
            shell::serve_page_request(assets, "http://quorvane.localhost/style.css");
        sink += response.body.size();
    };
    const auto bare_decode = [&] {
        std::vector<std::uint8_t> out(decoded_size);
        std::size_t size = out.size();
        if (BrotliDecoderDecompress(style->data.size(), style->data.data(), &size, out.data()) !=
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
        response.headers.emplace_back("Content-Type", "text/css");
        response.body = *decoded;
        sink += response.body.size();
    };

    const shell::PageResponse check =
        shell::serve_page_request(assets, "http://quorvane.localhost/style.css");
    if (check.status != 200 || check.body != *decoded) {
        std::fprintf(stderr, "the page server does not answer the style sheet\n");
        return EXIT_FAILURE;
    }

    double best_serve = 1e300;
    double best_decode = 1e300;
    double best_decoded = 1e300;
    for (int round = 0; round < rounds; ++round) {
        best_decode = std::min(best_decode, nanoseconds_per_call(bare_decode));
        best_decoded = std::min(best_decoded, nanoseconds_per_call(serve_decoded));
        best_serve = std::min(best_serve, nanoseconds_per_call(serve));
    }
    std::printf("stored %zu bytes, decoded %zu bytes (checksum %zu)\n", style->data.size(),
                decoded_size, sink % 10);
    std::printf(
        "bare decode %.0f ns, answer from decoded bytes %.0f ns, serve_page_request %.0f ns\n",
        best_decode, best_decoded, best_serve);
    std::printf("ratio page_serve_against_decoded %.3f\n", best_serve / best_decoded);
    std::printf("ratio page_serve %.3f\n", best_serve / best_decode);
    return EXIT_SUCCESS;
}
