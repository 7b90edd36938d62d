/*
 * Builds a checksum list file and the list's own checksum file. Each input gets an entry of its
 * base name and its checksum. Duplicate names stop the run, and the entries are serialized and
 * written as a whole. The written list is then read back to make its own entry, which goes to the
 * list's path with ".CRG" appended. All work runs inside GuardAlloc, and each failure fills error
 * through Fail.
 */
#include "list_writer.h"

#include "alloc_guard.h"
#include "calculator.h"
#include "check_crg.h"
#include "crg_entry.h"
#include "decode_status.h"
#include "path_utils.h"
#include "zeltrak_file.h"

namespace zorv::crg {

namespace {

// Builds the caller's message as "what: status text", e.g. a missing "a.bin" gives "a.bin: File
// not found", and passes the status through.
ZeltrakStatus Fail(ZeltrakStatus status, const std::string& what, std::string& error) {
    error = what + ": " + DecodeStatus(status);
    return status;
}

// The entry for one file: its real path's base name and its checksum.
ZeltrakStatus MakeEntry(const std::string& path, Calculator& calculator, CrgEntry& entry) {
    if (const ZeltrakStatus status = ExtractNodeNameFromPath(path, entry.first)) return status;
    return ComputeFileCrg(path.c_str(), calculator, entry.second);
}

// The list text is produced in memory first, so the file is replaced in one atomic write and never
// left half written.
ZeltrakStatus WriteEntries(const std::string& path, const ValuesVec& entries) {
    std::string text;
    if (const ZeltrakStatus status = SerializeCrgEntries(entries, text)) return status;
    return ZeltrakWriteFileWholeAtOnce(path.c_str(), nullptr, text.data(), text.size());
}

}  // namespace

ZeltrakStatus WriteChecksumList(const std::string& listPath, const std::vector<std::string>& files,
                                CrgSystemTypes alg, std::string& error) {
    // Out-of-memory inside the lambda becomes kZeltrakNotEnoughMemory, but in that case error is
    // not filled.
    return GuardAlloc([&] {
        Calculator calculator;
        if (const ZeltrakStatus status = calculator.SetCrgAlg(alg)) return Fail(status, "algorithm", error);
        ValuesVec entries;
        for (const std::string& file : files) {
            CrgEntry entry;
            if (const ZeltrakStatus status = MakeEntry(file, calculator, entry))
                return Fail(status, file, error);
            // Entries are keyed by base name alone, so "/a/x.so" then "/b/x.so" stops the run with
            // "/b/x.so (a second x.so)" and nothing is written.
            for (const CrgEntry& listed : entries) {
                if (listed.first == entry.first) {
                    return Fail(kZeltrakCheckSumDuplicateAttempt, file + " (a second " + entry.first + ")",
                                error);
                }
            }
            entries.push_back(std::move(entry));
        }
        if (const ZeltrakStatus status = WriteEntries(listPath, entries))
            return Fail(status, listPath, error);

        CrgEntry self;
        // The list's own checksum comes from reading the just-written file back from disk, so it
        // covers exactly the bytes now at listPath.
        if (const ZeltrakStatus status = MakeEntry(listPath, calculator, self))
            return Fail(status, listPath, error);
        const std::string crgPath = listPath + ".CRG";
        if (const ZeltrakStatus status = WriteEntries(crgPath, {self})) return Fail(status, crgPath, error);
        return kZeltrakOk;
    });
}

}  // namespace zorv::crg
