#pragma once

#include <cstdint>
#include <string>

// MD5 (RFC 1321), the hash of the audit journal's record hashes.
class MD5 {
public:
    MD5();

    void Init();
    void Update(const unsigned char* bytes, unsigned length);
    void Final();
    // Hashes the text up to its terminating zero; returns the 32 upper-case hexadecimal digits,
    // valid until the next use of this object.
    const char* digestString(const char* text);

    // After Final(): the 32 upper-case hexadecimal digits of what Update() was given.
    std::string Hex() const;

    // Convenience for callers that hold the text in a string.
    static std::string HexDigest(const std::string& text);

private:
    void Transform(const unsigned char block[64]);

    uint32_t state_[4];
    uint64_t bitCount_;
    unsigned char buffer_[64];
    unsigned char digest_[16];
    char digestText_[33];
};
