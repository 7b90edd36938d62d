#pragma once

#include <optional>
#include <vector>

#include "book_walker.h"
#include "time_window.h"

namespace rule_tools {

// The times of the week a rule applies at.
struct direction_times_t {
    bool unrestricted = true;            // no timetable: always
    std::vector<time_window_t> windows;  // alternatives, when restricted
};

// Turns a rule's timetable books into windows: every included window minus every excluded one.
class TimetableResolver {
  public:
    explicit TimetableResolver(const NestedBooks& books);

    // nullopt: the rule must not be compiled (reason logged): an excluded timetable is not valid,
    // or no included time is left. An included timetable that is not valid is logged and skipped.
    std::optional<direction_times_t> Resolve(int ruleId, const std::vector<RulesTreeLeaf>& leaves) const;

  private:
    // The window of one value; a missing item stands for the whole week.
    static std::optional<time_window_t> ItemWindow(const std::optional<RefBookValue>& item);
    // `windows` without the times of every exclusion; nullopt when an excluded value is not valid.
    static std::optional<std::vector<time_window_t>> Cut(
        std::vector<time_window_t> windows,
        const std::vector<std::shared_ptr<const flat_exclusion_t>>& exclusions);

    BookWalker walker_;
};

}  // namespace rule_tools
