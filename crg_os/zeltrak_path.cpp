/*
 * Resolves paths for the integrity library. It gives real paths and their folder and name parts,
 * completes a name against a folder, and expands the "*1" and "*5" masks from two process-wide
 * folder settings. The public functions validate their size pointers first. They then run inside
 * GuardAlloc and return text through ZeltrakCopyTextOut. The settings are fixed arrays written by
 * SetFolder and read by the mask expansion, with no locking.
 */
#include "zeltrak_path.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alloc_guard.h"
#include "text_out.h"

namespace {

// Folder settings: empty means "not set"; otherwise a folder path ending in '/'.
std::array<char, kZeltrakMaxPath + 1> transportFolder{};
// A fixed array rather than a std::string, so reading a setting never allocates.
std::array<char, kZeltrakMaxPath + 1> productPath{};

ZeltrakStatus RealPath(const char* path, std::string& real) {
    if (!path || !*path) return kZeltrakInvalidParameter;
    // realpath writes into a caller buffer of PATH_MAX bytes.
    char buffer[PATH_MAX];
    if (::realpath(path, buffer)) {
        real = buffer;
        return kZeltrakOk;
    }
    // errno from realpath is mapped to the library's statuses; anything not listed becomes
    // kZeltrakOSCallError.
    switch (errno) {
        case EACCES:
            return kZeltrakFileAccessError;
        case ENOENT:
            return kZeltrakFileNotFound;
        case EINVAL:
            return kZeltrakInvalidParameter;
        case ENAMETOOLONG:
            return kZeltrakPathTooLong;
        default:
            return kZeltrakOSCallError;
    }
}

// Splits at the last '/': both parts must be non-empty; without a '/' the whole is the name.
ZeltrakStatus Split(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder.clear();
        name = path;
        return kZeltrakOk;
    }
    folder = path.substr(0, slash);
    name = path.substr(slash + 1);
    // Example: "/opt/x/f.bin" gives folder "/opt/x" and name "f.bin"; a real path directly under
    // the root such as "/f.bin" leaves the folder empty and is refused.
    return folder.empty() || name.empty() ? kZeltrakInvalidParameter : kZeltrakOk;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The real path of an existing regular file, split into folder and name.
ZeltrakStatus SplitRegularFile(const char* path, std::string& real, std::string& folder, std::string& name) {
    if (!path || !*path) return kZeltrakInvalidParameter;
    if (std::strlen(path) > kZeltrakMaxPath) return kZeltrakPathTooLong;
    struct stat st {};
    // stat follows links, so a link to a regular file is accepted; any stat failure, missing or
    // not, is reported as kZeltrakFileNotFound.
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return kZeltrakFileNotFound;
    if (const ZeltrakStatus status = RealPath(path, real)) return status;
    return Split(real, folder, name);
}

ZeltrakStatus SetFolder(std::array<char, kZeltrakMaxPath + 1>& setting, const char* path) {
    if (!path || !*path) {
        setting[0] = '\0';
        return kZeltrakOk;
    }
    std::string folder = path;
    // A trailing '/' is added, so "/opt/p" is stored as "/opt/p/" and masks expand by plain
    // concatenation.
    if (folder.back() != '/') folder += '/';
    // The check runs after the '/' is appended, so the copy below with its NUL always fits the
    // kZeltrakMaxPath + 1 array.
    if (folder.size() > kZeltrakMaxPath) return kZeltrakPathTooLong;
    // On any failure the previous setting stays as it was.
    if (!IsDirectory(folder)) return kZeltrakFileNotFound;
    std::memcpy(setting.data(), folder.c_str(), folder.size() + 1);
    return kZeltrakOk;
}

}  // namespace

ZeltrakStatus ZeltrakBuildExternalCrgInfo(const char* path, char* crgPath, size_t* crgPathLength,
                                          char* entryName, size_t* entryNameLength) {
    if (!crgPathLength || !entryNameLength) return kZeltrakInvalidParameter;
    return GuardAlloc([&] {
        std::string real, folder, name;
        if (const ZeltrakStatus status = SplitRegularFile(path, real, folder, name)) return status;
        // Example: "/opt/x/f.bin" gives "/opt/x/f.bin.CRG" and entry name "f.bin".
        if (const ZeltrakStatus status = ZeltrakCopyTextOut(real + ".CRG", crgPath, crgPathLength))
            return status;
        return ZeltrakCopyTextOut(name, entryName, entryNameLength);
    });
}

ZeltrakStatus ZeltrakSplitCompletePath(const char* path, char* folder, size_t* folderLength, char* name,
                                       size_t* nameLength) {
    if (!folderLength || !nameLength) return kZeltrakInvalidParameter;
    return GuardAlloc([&] {
        std::string real, folderText, nameText;
        if (const ZeltrakStatus status = SplitRegularFile(path, real, folderText, nameText)) return status;
        if (const ZeltrakStatus status = ZeltrakCopyTextOut(folderText, folder, folderLength)) return status;
        return ZeltrakCopyTextOut(nameText, name, nameLength);
    });
}

ZeltrakStatus ZeltrakCompletePath(const char* folder, const char* crgNameMask, char* fullPath,
                                  size_t* fullLen) {
    if (!folder || !crgNameMask || !fullLen) return kZeltrakInvalidParameter;
    // The wildcard test comes before every other check, so a mask with '*' or '?' is refused even
    // with an empty folder.
    if (std::strpbrk(crgNameMask, "*?")) return kZeltrakNotImplemented;
    if (!*folder) return kZeltrakInvalidParameter;
    if (std::strlen(folder) > kZeltrakMaxPath) return kZeltrakPathTooLong;
    return GuardAlloc([&] {
        if (!IsDirectory(folder)) return kZeltrakFileNotFound;
        std::string real;
        // Joining with "/" may double a slash, e.g. "/opt/p/" and "lib.so"; realpath normalizes
        // that to "/opt/p/lib.so" and fails with kZeltrakFileNotFound when the item is missing.
        if (const ZeltrakStatus status = RealPath((std::string(folder) + "/" + crgNameMask).c_str(), real)) {
            return status;
        }
        return ZeltrakCopyTextOut(real, fullPath, fullLen);
    });
}

ZeltrakStatus ZeltrakExpandOsPathSubstitution(const char* pathMask, char* path, size_t* pathLen) {
    if (!pathMask || !pathLen) return kZeltrakInvalidParameter;
    // pathMask[1] is read only after pathMask[0] is known to be '*', so an empty mask is not read
    // past its end.
    if (pathMask[0] != '*' || pathMask[1] == '\0') return kZeltrakWrongFormat;
    const char* setting = nullptr;
    switch (pathMask[1]) {
        case '1':
            if (!transportFolder[0]) return kZeltrakTransportFolderNotSet;
            setting = transportFolder.data();
            break;
        case '5':
            if (!productPath[0]) return kZeltrakProductPathNotSet;
            setting = productPath.data();
            break;
        case '2':
        case '3':
            // The masks "*2" and "*3" are recognized but give kZeltrakNotImplemented, not
            // kZeltrakWrongFormat.
            return kZeltrakNotImplemented;
        default:
            return kZeltrakWrongFormat;
    }
    // Example: with product path "/opt/p/", "*5lib/a.so" expands to "/opt/p/lib/a.so".
    return GuardAlloc(
        [&] { return ZeltrakCopyTextOut(std::string(setting) + (pathMask + 2), path, pathLen); });
}

ZeltrakStatus ZeltrakSetTransportFolder(const char* path) {
    return GuardAlloc([&] { return SetFolder(transportFolder, path); });
}

ZeltrakStatus ZeltrakSetProductPath(const char* path) {
    return GuardAlloc([&] { return SetFolder(productPath, path); });
}
