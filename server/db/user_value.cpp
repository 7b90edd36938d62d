/*
 * Keeps the three known role numbers and maps any other to -1, and compares logins after trimming
 * and case-folding both.
 */
#include "user_value.h"

namespace net_protocol {

int GetRoleById(int id) {
    switch (id) {
        case 1:
        case 2:
        case 4:
            return id;
        default:
            return -1;
    }
}

bool IsSameLogin(const QString& first, const QString& second) {
    return first.trimmed().toCaseFolded() == second.trimmed().toCaseFolded();
}

}  // namespace net_protocol
