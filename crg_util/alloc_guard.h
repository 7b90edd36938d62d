#pragma once

#include <new>
#include <stdexcept>

#include "zeltrak_status.h"

// Runs an operation of the integrity library so that running out of memory becomes a status
// instead of an exception crossing the library's interface.
template <typename Operation>
ZeltrakStatus GuardAlloc(Operation&& operation) noexcept {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return kZeltrakNotEnoughMemory;
    } catch (const std::length_error&) {
        return kZeltrakNotEnoughMemory;
    }
}
