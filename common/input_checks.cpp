#include "input_checks.h"

namespace input_checks {

bool IsSingleLineText(const QString& text) {
    for (const QChar c : text) {
        switch (c.unicode()) {
            case 0x0000:
            case 0x000A:  // line feed
            case 0x000B:  // vertical tab
            case 0x000C:  // form feed
            case 0x000D:  // carriage return
            case 0x0085:  // next line
            case 0x2028:  // line separator
            case 0x2029:  // paragraph separator
                return false;
        }
    }
    return true;
}

bool IsName(const QString& text) {
    return IsSingleLineText(text) && !text.trimmed().isEmpty();
}

}  // namespace input_checks
