// Answers one request through the page server over the packed table, for the page tests:
//   page-asset-answer URL            -> {"status":N,"headers":[[name,value]...],"body":base64}
//   page-asset-answer --bridge-script N  -> the text of bridge script N
//   page-asset-answer --init-script FILE [--freeze] [--isolation DIR]
//       -> the initialisation script the shell makes from the internal bridge FILE, with the
//          bridge key "page-test-key" and the channel "quorvane"
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge_init_script.hpp"
#include "shell/asset_provider.hpp"
#include "shell/bridge_scripts.hpp"
#include "shell/page_server.hpp"

namespace {

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--bridge-script") {
        const std::size_t index = std::strtoul(argv[2], nullptr, 10);
        const auto scripts = shell::bridge_scripts();
        if (index >= scripts.size()) {
            return EXIT_FAILURE;
        }
        std::cout << scripts[index];
        return EXIT_SUCCESS;
    }
    if (argc >= 3 && std::string_view(argv[1]) == "--init-script") {
        std::ifstream file(argv[2], std::ios::binary);
        std::stringstream source;
        source << file.rdbuf();
        shell::SecuritySettings security;
        for (int i = 3; i < argc; ++i) {
            if (std::string_view(argv[i]) == "--freeze") {
                security.freeze_object_prototype = true;
            } else if (std::string_view(argv[i]) == "--isolation" && i + 1 < argc) {
                security.bridge_pattern = shell::IsolationPattern{argv[++i]};
            }
        }
        std::cout << shell::make_initialisation_script(security, source.str(), "page-test-key",
                                                       "quorvane");
        return file ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    if (argc != 2) {
        std::cerr << "usage: page-asset-answer URL | --bridge-script N\n";
        return EXIT_FAILURE;
    }
    const shell::AssetProvider assets(shell::embedded_page_assets());
    const shell::PageResponse response = shell::serve_page_request(assets, argv[1]);
    nlohmann::json answer = {{"status", response.status},
                             {"headers", response.headers},
                             {"body", base64(response.body)}};
    std::cout << answer.dump() << '\n';
    return EXIT_SUCCESS;
}
