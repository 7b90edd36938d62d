#pragma once

#include <memory>
#include <string>

#include "check_sum.h"
#include "check_tree_node.h"

namespace zorv::crg {

class CrgFile;

// One file against one expected checksum, taken from a checksum file or given.
class FileWithExtCrg : public CheckTreeNode {
public:
    enum FileType { Required = 0, Optional = 1 };

    // Against the entry named like the file in "<real path>.CRG".
    FileWithExtCrg(const std::string& path, FileType type, const std::string& option);
    // Against the entry entryName of crgFile, which the node takes over.
    FileWithExtCrg(const std::string& path, const std::string& entryName, std::unique_ptr<CrgFile> crgFile,
                   FileType type);
    // Against a given checksum.
    FileWithExtCrg(const std::string& path, const std::string& entryName, const CheckSum& expected);
    ~FileWithExtCrg() override;

    ZeltrakStatus ConstructionStatus() const { return inCrgStatus_; }
    // The checksum file's path; kZeltrakInvalidParameter when there is none.
    ZeltrakStatus GetCrgPath(std::string& path) const;
    // Adds the file's entry, computed with the calculator's current algorithm, to a checksum file
    // that lacks it and writes that file back; an existing entry is checked instead (when the
    // algorithms agree).
    ZeltrakStatus AddEntryInCrg(Calculator& calculator);

protected:
    ZeltrakStatus CheckImpl(Calculator& calculator, CheckOwnerCallback callback) const override;

private:
    std::string path_;
    std::string option_;
    std::unique_ptr<CrgFile> crgFile_;
    std::string inCrgName_;
    FileType ft_;
    ZeltrakStatus inCrgStatus_ = kZeltrakOk;
    CheckSum expected_;
};

}  // namespace zorv::crg
