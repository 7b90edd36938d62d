#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One pass over a JSON text that reads its grammar strictly (RFC 8259, UTF-8 without overlong forms or
// encoded surrogates) and finds an object that repeats a key. No recursion: the open arrays and objects
// are a stack of at most `deepestNesting`. Keys are kept only while their object is open; a key written
// without escapes is kept as a place in the text, one with escapes as the UTF-8 of its characters, so that
// equal characters are equal bytes however they were written.
class JsonScanner {
  public:
    JsonScanner(std::string_view text, int deepestNesting);

    // Whether the text is one value, nested at most `deepestNesting` deep, whose objects hold each key
    // once, whose keys have no surrogate escape that is not half of a pair and do not start with U+FEFF.
    bool Scan();

  private:
    // What the scan does next.
    enum class step_t { kValue, kAfterValue, kEnd, kFailed };
    // A key of an open object: `size` bytes at `offset` in the text, or in decoded_ when `decoded`; their
    // hash orders most keys without reading them again.
    struct key_t {
        uint32_t hash;
        uint32_t offset;
        uint32_t size : 31;
        uint32_t decoded : 1;
    };
    struct open_t {
        bool object;
        size_t firstKey;      // its keys in keys_ from here on
        size_t firstDecoded;  // and their decoded characters in decoded_
    };

    step_t Value();
    step_t AfterValue();
    bool Open(bool object);
    bool CloseObject();
    bool Member();
    bool String(bool key);
    bool KeepKey(bool decoded, size_t offset, size_t size);
    bool Escape(bool key);
    bool Scalar();
    bool Number();
    bool Digits();
    bool Word(std::string_view word);
    bool Next(char c);
    void SkipBlanks();
    std::string_view View(const key_t& key) const;

    std::string_view text_;
    size_t pos_ = 0;
    size_t deepestNesting_;
    std::vector<open_t> open_;
    std::vector<key_t> keys_;
    std::string decoded_;
};
