#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64_encode(const uint8_t* bytes, size_t length);
