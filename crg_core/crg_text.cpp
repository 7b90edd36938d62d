/*
 * Reads a whole file into a string through a callback that receives the file's bytes.
 */
#include "crg_text.h"

#include "zeltrak_file.h"

namespace zorv::crg {

namespace {

ZeltrakStatus KeepText(void* text, const uint8_t* data, size_t length) {
    if (length > 0) static_cast<std::string*>(text)->assign(reinterpret_cast<const char*>(data), length);
    return kZeltrakOk;
}

}  // namespace

ZeltrakStatus ReadTextFile(const std::string& path, const char* option, std::string& text) {
    // The string is cleared first because KeepText leaves it untouched for an empty file.
    text.clear();
    return ZeltrakProcessFileWholeAtOnce(path.c_str(), option, &text, KeepText);
}

}  // namespace zorv::crg
