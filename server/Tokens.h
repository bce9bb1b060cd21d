// Install tokens: 32 random bytes (OpenSSL's generator) as hex, given to the
// install once; the store keeps only their SHA-256, as with API keys, so a
// copy of the database lets nobody act as a player. Also the digest that
// makes a submission idempotent. Called by the Api.
#pragma once

#include <string>

namespace dl::server {

std::string NewToken();                    // 64 hex digits
std::string Sha256Hex(const std::string& bytes);

}  // namespace dl::server
