#pragma once

#include <string>

#include "check_sum.h"
#include "crg_entry.h"

namespace zorv::crg {

class Calculator;

// One checksum file in memory. Read in plain mode (every line an entry) or self-checked mode (the
// file's last entry, named like the file itself, holds the checksum of every byte before it).
// Loading never fails outright: the outcome is Status(), and a failed load keeps the entries read
// before the failing line.
class CrgFile {
public:
    CrgFile(const char* path, const char* option);
    CrgFile(const char* path, Calculator* calculator, const char* option);
    CrgFile(const CrgFile&) = delete;
    CrgFile& operator=(const CrgFile&) = delete;

    ZeltrakStatus Status() const { return status_; }
    const CheckSum& Expected() const { return expected_; }
    const CheckSum& Actual() const { return actual_; }
    const ValuesVec& AllCheckSum() const { return values_; }
    std::string GetPath() const { return path_; }

    // The first entry named exactly `name` (null counts as empty); kZeltrakCheckSumNotFound if none.
    ZeltrakStatus GetCheckSum(const char* name, CheckSum& checksum) const;
    // Appends an entry at the end, whether or not one of that name exists.
    ZeltrakStatus AddEntry(const char* name, const CheckSum& checksum);
    // Writes every entry back over the file. Refused, leaving the file as it is, when the file
    // exists but did not load cleanly (its unread entries would be lost) or when an entry cannot
    // be written so that it reads back as itself.
    ZeltrakStatus Serialize() const;
    // Removes the last entry (undoes an AddEntry whose write failed).
    void DropLastEntry() { values_.pop_back(); }

private:
    ZeltrakStatus LoadPlain(const std::string& text);
    ZeltrakStatus LoadSelfChecked(const std::string& text, Calculator* calculator);
    ZeltrakStatus Load(Calculator* calculator, bool selfChecked);

    std::string path_;
    std::string option_;
    ValuesVec values_;
    ZeltrakStatus status_ = kZeltrakOk;
    CheckSum expected_;
    CheckSum actual_;
    bool absent_ = false;  // nothing existed at the path when it was loaded
};

}  // namespace zorv::crg
