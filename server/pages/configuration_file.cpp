/*
 * Converts the firewall's books and rules to and from the exchange JSON format. The writers give
 * each book and rule its id plus one, and turn protocol items into display text with the exact
 * stored value beside it; GetProtocolValue and GetGommandsValue parse display text back into
 * stored values. ReadConfiguration parses a file and hands it to configuration_reader_t. The
 * reader reads every kind of book before the rules, because a rule's ids are checked against the
 * books already read, and reads the mode last. The first error stops reading and names the place
 * in the file where it occurred.
 */
#include "configuration_file.h"

#include "input_checks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include "json_text.h"
#include "json_values.h"
#include "reference_item_types.h"
#include "rule_action.h"
#include "server_log.h"

namespace {

// Deeper nesting than any console builds; it keeps a hostile file from exhausting the stack.
constexpr int kMaxDepth = 32;

// Indexed by item type: each entry is both the file's key for that kind of book and the prefix of
// its error messages.
const char* const kBookKeys[] = {"Addresses", "Protocols", "TimeTables"};

// One bit of a protocol item's mask and the name that display text uses for it.
struct command_t {
    int bit;
    const char* name;
};

// In the order the display text lists them.
const command_t kCommands[] = {{0x1, "OPTIONS"}, {0x8, "POST"},   {0x40, "DELETE"},
                               {0x2, "GET"},     {0x10, "PUT"},   {0x80, "TRACE"},
                               {0x4, "HEAD"},    {0x20, "PATCH"}, {0x100, "CONNECT"}};
// These bits lie above the commands' bits, so commands and mobile codes share one mask.
const command_t kMobileCodes[] = {{0x200, "JavaScript"}, {0x400, "PDF"}, {0x800, "Flash"}};

// The text before a "[number]" part, the number going to `mask`; the text as it is when it has none.
QString CutMask(const QString& text, int& mask) {
    // A '[' at the very start, or none at all, leaves the text whole. A bracketed part that is not
    // an integer does too, and leaves `mask` untouched. Example: "1024:80[2]" sets mask to 2 and
    // returns "1024:80".
    const int open = text.indexOf('[');
    const int close = open >= 1 ? text.indexOf(']', open) : -1;
    if (close < 0) return text;
    bool ok = false;
    const int number = text.mid(open + 1, close - open - 1).toInt(&ok);
    if (!ok) return text;
    mask = number;
    return text.left(open);
}

// Such a port is left out of the display text, so "TCP.any:any" shows as just "TCP".
bool IsAnyPort(const QString& port) {
    return port.isEmpty() || port == QLatin1String("any");
}

// "TCP с 1024 на 80 Запрещенные команды: GET" for TCP.1024:80[2].
QString ProtocolDisplayText(const QString& value) {
    // Only the part before the first dot names the protocol. ICMP returns at once, so its ports
    // and mask are never read. Example: "udp" has no dot, its ports are empty, and the text is
    // "UDP".
    const int dot = value.indexOf('.');
    const QString protocol = (dot < 0 ? value : value.left(dot)).toUpper();
    if (protocol == QLatin1String("ICMP")) return protocol;
    int mask = 0;
    const QString ports = CutMask(dot < 0 ? QString() : value.mid(dot + 1), mask);
    const int colon = ports.indexOf(':');
    const QString source = colon < 0 ? ports : ports.left(colon);
    const QString destination = colon < 0 ? QString() : ports.mid(colon + 1);
    QString text = protocol;
    if (!IsAnyPort(source)) text += QStringLiteral(" с ") + source;
    if (!IsAnyPort(destination)) text += QStringLiteral(" на ") + destination;
    const QString commands = US::GetStringCommands(mask);
    if (!commands.isEmpty()) text += ' ' + commands;
    return text;
}

// The exact stored value, written beside "Value" for every protocol item (read from its display text
// alone, an item gets another protocol, ports or name) and whenever "Value" shows a name for an empty
// value. Older readers do not know the key and read "Value" as before; this reader takes the stored
// value when "Value" is still what it shows.
const char* const kStoredValueKey = "StoredValue";

// What "Value" shows of a book or item: protocol items (not named books) as display text, an empty
// value as the name.
QString ShownValue(const ReferenceBookValue& book, bool protocols) {
    // Example: the item "TCP.any:80" shows as "TCP на 80", while a named book shows its value
    // unchanged.
    if (book.value.isEmpty()) return book.name;
    return protocols && !book.visible ? ProtocolDisplayText(book.value) : book.value;
}

void InsertValue(const ReferenceBookValue& book, bool protocols, QJsonObject& object) {
    const QString shown = ShownValue(book, protocols);
    object.insert("Value", shown);
    // StoredValue is written whenever "Value" differs from what is stored, as for an empty value
    // shown as its name. It is also written for every protocol item, even when its display text
    // happens to equal its value.
    if (shown != book.value || (protocols && !book.visible)) {
        object.insert(QLatin1String(kStoredValueKey), book.value);
    }
}

// Ids are written one higher than stored. Content and Exceptions start null and stay so unless
// SerializeMembers finds members.
QJsonObject BookHeader(const ReferenceBookValue& book) {
    return {{"Id", book.id + 1},
            {"Name", book.name},
            {"Visible", book.visible},
            {"Content", QJsonValue::Null},
            {"Exceptions", QJsonValue::Null}};
}

// `serialize` is applied to each member, so nested books are written the same way as the top one;
// an empty list keeps its null.
template <typename Serialize>
void SerializeMembers(const ReferenceBookValue& book, QJsonObject& object, Serialize serialize) {
    const std::pair<const QList<ReferenceBookValue>*, const char*> lists[] = {
        {&book.content, "Content"}, {&book.exceptions, "Exceptions"}};
    for (const auto& [members, key] : lists) {
        if (members->isEmpty()) continue;
        QJsonArray array;
        for (const ReferenceBookValue& member : *members) array.append(serialize(member));
        object.insert(QLatin1String(key), array);
    }
}

// Rules name their books only by id, written one higher than stored, as in BookHeader.
QJsonArray Ids(const QList<ReferenceBookValue>& books) {
    QJsonArray ids;
    for (const ReferenceBookValue& book : books) ids.append(book.id + 1);
    return ids;
}

// Reads one exchange file, remembering where it is for the messages.
class configuration_reader_t {
  public:
    // Reading fills `configuration` in place, so after a failure it holds whatever was read before
    // the error.
    explicit configuration_reader_t(configuration_t& configuration) : configuration_(configuration) {}

    // Books come first because ReadRules accepts only ids that ReadBooks recorded in ids_. Reading
    // stops at the first failure.
    bool Read(const QJsonObject& root) {
        for (int itemtype = kItemAddresses; itemtype <= kItemTimetables; ++itemtype) {
            if (!ReadBooks(root, itemtype)) return false;
        }
        return ReadRules(root) && ReadMode(root);
    }

    // Set by Fail to "where: what" when Read returns false, e.g. "Addresses[2].Content[0]: not an
    // object".
    QString error;

  private:
    // Always returns false, so a check can fail with a single return Fail(...).
    bool Fail(const QString& where, const QString& what) {
        error = where + ": " + what;
        return false;
    }

    // A list under `key` of `object`: absent and null are empty; anything but an array is an error.
    bool List(const QJsonObject& object, const char* key, const QString& where, QJsonArray& list) {
        // On absent or null, `list` is left as the caller made it, which is empty.
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) return true;
        if (!value.isArray()) return Fail(where, QStringLiteral("not a list"));
        list = value.toArray();
        return true;
    }

    // Only named books are kept at the top level; a stray item is logged and skipped rather than
    // failing the file. References are checked after the whole list is read, so a book may refer
    // to one listed after it.
    bool ReadBooks(const QJsonObject& root, int itemtype) {
        const QString key = QLatin1String(kBookKeys[itemtype]);
        QJsonArray elements;
        if (!List(root, kBookKeys[itemtype], key, elements)) return false;
        QList<ReferenceBookValue>& books = configuration_.books[itemtype];
        QSet<int> ids;
        for (int i = 0; i < elements.size(); ++i) {
            const QString where = key + '[' + QString::number(i) + ']';
            QList<ReferenceBookValue> read;
            if (!ReadBook(elements[i], itemtype, where, 0, read)) return false;
            for (const ReferenceBookValue& book : read) {
                if (!book.visible) {
                    qCDebug(lcServerPages).noquote()
                        << where + ": an item outside every book, skipping the item";
                    continue;
                }
                // Ids must be unique within one kind of book; the same id may appear in another
                // kind.
                if (ids.contains(book.id)) {
                    return Fail(where, QStringLiteral("a second book with \"Id\" %1").arg(book.id));
                }
                ids.insert(book.id);
                books.append(book);
            }
        }
        for (int i = 0; i < books.size(); ++i) {
            if (!CheckReferences(books[i], ids, key + '[' + QString::number(i) + ']')) return false;
        }
        // Recorded only when the whole kind of book was read, for ReadRules to check against.
        ids_[itemtype] = ids;
        return true;
    }

    // One book object and its members; a protocol item whose display text stands for two stored
    // values gives two books.
    bool ReadBook(const QJsonValue& element, int itemtype, const QString& where, int depth,
                  QList<ReferenceBookValue>& read) {
        // Each level of Content or Exceptions adds one to `depth`; past kMaxDepth, reading stops.
        if (depth > kMaxDepth) return Fail(where, QStringLiteral("books nested too deep"));
        if (!element.isObject()) return Fail(where, QStringLiteral("not an object"));
        const QJsonObject object = element.toObject();
        ReferenceBookValue book;
        book.itemtype = itemtype;
        // An object without a boolean "Visible" is read as an item, which needs no id.
        book.visible = object.value("Visible").toBool(false);
        if (book.visible) {
            const std::optional<int> id = json_values::StrictInt(object.value("Id"));
            if (!id) return Fail(where, QStringLiteral("a named book without an integer \"Id\""));
            book.id = *id;
        }
        const QJsonValue name = object.value("Name");
        if (name.isString()) book.name = name.toString();
        const QString value = json_values::ToText(object.value("Value"));
        const std::optional<QString> stored = StoredValue(object, book, value);
        // A nested named book's Content and Exceptions are not read here. They are read where the
        // book is defined at the top level, which CheckReferences requires it to be.
        if (depth > 0 && book.visible) {
            // A named book inside another one: only a reference, its members are its own.
            read.append(book);
            return true;
        }
        // Members are read before the checks below, so an error deep inside a book is reported
        // before one in the book's own name or value.
        const std::pair<const char*, QList<ReferenceBookValue>*> lists[] = {{"Content", &book.content},
                                                                            {"Exceptions", &book.exceptions}};
        for (const auto& [key, members] : lists) {
            const QString inner = where + '.' + QLatin1String(key);
            QJsonArray elements;
            if (!List(object, key, inner, elements)) return false;
            for (int i = 0; i < elements.size(); ++i) {
                if (!ReadBook(elements[i], itemtype, inner + '[' + QString::number(i) + ']', depth + 1,
                              *members)) {
                    return false;
                }
            }
        }
        if (!input_checks::IsSingleLineText(book.name) || !input_checks::IsSingleLineText(value) ||
            (stored && !input_checks::IsSingleLineText(*stored))) {
            return Fail(where, QStringLiteral("a name or value of more than one line"));
        }
        // A named book is listed and picked by its name: one that the console would not give a book is
        // refused, rather than stored blank or renamed after its value by this import or the next one.
        if (book.visible && !input_checks::IsName(name.isString() ? book.name : stored.value_or(value))) {
            return Fail(where, QStringLiteral("a named book without a name"));
        }
        // An accepted stored value is used as it is and gives one book, never split; it also
        // stands in for a missing name.
        if (stored) {
            book.value = *stored;
            if (!name.isString()) book.name = *stored;
            read.append(book);
            return true;
        }
        // Without a stored value, a protocol item's display text is parsed back and may give two
        // books (see GetProtocolValue); other values are taken as they are.
        const QStringList values =
            itemtype == kItemProtocols && !book.visible ? US::GetProtocolValue(value) : QStringList{value};
        for (const QString& stored : values) {
            ReferenceBookValue copy = book;
            copy.value = stored;
            // A missing name, or an empty name on a protocol item, becomes each copy's stored
            // value.
            if (!name.isString() || (itemtype == kItemProtocols && copy.name.isEmpty())) copy.name = stored;
            read.append(copy);
        }
        return true;
    }

    // The stored value written beside `shown`, when "Value" still shows it; nothing otherwise (an older
    // file, or one whose display text was changed since), and the display text is read as it always was.
    static std::optional<QString> StoredValue(const QJsonObject& object, const ReferenceBookValue& book,
                                              const QString& shown) {
        // Example: StoredValue "TCP.any:80" is taken only while "Value" is still "TCP на 80". If
        // "Value" was edited to "TCP на 443", the display text is parsed instead and gives
        // "TCP.any:443".
        const QJsonValue carried = object.value(QLatin1String(kStoredValueKey));
        if (!carried.isString()) return std::nullopt;
        ReferenceBookValue exported = book;
        exported.value = carried.toString();
        if (ShownValue(exported, book.itemtype == kItemProtocols) != shown) return std::nullopt;
        return exported.value;
    }

    // Every named book inside `book` must be one that the file defines.
    bool CheckReferences(const ReferenceBookValue& book, const QSet<int>& ids, const QString& where) {
        // Only unnamed members are walked into; a named member is a reference whose own members
        // are checked where it is defined.
        const std::pair<const QList<ReferenceBookValue>*, const char*> lists[] = {
            {&book.content, "Content"}, {&book.exceptions, "Exceptions"}};
        for (const auto& [members, key] : lists) {
            for (int i = 0; i < members->size(); ++i) {
                const ReferenceBookValue& member = members->at(i);
                const QString inner = where + '.' + QLatin1String(key) + '[' + QString::number(i) + ']';
                if (member.visible && !ids.contains(member.id)) {
                    return Fail(inner, QStringLiteral("book \"Id\" %1 is not defined").arg(member.id));
                }
                if (!member.visible && !CheckReferences(member, ids, inner)) return false;
            }
        }
        return true;
    }

    // Each of a rule's id lists must name books already read for that kind. The rule keeps only
    // the ids and item type, no other field of the books.
    bool ReadRules(const QJsonObject& root) {
        QJsonArray elements;
        if (!List(root, "Rules", "Rules", elements)) return false;
        for (int i = 0; i < elements.size(); ++i) {
            const QString where = "Rules[" + QString::number(i) + ']';
            if (!elements[i].isObject()) return Fail(where, QStringLiteral("not an object"));
            const QJsonObject object = elements[i].toObject();
            AdvancedRuleValue rule;
            rule.fwtype = json_values::ToInt(object.value("FilterType"));
            // The default rules are the product's own: every import makes them anew.
            if (rule.fwtype == 4) continue;
            rule.name = json_values::ToText(object.value("Name"));
            if (!input_checks::IsSingleLineText(rule.name)) {
                return Fail(where, QStringLiteral("a name of more than one line"));
            }
            // Codes other than 1 and 2, including a missing one, read as the log action.
            rule.action = GetActionString(json_values::ToInt(object.value("Action")));
            const int mode = json_values::ToInt(object.value("Mode"));
            // 2 reads as private, 4 as protected, and anything else, a missing Mode included, as
            // public.
            rule.fwmode = mode == 2 ? kNetModePrivate : mode == 4 ? kNetModeProtected : kNetModePublic;
            // A rule without a boolean IsEnabled is read as disabled.
            rule.enabled = object.value("IsEnabled").toBool(false);
            rule.order = json_values::ToInt(object.value("Order"));
            const std::tuple<const char*, int, QList<ReferenceBookValue>*> lists[] = {
                {"SourceAddressIds", kItemAddresses, &rule.src},
                {"DestinationAddressIds", kItemAddresses, &rule.dst},
                {"ProtocolIds", kItemProtocols, &rule.protocols},
                {"TimeTableIds", kItemTimetables, &rule.timetables},
            };
            for (const auto& [key, itemtype, books] : lists) {
                const QString inner = where + '.' + QLatin1String(key);
                QJsonArray ids;
                if (!List(object, key, inner, ids)) return false;
                for (const QJsonValue& value : ids) {
                    const std::optional<int> id = json_values::StrictInt(value);
                    if (!id) return Fail(inner, QStringLiteral("not a list of integers"));
                    if (!ids_[itemtype].contains(*id)) {
                        return Fail(inner, QStringLiteral("book \"Id\" %1 is not defined").arg(*id));
                    }
                    ReferenceBookValue book;
                    book.id = *id;
                    book.itemtype = itemtype;
                    books->append(book);
                }
            }
            configuration_.rules.append(rule);
        }
        return true;
    }

    // A missing Mode keeps the default that ReadConfiguration reset; a present one must be an
    // integer.
    bool ReadMode(const QJsonObject& root) {
        const QJsonValue value = root.value("Mode");
        if (value.isUndefined()) return true;
        const std::optional<int> mode = json_values::StrictInt(value);
        if (!mode) return Fail(QStringLiteral("Mode"), QStringLiteral("not an integer"));
        // Any mode that the file does not name plainly blocks everything rather than guessing.
        configuration_.mode =
            *mode >= kNetModePublic && *mode <= kNetModeFirewallOff ? NetModeType(*mode) : kNetModeFullBlock;
        return true;
    }

    configuration_t& configuration_;
    // The ids read so far, one set per kind of book, indexed by item type like kBookKeys.
    QSet<int> ids_[3];
};

}  // namespace

namespace US {

// Writes a book and its members with no protocol handling. Values are shown as stored, except an
// empty one, which shows its name and gets a StoredValue beside it.
QJsonObject SerializeRef(const ReferenceBookValue& book) {
    QJsonObject object = BookHeader(book);
    InsertValue(book, false, object);
    SerializeMembers(book, object, &SerializeRef);
    return object;
}

// Like SerializeRef, but unnamed books anywhere inside are written as protocol display text with
// their StoredValue.
QJsonObject SerializeProtocolRef(const ReferenceBookValue& book) {
    QJsonObject object = BookHeader(book);
    // A named book's value is its own text, written as it is; an item's value becomes display text.
    InsertValue(book, true, object);
    SerializeMembers(book, object, &SerializeProtocolRef);
    return object;
}

// Zero or negative gives no text. Example: mask 0x2|0x400 gives "Запрещенные команды: GET
// Запрещенные мобильные коды: PDF". Trimming drops the trailing space when there are no mobile
// codes.
QString GetStringCommands(int mask) {
    if (mask <= 0) return QString();
    QStringList commands;
    for (const command_t& command : kCommands) {
        if (mask & command.bit) commands.append(QLatin1String(command.name));
    }
    QStringList mobileCodes;
    for (const command_t& code : kMobileCodes) {
        if (mask & code.bit) mobileCodes.append(QLatin1String(code.name));
    }
    QString text;
    if (!commands.isEmpty()) text += QStringLiteral("Запрещенные команды: ") + commands.join(',') + ' ';
    if (!mobileCodes.isEmpty())
        text += QStringLiteral("Запрещенные мобильные коды: ") + mobileCodes.join(',');
    return text.trimmed();
}

QJsonObject SerializeRule(const AdvancedRuleValue& rule) {
    // Only modes from Public to Protected become a bit, 1 shifted left by the mode; any other mode
    // is written as 0.
    const int modeBit =
        rule.fwmode >= kNetModePublic && rule.fwmode <= kNetModeProtected ? 1 << rule.fwmode : 0;
    return {{"Id", rule.id + 1},
            {"Action", GetNumAction(rule.action)},
            {"FilterType", rule.fwtype},
            {"IsEnabled", rule.enabled},
            {"Mode", modeBit},
            {"Name", rule.name},
            {"Order", rule.order},
            {"SourceAddressIds", Ids(rule.src)},
            {"DestinationAddressIds", Ids(rule.dst)},
            {"ProtocolIds", Ids(rule.protocols)},
            {"TimeTableIds", Ids(rule.timetables)}};
}

// Uses the same range as ReadMode, so a mode outside it is exported as full block, just as it
// would be read back.
int ExportedMode(NetModeType mode) {
    return mode >= kNetModePublic && mode <= kNetModeFirewallOff ? int(mode) : int(kNetModeFullBlock);
}

// Every name found anywhere in the text, in any case, sets its bit; e.g. "Запрещенные команды:
// GET,HEAD" gives 0x2|0x4 = 6.
int GetGommandsValue(const QString& text) {
    int mask = 0;
    for (const command_t& command : kCommands) {
        if (text.contains(QLatin1String(command.name), Qt::CaseInsensitive)) mask |= command.bit;
    }
    for (const command_t& code : kMobileCodes) {
        if (text.contains(QLatin1String(code.name), Qt::CaseInsensitive)) mask |= code.bit;
    }
    return mask;
}

QStringList GetProtocolValue(const QString& text) {
    // Any mention of icmp wins and gives a value with no ports or mask. Otherwise the protocol is
    // UDP only when named, and TCP by default.
    if (text.contains(QLatin1String("icmp"), Qt::CaseInsensitive)) return {QStringLiteral("ICMP")};
    const QString protocol = text.contains(QLatin1String("udp"), Qt::CaseInsensitive) ? QStringLiteral("UDP")
                                                                                      : QStringLiteral("TCP");
    const int mask = GetGommandsValue(text);
    const QString suffix = mask > 0 ? '[' + QString::number(mask) + ']' : QString();
    // Returns the word after `marker`, up to the next space or the end; it is empty when the
    // marker is absent or a space follows it.
    auto portAfter = [&](const QString& marker) {
        const int at = text.indexOf(marker);
        if (at < 0) return QString();
        const int start = at + marker.size();
        const int space = text.indexOf(' ', start);
        return text.mid(start, space < 0 ? -1 : space - start);
    };
    auto port = [](const QString& text) { return text.isEmpty() ? QStringLiteral("any") : text; };
    const QString from = QStringLiteral(" с ");
    const QString to = QStringLiteral(" на ");
    // Example: "TCP с 1024 на 80 Запрещенные команды: GET" gives "TCP.1024:80[2]", the value that
    // ProtocolDisplayText shows that way.
    if (text.contains(from) || text.contains(to)) {
        return {protocol + '.' + port(portAfter(from)) + ':' + port(portAfter(to)) + suffix};
    }
    // Without the markers, a colon may give one port meant for either side. In "TCP Запрещенные
    // команды: GET" a space follows the colon, so no port is found and the value is
    // "TCP.any:any[2]".
    const int colon = text.indexOf(':');
    if (colon < 0) return {protocol + ".any:any" + suffix};
    const QString single = portAfter(QStringLiteral(":"));
    if (single.isEmpty()) return {protocol + ".any:any" + suffix};
    // A lone port is ambiguous, so e.g. "TCP:80" gives both "TCP.any:80" and "TCP.80:any".
    return {protocol + ".any:" + single + suffix, protocol + '.' + single + ":any" + suffix};
}

bool ReadConfiguration(const QByteArray& text, configuration_t& configuration, QString& error) {
    // Anything but a non-empty JSON object is refused with kEmptyJson before `configuration` is
    // touched.
    const QJsonDocument document = json_text::Parse(text);
    if (!document.isObject() || document.object().isEmpty()) {
        error = QLatin1String(kEmptyJson);
        return false;
    }
    // Reset first, so nothing of an earlier configuration survives; on failure it may still hold
    // part of the file.
    configuration = configuration_t();
    configuration_reader_t reader(configuration);
    if (reader.Read(document.object())) return true;
    error = reader.error;
    return false;
}

}  // namespace US

// 1 for drop, 2 for accept, 0 for anything else; GetActionString reads 0 back as log.
int GetNumAction(const QString& action) {
    if (action == QLatin1String(rule_action::kDrop)) return 1;
    if (action == QLatin1String(rule_action::kAccept)) return 2;
    return 0;
}

QString GetActionString(int code) {
    switch (code) {
        case 1:
            return QLatin1String(rule_action::kDrop);
        case 2:
            return QLatin1String(rule_action::kAccept);
        default:
            return QLatin1String(rule_action::kLog);
    }
}
