#pragma once

#include <vector>

// The test doubles of the module through which the screens reach the console's objects and models: one
// for every type of qml_types::Types(), under the same name, with the same methods, properties, signals
// and roles (tests/console/screens/double_interface_test.cpp compares them).
namespace double_types {

struct type_t {
    const char* name;
    int (*registerType)(const char* uri, int versionMajor, int versionMinor, const char* qmlName);
};

// Every double; the one place to add one.
const std::vector<type_t>& Types();

// Registers Types() under `uri` 1.0 (the module's own name for the screen tests) and the singleton
// "Doubles" (their journal) under "ScreenTest" 1.0.
void RegisterDoubles(const char* uri);

}  // namespace double_types
