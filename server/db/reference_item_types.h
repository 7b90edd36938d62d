#pragma once

// Item types of reference-book items (referencebook.itemtype).
enum ReferenceItemTypes : int {
    kItemAddresses = 0,
    kItemProtocols = 1,
    kItemTimetables = 2,
};

// The reserved address books, shipped with the database: the engine knows them by these names (this
// computer's own addresses, every other address), the console's port-hiding rules by these ids.
struct reserved_book_t {
    int id;
    const char* name;
};
inline constexpr reserved_book_t kReservedBooks[] = {{0, "Мой компьютер"}, {1, "Другие компьютеры"}};

// The name of the reserved book with this id, or nullptr for any other id.
inline constexpr const char* ReservedBookName(int id) {
    for (const reserved_book_t& reserved : kReservedBooks) {
        if (reserved.id == id) return reserved.name;
    }
    return nullptr;
}

// Link types (links.linktype). Rule ids and book ids are separate counters whose values overlap, so
// links.src names a book only for the book link types and a rule only for the rule link types.
enum ReferenceItemLinkTypes : int {
    // From a named book to its members.
    kLinkAddressesIncluded = 1,
    kLinkAddressesExcluded = 2,
    kLinkProtocolsIncluded = 4,
    kLinkProtocolsExcluded = 8,
    kLinkTimetablesIncluded = 16,
    kLinkTimetablesExcluded = 32,
    // From a rule to the items it uses.
    kLinkRuleSource = 64,
    kLinkRuleDestination = 128,
    kLinkRuleProtocols = 256,
    kLinkRuleTimetables = 512,
};

// The link types of a book's included and excluded members; -1 for an unknown item type.
inline constexpr int IncludedLinkType(int itemtype) {
    return itemtype >= kItemAddresses && itemtype <= kItemTimetables ? 1 << (2 * itemtype) : -1;
}
inline constexpr int ExcludedLinkType(int itemtype) {
    return itemtype >= kItemAddresses && itemtype <= kItemTimetables ? 2 << (2 * itemtype) : -1;
}

// SQL lists of the link types, for "linktype IN (...)".
inline constexpr const char* kBookLinkTypesSql = "1, 2, 4, 8, 16, 32";
inline constexpr const char* kRuleLinkTypesSql = "64, 128, 256, 512";
