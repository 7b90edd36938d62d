#pragma once

// The integrity library's public entry points. Each builds a small check tree for one kind of
// reference, runs it with a calculator of its own and returns a status; nothing is thrown or
// logged. MrInitSymmetricCryptography (or Initialize) must have run before the first check.

#include "check_tree_node.h"
#include "decode_status.h"
#include "zeltrak_status.h"

namespace zorv::crg {

void Initialize();
// The file against the entry named like the base name of its real path in the checksum file at
// crgPath. A missing, unreadable or malformed checksum file simply has no such entry.
ZeltrakStatus CheckFileWithExternalCrgInCustomFile(const char* path, const char* crgPath,
                                                   CheckOwnerCallback callback);
// The file against its entry in "<real path>.CRG".
ZeltrakStatus CheckFileWithExternalCrg(const char* path, CheckOwnerCallback callback);
// A self-checked checksum list and every file it names in its folder.
ZeltrakStatus CheckAddressBook(const char* crgPath, CheckOwnerCallback callback);
// A PRG rule file and every item its rules name.
ZeltrakStatus CheckByPrg(const char* prgPath, CheckOwnerCallback callback);
// A text whose last entry, "KESTROVA.REG", holds the checksum of all bytes before it.
ZeltrakStatus CheckREG(const char* path, CheckOwnerCallback callback);
// Checksums inside executables are not supported: always kZeltrakNotImplemented.
ZeltrakStatus CheckExecutableWithInternalCrg(const char* path, CheckOwnerCallback callback);

}  // namespace zorv::crg
