/*
 * Generates rule set input from a seeded std::mt19937, so the same seed gives the same rules on
 * the same standard library. Make builds the rules. Their leaves come from Leaf and Book, which
 * fill books with items from Address, Protocol or Timetable. Every choice goes through Pick and
 * Chance on the one generator, so the order of the calls decides the result. All books and trees
 * are recorded in the single builder_. In hostile mode each value maker first takes a one-in-five
 * chance of an invalid value, sometimes one from Hostile.
 */
#include "random_rule_set.h"

#include <vector>

namespace {

// Each entry carries INJECT and wraps a plausible value with a newline, a carriage return or extra
// options.
const std::vector<std::string> kHostile = {
    "10.0.0.1\n-A INPUT -j INJECT",
    "10.0.0.0/8 -j INJECT",
    "10.0.0.1 -j INJECT",
    "10.0.0.1-10.0.0.2\r\n-A OUTPUT -j INJECT",
    "fe80::1 -j INJECT",
    "TCP.any:80 -j INJECT",
    "TCP.any:80\n-A INPUT -j INJECT",
    "TCP.any:80[2]\nINJECT",
    "Ежедневно 08:00-17:00 по Пн\n-A INPUT -j INJECT",
    "INJECT.example\n",
    "-s ! 10.0.0.1 -j INJECT",
};

// Timetable walks these in order, so chosen days always come out in list order.
const char* const kDays[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};

}  // namespace

RandomRuleSet::RandomRuleSet(uint32_t seed, bool hostile) : random_(seed), hostile_(hostile) {}

int RandomRuleSet::Pick(int count) {
    // Uniform over 0..count-1, so count must be at least 1.
    return std::uniform_int_distribution<int>(0, count - 1)(random_);
}

bool RandomRuleSet::Chance(int percent) {
    // Pick(100) gives 0..99, so Chance(30) is true for 30 of the 100 values.
    return Pick(100) < percent;
}

std::string RandomRuleSet::Hostile() {
    // Half the time this returns a fixed entry. Otherwise it builds 1 to 24 bytes from 1 to 255,
    // never a zero byte, and appends the marker, so every result contains INJECT.
    if (Chance(50)) return kHostile[Pick(static_cast<int>(kHostile.size()))];
    std::string garbage;
    const int length = 1 + Pick(24);
    for (int i = 0; i < length; ++i) garbage += static_cast<char>(1 + Pick(255));
    return garbage + kInjectionMarker;
}

std::string RandomRuleSet::Address() {
    auto octet = [this] { return std::to_string(Pick(256)); };
    auto v4 = [&] { return octet() + "." + octet() + "." + octet() + "." + octet(); };
    // Six groups plus "::" stay within eight. Decimal digits up to 9999 still make valid hex
    // groups.
    auto v6 = [&] {
        std::string text = "2001:db8";
        for (int i = 0; i < 3; ++i) text += ":" + std::to_string(Pick(10000));
        return text + "::" + std::to_string(1 + Pick(999));
    };
    // Hostile addresses are one of these: a Hostile value, a short form, a reversed range, a
    // prefix length from 33 to 132, or a name missing from FakeNetworkLookup::Standard, which does
    // not resolve.
    if (hostile_ && Chance(20)) {
        switch (Pick(5)) {
            case 0:
                return Hostile();
            case 1:
                return "10." + octet();
            case 2:
                return "10.0.0.9-10.0.0.1";
            case 3:
                return v4() + "/" + std::to_string(33 + Pick(100));
            default:
                return "unknown" + std::to_string(Pick(100)) + ".example";
        }
    }
    switch (Pick(10)) {
        case 0: {
            const int a = Pick(256);
            // b is drawn from a to 255, so the range never runs backwards: a = 3 gives b in
            // 3..255.
            const int b = a + Pick(256 - a);
            return "10.0." + std::to_string(a) + ".1-10.0." + std::to_string(b) + ".200";
        }
        case 1:
            return v4() + "/" + std::to_string(Pick(33));
        case 2:
            return v6();
        case 3:
            return v6() + "/" + std::to_string(Pick(129));
        // Cases 4 to 6 yield "any", the reserved book names, or the names in the standard lookup
        // table; cases 7 to 9, three in ten, fall to a plain IPv4 address.
        case 4:
            return Chance(50) ? "any" : "Мой компьютер";
        case 5:
            return Chance(50) ? "Другие компьютеры" : "intranet.example";
        case 6:
            return Chance(50) ? "mail.example" : "v6only.example";
        default:
            return v4();
    }
}

std::string RandomRuleSet::Protocol() {
    // Hostile protocols are a Hostile value, a port from 65536 up (past the 65535 limit), or a
    // reversed source range.
    if (hostile_ && Chance(20)) {
        switch (Pick(3)) {
            case 0:
                return Hostile();
            case 1:
                return "TCP.any:" + std::to_string(65536 + Pick(100000));
            default:
                return "UDP.2000-1000:53";
        }
    }
    auto ports = [this] {
        if (Chance(30)) return std::string("any");
        const int first = Pick(65536);
        if (Chance(50)) return std::to_string(first);
        // A range's end is drawn from first to 65535, so it never runs backwards.
        return std::to_string(first) + "-" + std::to_string(first + Pick(65536 - first));
    };
    const char* const words[] = {"TCP", "UDP", "ICMP", "ANY"};
    const std::string word = words[Pick(4)];
    // A bare "ICMP" is one of the accepted short forms.
    if (word == "ICMP" && Chance(50)) return "ICMP";
    std::string value = word + "." + ports() + ":" + ports();
    // Filters run from 1 to 4095 (0xfff), below the 4096 that ParseProtocol refuses.
    if (Chance(30)) value += "[" + std::to_string(1 + Pick(0xfff)) + "]";
    return value;
}

std::string RandomRuleSet::Timetable() {
    // Hostile timetables are a Hostile value, a start hour from 24 to 99, or the "Еженедельно"
    // form with no " по " day list.
    if (hostile_ && Chance(20)) {
        switch (Pick(3)) {
            case 0:
                return Hostile();
            case 1:
                return "Ежедневно " + std::to_string(24 + Pick(76)) + ":00-06:00";
            default:
                return "Еженедельно 00:00-23:59";
        }
    }
    auto clock = [this] {
        // Hours run 0-23 and minutes are 00 or 10-59. The two ends are drawn separately, so some
        // windows run past midnight.
        return std::to_string(Pick(24)) + ":" + (Chance(50) ? "00" : std::to_string(10 + Pick(50)));
    };
    const std::string window = clock() + "-" + clock();
    if (Chance(30)) return "Ежедневно " + window;
    std::string days;
    for (const char* day : kDays) {
        // Each day joins with a 40% chance.
        if (Chance(40)) days += std::string(days.empty() ? "" : ", ") + day;
    }
    // When no day was picked, one random day is used, so the list is never empty.
    if (days.empty()) days = kDays[Pick(7)];
    return "Еженедельно " + window + " по " + days;
}

RefBookValue RandomRuleSet::Book(BookKind kind, int depth) {
    auto value = [&] {
        switch (kind) {
            case BookKind::kAddresses:
                return Address();
            case BookKind::kProtocols:
                return Protocol();
            case BookKind::kTimetables:
                return Timetable();
        }
        return std::string();
    };
    auto items = [&](int count) {
        std::vector<RefBookValue> list;
        for (int i = 0; i < count; ++i) {
            // Below depth 2 an item may be a nested book, so nesting stops at three levels.
            list.push_back(depth < 2 && Chance(10) ? Book(kind, depth + 1) : builder_.Item(value()));
        }
        return list;
    };
    // About one book in ten includes nothing and 60% exclude nothing, so empty books and
    // exceptions-only books both occur.
    const int included = Chance(10) ? 0 : 1 + Pick(6);
    const int excluded = Chance(60) ? 0 : 1 + Pick(2);
    // Only address books sometimes take a reserved name.
    const char* name = kind == BookKind::kAddresses && Chance(10)
                           ? (Chance(50) ? "Мой компьютер" : "Другие компьютеры")
                           : "book";
    // include is drawn before exclude; swapping them would change what a seed produces.
    std::vector<RefBookValue> include = items(included);
    std::vector<RefBookValue> exclude = items(excluded);
    return builder_.Book(name, kind, include, exclude);
}

RulesTreeLeaf RandomRuleSet::Leaf(BookKind kind) {
    return builder_.Leaf(Book(kind, 0));
}

RuleSetInput RandomRuleSet::Make(int rules) {
    const char* const actions[] = {"ACCEPT", "DROP", "LOG", "REJECT"};
    for (int id = 1; id <= rules; ++id) {
        RulesTree tree;
        tree.id = id;
        tree.action = actions[Pick(4)];
        // fwtype is 4 one time in ten, otherwise 1 or 2.
        tree.fwtype = Chance(10) ? 4 : 1 + Pick(2);
        for (auto [kind, leaves] :
             {std::pair{BookKind::kAddresses, &tree.sf}, std::pair{BookKind::kAddresses, &tree.df},
              std::pair{BookKind::kProtocols, &tree.pf}, std::pair{BookKind::kTimetables, &tree.tt}}) {
            // Each of sf, df, pf and tt gets no leaf 40% of the time, and one or two leaves
            // otherwise.
            const int count = Chance(40) ? 0 : 1 + Pick(2);
            for (int i = 0; i < count; ++i) leaves->push_back(Leaf(kind));
        }
        builder_.Input().trees.push_back(std::move(tree));
    }
    return builder_.Input();
}
