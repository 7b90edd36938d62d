#include <gtest/gtest.h>

#include <vector>

#include "audit_hash.h"

namespace {

struct HashCase {
    int code;
    int user;
    QString object;
    QString argument;
    QString expected;  // computed outside the product (Python hashlib over the UTF-8 text)
};

TEST(AuditHash, MatchesTheFormatBothDaemonsWrite) {
    const std::vector<HashCase> cases = {
        {49, -1, "Система", "", "A25AA60BF0137FFAF9B65205C364261A"},  // the engine's own start row
        {9, -1, "Система", "Защищённая сеть", "7A735A314CDC095317664AA7E9662859"},
        {28, 12, "ivan", "Пётр ёлка", "CD147895B9CB27E721683E441B47116E"},
        // Placeholders inside the texts are data, not something to substitute.
        {7, 3, "admin", "%1", "60084A17A8C8E2A0B077A9915E1B809D"},
        {16, 2, "%4 rule", "%1;%2", "39E910951438CE0382D04171E9B36764"},
        {3, -1, "it's", "%4", "C2D777CF44BAC6E1CA031BD411B2C07D"},
        // Semicolons are not escaped: "1;-1;a;b;".
        {1, -1, "a;b", "", "306AE3089CF4DEFD1CADFB296156251C"},
        {42, 5, "", "", "9FEE316F69B01CF1671634426E4D6E08"},
        {42, 5, QString(), QString(), "9FEE316F69B01CF1671634426E4D6E08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.object + "|" + c.argument).toStdString());
        EXPECT_EQ(audit_hash::RecordHash(c.code, c.user, c.object, c.argument), c.expected);
    }
}

}  // namespace
