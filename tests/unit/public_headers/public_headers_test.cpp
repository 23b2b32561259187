// First, so that nothing included before them brings the parser in on their behalf.
#include "all_public_headers.hpp"

#include <gtest/gtest.h>

namespace {

#ifdef INCLUDE_NLOHMANN_JSON_HPP_
constexpr bool json_parser_included = true;
#else
constexpr bool json_parser_included = false;
#endif

// The parser costs every file that includes it most of its compile time; the program names
// JSON values through the shell's headers but only the files that read or write them parse.
TEST(PublicHeaders, NameJsonValuesWithoutTheParser) {
    EXPECT_FALSE(json_parser_included);
}

}  // namespace
