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

}  // namespace net_protocol
