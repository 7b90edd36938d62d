/*
 * Fills a caller's text buffer under the library's size protocol and always reports the needed
 * size back.
 */
#include "text_out.h"

#include <cstring>

ZeltrakStatus ZeltrakCopyTextOut(std::string_view text, char* buffer, size_t* size) {
    if (!size) return kZeltrakInvalidParameter;
    const size_t needed = text.size() + 1;
    if (buffer && *size >= needed) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
    }
    // This is computed before *size is overwritten: for "abc" with *size 3, needed is 4, so the
    // result is kZeltrakMoreData and *size becomes 4.
    const bool tooSmall = buffer && *size < needed;
    *size = needed;
    return tooSmall ? kZeltrakMoreData : kZeltrakOk;
}
