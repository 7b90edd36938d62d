/*
 * Path helpers over the path layer's two-call C functions. A first call with null buffers returns
 * the required sizes, and a second call fills buffers of those sizes. The results are moved into
 * the std::string outputs only after both calls succeed.
 */
#include "path_utils.h"

#include "alloc_guard.h"
#include "zeltrak_path.h"

namespace zorv::crg {

namespace {

using TwoTextFunction = ZeltrakStatus (*)(const char*, char*, size_t*, char*, size_t*);

// Calls a two-output function of the path layer twice: for the sizes, then for the texts.
ZeltrakStatus TwoTexts(TwoTextFunction function, const std::string& path, std::string& first,
                       std::string& second) {
    return GuardAlloc([&] {
        size_t firstSize = 0, secondSize = 0;
        if (const ZeltrakStatus status = function(path.c_str(), nullptr, &firstSize, nullptr, &secondSize)) {
            return status;
        }
        std::string a(firstSize, '\0'), b(secondSize, '\0');
        if (const ZeltrakStatus status =
                function(path.c_str(), a.data(), &firstSize, b.data(), &secondSize)) {
            return status;
        }
        // The sizes count the terminating NUL, so a reported size of 5 for "/tmp" trims the text
        // to its 4 characters.
        a.resize(firstSize - 1);
        b.resize(secondSize - 1);
        first = std::move(a);
        second = std::move(b);
        return kZeltrakOk;
    });
}

}  // namespace

ZeltrakStatus ExtractNodeNameFromPath(const std::string& path, std::string& name) {
    std::string folder;
    // Splits the path and keeps only the last component; ExtractFolderFromPath keeps the other
    // half.
    return TwoTexts(ZeltrakSplitCompletePath, path, folder, name);
}

ZeltrakStatus ExtractFolderFromPath(const std::string& path, std::string& folder) {
    std::string name;
    return TwoTexts(ZeltrakSplitCompletePath, path, folder, name);
}

ZeltrakStatus ExternalCrgInfo(const std::string& path, std::string& crgPath, std::string& entryName) {
    return TwoTexts(ZeltrakBuildExternalCrgInfo, path, crgPath, entryName);
}

ZeltrakStatus CompletePath(const std::string& folder, const std::string& name, std::string& fullPath) {
    return GuardAlloc([&] {
        size_t size = 0;
        if (const ZeltrakStatus status = ZeltrakCompletePath(folder.c_str(), name.c_str(), nullptr, &size)) {
            return status;
        }
        std::string text(size, '\0');
        if (const ZeltrakStatus status =
                ZeltrakCompletePath(folder.c_str(), name.c_str(), text.data(), &size)) {
            return status;
        }
        // The same NUL trimming as in TwoTexts applies; fullPath changes only on success.
        text.resize(size - 1);
        fullPath = std::move(text);
        return kZeltrakOk;
    });
}

}  // namespace zorv::crg
