/*
 * Moves the whole configuration between the database stores and the exchange file. Export loads
 * each type's root books and their members, then serialises them. It then writes the rules, with
 * their book references cut down to the books written, and finally the mode. Import has
 * US::ReadConfiguration check the file first. configuration_store_t then writes books, rules and
 * mode through the single writer of ReplaceConfiguration, translating the file's ids to the new
 * database ids. Both hold TransferLock for their whole run, including notification and audit.
 */
#include "configuration_transfer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <mutex>

#include "configuration_file.h"
#include "configuration_store.h"
#include "configuration_writer.h"
#include "fs_wrapper.h"
#include "ref_book_store.h"
#include "reference_item_types.h"
#include "rule_action.h"
#include "rule_store.h"
#include "rules_page.h"
#include "server_log.h"
#include "server_register_audit_event.h"
#include "settings_store.h"

namespace {

// One message for every store failure, whichever read or write failed.
const QString kInternalError = QStringLiteral("Internal error.");
// Indexed by item type, the same index used by configuration_t::books and by the loops from
// kItemAddresses to kItemTimetables, so the order of the keys must follow those constants.
const char* const kBookKeys[] = {"Addresses", "Protocols", "TimeTables"};
const QString kDefaultRuleName = QStringLiteral("Действие по умолчанию");

// Members of members are loaded this deep at most; no console builds deeper books.
constexpr int kMaxDepth = 32;

// A function-local static, built on first use without races, and shared by Export and Import of
// every ConfigurationTransfer instance.
std::mutex& TransferLock() {
    static std::mutex lock;
    return lock;
}

// The default action of each network mode, as every import makes them anew.
QList<AdvancedRuleValue> DefaultRules() {
    // Public and private modes drop by default, and protected accepts. There is one rule per mode,
    // each with empty book lists, so MapIds never fails on them.
    const std::pair<const char*, int> defaults[] = {{rule_action::kDrop, kNetModePublic},
                                                    {rule_action::kDrop, kNetModePrivate},
                                                    {rule_action::kAccept, kNetModeProtected}};
    QList<AdvancedRuleValue> rules;
    for (const auto& [action, fwmode] : defaults) {
        AdvancedRuleValue rule;
        rule.name = kDefaultRuleName;
        rule.action = QLatin1String(action);
        rule.enabled = true;
        rule.fwmode = fwmode;
        rule.fwtype = 4;
        rules.append(rule);
    }
    return rules;
}

// Loads the members of `book`, and those of its inline items, from the database. Named books among
// the members stay references: their members are written with their own entry of the file.
bool LoadMembers(RefBookStore& refBooks, ReferenceBookValue& book, QSet<int>& path, int depth) {
    // GetRefBookMembers fills both lists. The book's id joins `path` only now and leaves it on
    // return, so `path` holds exactly the chain from the root. A book reached along two branches
    // is therefore loaded on each branch, and only a loop back into the chain is cut.
    if (!refBooks.GetRefBookMembers(book.id, book.content, book.exceptions)) return false;
    path.insert(book.id);
    for (QList<ReferenceBookValue>* members : {&book.content, &book.exceptions}) {
        for (ReferenceBookValue& member : *members) {
            if (member.visible) continue;
            // With the root at depth 0, a call at depth 32 still loads its own book's members but
            // loads none of theirs. The skipped item is still written, only without members loaded
            // for it.
            if (path.contains(member.id) || depth >= kMaxDepth) {
                qCWarning(lcServerPages)
                    << "Item" << member.id << "is linked in a circle or too deep, skipping its members";
                continue;
            }
            // A failed read anywhere aborts the whole export. `path` is then left unbalanced, but
            // Export gives each root a new set.
            if (!LoadMembers(refBooks, member, path, depth + 1)) return false;
        }
    }
    path.remove(book.id);
    return true;
}

// Keeps only the books that the file defines, so that every reference of the file resolves.
QList<ReferenceBookValue> Exported(const QList<ReferenceBookValue>& books, const QSet<int>& defined,
                                   const AdvancedRuleValue& rule) {
    // Any referenced id outside `defined` would make ReadConfiguration refuse the whole file. Such
    // links are dropped with a warning, and the rest of the rule is kept.
    QList<ReferenceBookValue> kept;
    for (const ReferenceBookValue& book : books) {
        if (defined.contains(book.id)) {
            kept.append(book);
        } else {
            qCWarning(lcServerPages) << "Rule" << rule.id << "links item" << book.id
                                     << "which is no named book of its kind, skipping the link";
        }
    }
    return kept;
}

// Stores one configuration through the writer of the import's transaction.
class configuration_store_t {
  public:
    explicit configuration_store_t(configuration_writer_t& writer) : writer_(writer) {}

    // Books of all three types go first, because rules map their references through ids_. The
    // file's rules follow, then the default ones. The first failed write returns false, and
    // nothing after it is written.
    bool Store(const configuration_t& configuration) {
        for (int itemtype = kItemAddresses; itemtype <= kItemTimetables; ++itemtype) {
            if (!StoreBooks(configuration.books[itemtype], itemtype)) return false;
        }
        const QList<AdvancedRuleValue> defaults = DefaultRules();
        for (const QList<AdvancedRuleValue>* rules : {&configuration.rules, &defaults}) {
            // Taken by copy, so the ids can be rewritten without touching `configuration`.
            for (AdvancedRuleValue rule : *rules) {
                if (!MapIds(rule.src, kItemAddresses) || !MapIds(rule.dst, kItemAddresses) ||
                    !MapIds(rule.protocols, kItemProtocols) || !MapIds(rule.timetables, kItemTimetables)) {
                    return false;
                }
                // A new id: the traffic journal's rows of earlier rules must not take this one's name.
                rule.id = -1;
                if (writer_.AddRule(rule) < 0) return false;
            }
        }
        return !configuration.mode || writer_.SetNetMode(*configuration.mode);
    }

  private:
    // The named books first, so that books inside books and rules can name any of them. The reserved
    // address books go first of all, under their own ids, whether the file has them or not.
    bool StoreBooks(const QList<ReferenceBookValue>& books, int itemtype) {
        QMap<int, int>& ids = ids_[itemtype];
        QSet<int> reservedIndexes;
        if (itemtype == kItemAddresses) {
            // Each reserved book takes the first file book of its name and is mapped from that
            // book's file id; a later book of the same name is stored as an ordinary one. Without
            // a match, a visible book of that name with no members is written.
            for (const reserved_book_t& reserved : kReservedBooks) {
                const QString name = QString::fromUtf8(reserved.name);
                ReferenceBookValue book;
                book.name = book.value = name;
                book.itemtype = kItemAddresses;
                book.visible = true;
                for (int i = 0; i < books.size(); ++i) {
                    if (books[i].name != name) continue;
                    book = books[i];
                    reservedIndexes.insert(i);
                    ids.insert(book.id, reserved.id);
                    break;
                }
                book.id = reserved.id;
                // The writer must return the reserved id itself. Anything else fails the import,
                // because references already mapped to that id would point elsewhere.
                if (writer_.AddRefBook(book, false) != reserved.id) return false;
            }
        }
        // Every named book is added before any member is stored, so a reference to a book that
        // comes later in the file still finds its id.
        for (int i = 0; i < books.size(); ++i) {
            if (reservedIndexes.contains(i)) continue;
            const int id = writer_.AddRefBook(books[i], true);
            if (id < 0) return false;
            ids.insert(books[i].id, id);
        }
        for (const ReferenceBookValue& book : books) {
            // Reserved books found in the file were mapped to their reserved ids, so their members
            // are stored as well.
            if (!StoreMembers(book, ids.value(book.id))) return false;
        }
        return true;
    }

    // Content is linked with the type's included link type and exceptions with its excluded one. A
    // reference takes the stored id of a named book of the same type, and an unknown one gives -1
    // and fails. An inline item is added as a new book, and its own members are stored before the
    // link.
    bool StoreMembers(const ReferenceBookValue& book, int id) {
        const std::pair<const QList<ReferenceBookValue>*, int> lists[] = {
            {&book.content, IncludedLinkType(book.itemtype)},
            {&book.exceptions, ExcludedLinkType(book.itemtype)}};
        for (const auto& [members, linktype] : lists) {
            for (const ReferenceBookValue& member : *members) {
                int memberId = -1;
                if (member.visible) {
                    memberId = ids_[book.itemtype].value(member.id, -1);
                } else {
                    memberId = writer_.AddRefBook(member, true);
                    if (memberId >= 0 && !StoreMembers(member, memberId)) return false;
                }
                if (memberId < 0 || !writer_.AddLink(id, memberId, linktype)) return false;
            }
        }
        return true;
    }

    // The file's ids of named books to the ids they were stored under.
    bool MapIds(QList<ReferenceBookValue>& books, int itemtype) {
        for (ReferenceBookValue& book : books) {
            // Rewrites the ids in place. For example, a rule whose src names file id 7, when no
            // address book had Id 7, gets -1 and fails the import.
            book.id = ids_[itemtype].value(book.id, -1);
            if (book.id < 0) return false;
        }
        return true;
    }

    configuration_writer_t& writer_;
    // One map per item type, filled by StoreBooks. The maps start empty on every import, because
    // Import builds the store object inside its callback.
    QMap<int, int> ids_[3];
};

}  // namespace

ConfigurationTransfer::ConfigurationTransfer(RuleStore& rules, RefBookStore& refBooks,
                                             ConfigurationStore& configuration, SettingsStore& settings,
                                             AuditStore& audit, fs_wrapper_t& fs)
    : rules_(rules),
      refBooks_(refBooks),
      configuration_(configuration),
      settings_(settings),
      audit_(audit),
      fs_(fs) {}

bool ConfigurationTransfer::Export(QByteArray& text, QString& error) {
    // Held across every read, so no import can change the stores between reading the books and
    // reading the rules.
    const std::lock_guard<std::mutex> lock(TransferLock());
    QJsonObject file;
    QSet<int> defined[3];
    for (int itemtype = kItemAddresses; itemtype <= kItemTimetables; ++itemtype) {
        QList<ReferenceBookValue> books;
        if (!refBooks_.GetRootRefBooks(books, QString(), itemtype)) {
            error = kInternalError;
            return false;
        }
        QJsonArray array;
        for (ReferenceBookValue& book : books) {
            QSet<int> path;
            if (!LoadMembers(refBooks_, book, path, 0)) {
                error = kInternalError;
                return false;
            }
            // Only root books become file entries. Recording them here lets Exported keep just the
            // rule links that the file will define.
            defined[itemtype].insert(book.id);
            array.append(itemtype == kItemProtocols ? US::SerializeProtocolRef(book)
                                                    : US::SerializeRef(book));
        }
        file.insert(QLatin1String(kBookKeys[itemtype]), array);
    }
    QList<AdvancedRuleValue> rules;
    // This initial value is never exported, because a failed GetNetMode returns first.
    NetModeType mode = kNetModePublic;
    if (!rules_.GetRules(QString(), -1, -1, rules) || !settings_.GetNetMode(mode)) {
        error = kInternalError;
        return false;
    }
    QJsonArray array;
    for (AdvancedRuleValue& rule : rules) {
        rule.src = Exported(rule.src, defined[kItemAddresses], rule);
        rule.dst = Exported(rule.dst, defined[kItemAddresses], rule);
        rule.protocols = Exported(rule.protocols, defined[kItemProtocols], rule);
        rule.timetables = Exported(rule.timetables, defined[kItemTimetables], rule);
        array.append(US::SerializeRule(rule));
    }
    file.insert("Rules", array);
    file.insert("Mode", US::ExportedMode(mode));
    text = QJsonDocument(file).toJson(QJsonDocument::Indented);
    return true;
}

bool ConfigurationTransfer::Import(const net_protocol::UserValue& actor, const QByteArray& text,
                                   QString& error) {
    // Held to the end, audit included, so a second import waits until this one's rules have been
    // announced.
    const std::lock_guard<std::mutex> lock(TransferLock());
    configuration_t configuration;
    // The file is checked as a whole before the database is touched, and ReadConfiguration sets
    // `error`.
    if (!US::ReadConfiguration(text, configuration, error)) {
        qCWarning(lcServerPages).noquote() << "Configuration file refused: " + error;
        return false;
    }
    // Store's result is the callback's result.
    const bool replaced = configuration_.ReplaceConfiguration(
        [&](configuration_writer_t& writer) { return configuration_store_t(writer).Store(configuration); });
    if (!replaced) {
        error = kInternalError;
        return false;
    }
    int books = 0;
    // Counts named books only, not inline items. For example, 2 address, 1 protocol and 0
    // timetable books give 3.
    for (const QList<ReferenceBookValue>& named : configuration.books) books += named.size();
    qCInfo(lcServerPages) << "Configuration imported:" << configuration.rules.size() << "rules," << books
                          << "books";
    // Asked only after the commit. Its failure is reported after the audit row is written, because
    // the configuration has already changed.
    const bool told = RulesPage::RequestRuleUpdate(fs_);
    // One row, whatever the file holds: a row per rule would push every earlier record out of an audit
    // journal kept to its size.
    RegisterAuditEvent::RegEvent(
        audit_, kEventConfigImported, int(actor.id), kSystemName,
        QStringLiteral("Правил: %1, справочников: %2").arg(configuration.rules.size()).arg(books));
    if (!told) {
        error = QStringLiteral("File not created");
        return false;
    }
    return true;
}
