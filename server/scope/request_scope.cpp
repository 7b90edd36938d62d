/*
 * Scopes nest per thread as a stack linked through outer_, and Due and GivenUp consult only the
 * innermost live one.
 */
#include "request_scope.h"

#include <algorithm>

namespace {

thread_local const RequestScope* current = nullptr;

}  // namespace

RequestScope::RequestScope(clock_t::time_point due, std::function<bool()> givenUp)
    : due_(due), givenUp_(std::move(givenUp)), outer_(current) {
    current = this;
}

RequestScope::~RequestScope() {
    // Restoring outer_ relies on scopes ending in reverse order of their creation, as stack
    // objects do.
    current = outer_;
}

RequestScope::clock_t::time_point RequestScope::Due(clock_t::time_point limit) {
    return current ? std::min(limit, current->due_) : limit;
}

bool RequestScope::GivenUp() {
    return current && current->givenUp_ && current->givenUp_();
}
