#pragma once

#include <string>

#include "check_tree_node.h"

namespace zorv::crg {

// A text file that carries the checksum of all its bytes before it as its last entry, under a
// fixed entry name.
class TrailingEntryNode : public CheckTreeNode {
protected:
    // The entry name is fixed per kind; name_ is the file's own base name (or a given one).
    TrailingEntryNode(const std::string& path, const char* entryName);
    TrailingEntryNode(const std::string& path, const std::string& name, const char* entryName);

    ZeltrakStatus CheckImpl(Calculator& calculator, CheckOwnerCallback callback) const override;

private:
    std::string path_;
    std::string name_;
    ZeltrakStatus status_ = kZeltrakOk;
    const char* entryName_;
};

// Entry "KESTROVA.RE".
class RE : public TrailingEntryNode {
public:
    explicit RE(const std::string& path);
    RE(const std::string& path, const std::string& name);
};

// Entry "KESTROVA.REG".
class REG : public TrailingEntryNode {
public:
    explicit REG(const std::string& path);
    REG(const std::string& path, const std::string& name);
};

}  // namespace zorv::crg
