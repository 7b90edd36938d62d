#pragma once

#include <vector>

// The module through which the screens reach the console's objects and models.
namespace qml_types {

inline constexpr const char* kModule = "com.re.revivar";
inline constexpr int kMajorVersion = 1;
inline constexpr int kMinorVersion = 0;

struct type_t {
    const char* name;
    int (*registerType)(const char* uri, int versionMajor, int versionMinor, const char* qmlName);
};

// Every type of the module, in the order in which it is registered.
const std::vector<type_t>& Types();

// Registers Types() under the module, and after them the main window's WindowPlacement, which talks to no
// server (the screen tests register it as it is beside their doubles of Types()); once, before the first
// screen loads.
void RegisterQmlTypes();

}  // namespace qml_types
