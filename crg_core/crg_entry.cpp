/*
 * Parses and writes "name=checksum" lines and finds a named trailing entry. Each writer builds
 * into a local string and appends it to its output only once every step has succeeded.
 */
#include "crg_entry.h"

#include "alloc_guard.h"

namespace zorv::crg {

ZeltrakStatus ParseCrgEntry(std::string_view line, CrgEntry& entry) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return kZeltrakWrongFormat;
    std::string_view value = line.substr(equals + 1);
    // For "a.bin=XYZ\r" the value becomes "XYZ": the cut at NUL comes first, then the cut at CR or
    // LF.
    value = value.substr(0, value.find('\0'));
    value = value.substr(0, value.find_first_of("\r\n"));
    return GuardAlloc([&] {
        CheckSum checksum;
        if (const ZeltrakStatus status = ParseReadableCrg(value, checksum)) return status;
        // The entry changes only after the checksum has parsed, so a failed line leaves it as it
        // was.
        entry.first.assign(line.substr(0, equals));
        entry.second = std::move(checksum);
        return kZeltrakOk;
    });
}

ZeltrakStatus SerializeCrgEntry(const CrgEntry& entry, std::string& stream) {
    // The explicit length 4 keeps NUL in the set of refused characters; without it the literal
    // would end before the NUL.
    if (entry.first.find_first_of(std::string_view("=\r\n\0", 4)) != std::string::npos) {
        return kZeltrakWrongFormat;
    }
    return GuardAlloc([&] {
        std::string line = entry.first + '=';
        if (const ZeltrakStatus status = PrintReadableCrg(entry.second, line)) return status;
        stream += line;
        return kZeltrakOk;
    });
}

ZeltrakStatus SerializeCrgEntries(const ValuesVec& values, std::string& text) {
    return GuardAlloc([&] {
        std::string joined;
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0) joined += '\n';
            if (const ZeltrakStatus status = SerializeCrgEntry(values[i], joined)) return status;
        }
        text += joined;
        return kZeltrakOk;
    });
}

ZeltrakStatus ParseCrgText(std::string_view text, ValuesVec& values) {
    return GuardAlloc([&] {
        while (!text.empty()) {
            const size_t end = text.find('\n');
            CrgEntry entry;
            if (const ZeltrakStatus status = ParseCrgEntry(text.substr(0, end), entry)) return status;
            values.push_back(std::move(entry));
            // A text ending in LF leaves an empty view here, so the loop stops without reading an
            // empty line. "a=X\n\nb=Y" instead fails on its empty middle line and keeps only "a".
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
        return kZeltrakOk;
    });
}

ZeltrakStatus AdjustLastCrgEntryInMemTxt(const char* text, size_t length, std::string_view name,
                                         size_t& entryOffset) {
    if (!text) return kZeltrakWrongFormat;
    const std::string_view view(text, length);
    const size_t equals = view.rfind('=');
    // Example with name "N": in "a\nN=v" the last '=' is at 3 and the name starts at 2. In "N=v"
    // the '=' is at 1, which is not above the name's length of 1, so the text is refused.
    if (equals == std::string_view::npos || equals <= name.size()) return kZeltrakWrongFormat;
    const size_t start = equals - name.size();
    if (view.substr(start, name.size()) != name) return kZeltrakWrongFormat;
    entryOffset = start;
    return kZeltrakOk;
}

}  // namespace zorv::crg
