/*
 * Builds a content-policy hash source for a script by dropping the CR of each CRLF pair, taking
 * SHA-256 of the result with OpenSSL and quoting its Base64 form.
 */
#include "hash_source.hpp"

#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace packer {

std::string script_hash_source(std::string_view text) {
    std::string normalised;
    normalised.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly followed by LF is removed; a lone CR stays in the hashed text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        normalised.push_back(text[i]);
    }
    unsigned char digest[SHA256_DIGEST_LENGTH];
    unsigned int digest_size = 0;
    if (EVP_Digest(normalised.data(), normalised.size(), digest, &digest_size, EVP_sha256(),
                   nullptr) != 1 ||
        digest_size != SHA256_DIGEST_LENGTH) {
        throw std::runtime_error("SHA-256 failed");
    }
    // The 32 digest bytes encode to 44 Base64 characters, and the extra byte holds the NUL that
    // EVP_EncodeBlock writes after them.
    unsigned char base64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<const char*>(base64), length) + "'";
}

}  // namespace packer
