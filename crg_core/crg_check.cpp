/*
 * Entry points that each turn one kind of reference into a check tree node and run it. Each check
 * goes through CheckBuilt, which creates a Calculator, hands it to a builder lambda that
 * constructs the node, calls the node's Check with the caller's callback and destroys both when it
 * returns. The work runs inside GuardAlloc. Null paths become empty strings before they reach the
 * nodes.
 */
#include "crg_check.h"

#include <memory>
#include <string>

#include "alloc_guard.h"
#include "calculator.h"
#include "crg_file.h"
#include "file_with_ext_crg.h"
#include "file_with_ext_crg_list.h"
#include "mr_gost89_param_sets.h"
#include "prg_file.h"
#include "trailing_entry_node.h"
#include "zeltrak_path.h"

namespace zorv::crg {

namespace {

// Builds a node with a fresh calculator, checks it and destroys both.
template <typename Build>
ZeltrakStatus CheckBuilt(CheckOwnerCallback callback, Build&& build) {
    return GuardAlloc([&] {
        Calculator calculator;
        // The node is declared after the calculator, so it is destroyed before it; builders that
        // need the calculator receive it by reference.
        const std::unique_ptr<CheckTreeNode> node = build(calculator);
        return node->Check(calculator, callback);
    });
}

// Building a std::string from a null pointer is undefined, so null maps to an empty text.
std::string Text(const char* path) {
    return path ? path : "";
}

}  // namespace

void Initialize() {
    MrInitSymmetricCryptography();
}

ZeltrakStatus CheckFileWithExternalCrgInCustomFile(const char* path, const char* crgPath,
                                                   CheckOwnerCallback callback) {
    size_t crgPathSize = 0, entryNameSize = 0;
    // This first pass, with null buffers, only asks for the two sizes. Each size counts the
    // terminating NUL and sizes the buffers for the second pass.
    if (const ZeltrakStatus status =
            ZeltrakBuildExternalCrgInfo(path, nullptr, &crgPathSize, nullptr, &entryNameSize)) {
        return status;
    }
    return GuardAlloc([&] {
        std::string derivedCrgPath(crgPathSize, '\0'), entryName(entryNameSize, '\0');
        if (const ZeltrakStatus status = ZeltrakBuildExternalCrgInfo(
                path, derivedCrgPath.data(), &crgPathSize, entryName.data(), &entryNameSize)) {
            return status;
        }
        // Drops the NUL counted in the size. The checksum file that gets read is the caller's
        // crgPath; only the entry name comes from the derived info.
        entryName.resize(entryNameSize - 1);
        return CheckBuilt(callback, [&](Calculator&) {
            // Plain mode: every line of the caller's file is an entry, with no self-check.
            auto crgFile = std::make_unique<CrgFile>(crgPath, "");
            return std::make_unique<FileWithExtCrg>(path, entryName, std::move(crgFile),
                                                    FileWithExtCrg::Required);
        });
    });
}

ZeltrakStatus CheckFileWithExternalCrg(const char* path, CheckOwnerCallback callback) {
    return CheckBuilt(callback, [&](Calculator&) {
        return std::make_unique<FileWithExtCrg>(Text(path), FileWithExtCrg::Required, "");
    });
}

ZeltrakStatus CheckAddressBook(const char* crgPath, CheckOwnerCallback callback) {
    return CheckBuilt(callback, [&](Calculator& calculator) {
        return std::make_unique<FileWithExtCrgList>(Text(crgPath), calculator);
    });
}

ZeltrakStatus CheckByPrg(const char* prgPath, CheckOwnerCallback callback) {
    return CheckBuilt(callback, [&](Calculator& calculator) {
        return std::make_unique<PrgFile>(Text(prgPath), calculator);
    });
}

ZeltrakStatus CheckREG(const char* path, CheckOwnerCallback callback) {
    return CheckBuilt(callback, [&](Calculator&) { return std::make_unique<REG>(Text(path)); });
}

ZeltrakStatus CheckExecutableWithInternalCrg(const char*, CheckOwnerCallback) {
    return GuardAlloc([] {
        const Calculator calculator;
        return kZeltrakNotImplemented;
    });
}

}  // namespace zorv::crg
