/*
 * Resolves a rule's timetable books into week windows. The BookWalker flattens the linked books
 * into terms, each with its nested exclusions. Each term's window is cut by its exclusions, whose
 * own exclusions are taken out of them first, and the windows that remain are alternatives. An
 * invalid included item is skipped, while an invalid or incompletely read exclusion stops the
 * rule. An empty result is logged with the most specific reason.
 */
#include "timetable_resolver.h"

#include "engine_log.h"
#include "text_tools.h"

namespace rule_tools {

TimetableResolver::TimetableResolver(const NestedBooks& books)
    : walker_(books, BookKind::kTimetables, [](const RefBookValue&) { return false; }) {}

std::optional<direction_times_t> TimetableResolver::Resolve(int ruleId,
                                                            const std::vector<RulesTreeLeaf>& leaves) const {
    const flat_direction_t flat = walker_.Direction(ruleId, leaves);
    direction_times_t result;
    // A rule without a linked timetable keeps the default, unrestricted result.
    if (!flat.linked) return result;
    // Subtracting only the part of an exclusion that was read would leave times that should be
    // excluded, so the rule is refused.
    if (!flat.exclusionsComplete) {
        EngineLog::Error(
            "Rule %d: an excluded timetable book cannot be read whole, the rule is not compiled\n", ruleId);
        return std::nullopt;
    }
    result.unrestricted = false;
    // Counts start from the items the walker already skipped, so the empty-result message below
    // can blame invalid items.
    int invalid = flat.skipped;
    for (const flat_term_t& term : flat.terms) {
        const std::optional<time_window_t> window = ItemWindow(term.item);
        if (!window) {
            EngineLog::Warning("Rule %d: skipping timetable item %d '%s'\n", ruleId, term.item->id,
                               Printable(term.item->value).c_str());
            ++invalid;
            continue;
        }
        const std::optional<std::vector<time_window_t>> windows = Cut({*window}, term.exclusions);
        if (!windows) {
            EngineLog::Error("Rule %d: an excluded timetable is not valid, the rule is not compiled\n",
                             ruleId);
            return std::nullopt;
        }
        result.windows.insert(result.windows.end(), windows->begin(), windows->end());
    }
    // The reasons are checked in order: invalid items first, then empty books, and only then
    // exclusions that removed every time.
    if (result.windows.empty()) {
        if (invalid > 0) {
            EngineLog::Error("Rule %d: no timetable item is valid, the rule is not compiled\n", ruleId);
        } else if (flat.emptyBooks > 0) {
            EngineLog::Error("Rule %d: its timetable book is empty, the rule is not compiled\n", ruleId);
        } else {
            EngineLog::Error("Rule %d: its timetables exclude every time, the rule is not compiled\n",
                             ruleId);
        }
        return std::nullopt;
    }
    return result;
}

std::optional<time_window_t> TimetableResolver::ItemWindow(const std::optional<RefBookValue>& item) {
    // A term without an item stands for every second of the week.
    if (!item) return WholeWeek();
    const std::optional<weekly_time_t> time = ParseTime(item->value);
    if (!time) return std::nullopt;
    return WindowOf(*time);
}

std::optional<std::vector<time_window_t>> TimetableResolver::Cut(
    std::vector<time_window_t> windows,
    const std::vector<std::shared_ptr<const flat_exclusion_t>>& exclusions) {
    for (const auto& exclusion : exclusions) {
        for (const flat_term_t& excluded : exclusion->terms) {
            const std::optional<time_window_t> window = ItemWindow(excluded.item);
            if (!window) return std::nullopt;
            // The excluded term's own exclusions are cut from it first, which gives times back.
            // For example, the whole week minus (Monday to Friday minus Monday 9-10) leaves the
            // weekend plus Monday 9-10.
            const std::optional<std::vector<time_window_t>> holes = Cut({*window}, excluded.exclusions);
            if (!holes) return std::nullopt;
            // Each hole is taken from every current piece, and each cut can split a piece in two,
            // so the list can grow with each hole.
            for (const time_window_t& hole : *holes) {
                std::vector<time_window_t> next;
                for (const time_window_t& piece : windows) {
                    const std::vector<time_window_t> pieces = SubtractWindow(piece, hole);
                    next.insert(next.end(), pieces.begin(), pieces.end());
                }
                windows = std::move(next);
            }
        }
    }
    return windows;
}

}  // namespace rule_tools
