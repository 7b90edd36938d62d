/*
 * Handles the reference-books page: listing books with their nested members, adding, editing and
 * deleting a book, and asking whether rules link an id. Requests are parsed into member_t lists
 * before any change begins. Every change then runs inside one ChangeConfiguration callback. When
 * that call returns false, the answer is chosen by refusal_t, which the callback sets only when it
 * refuses a request, not when a statement fails. Edits and deletes collect the book's hidden own
 * members before touching links and delete any left unlinked afterwards. Each stored change writes
 * one audit row.
 */
#include "reference_books_page.h"

#include <QJsonArray>
#include <QSet>
#include <optional>

#include "configuration_store.h"
#include "configuration_writer.h"
#include "event_type.h"
#include "input_checks.h"
#include "json_values.h"
#include "ref_book_store.h"
#include "ref_book_tree.h"
#include "reference_item_types.h"
#include "rule_store.h"
#include "server_log.h"
#include "server_register_audit_event.h"

namespace {

const QString kInputError = QStringLiteral("Input data not correct.");
const QString kInternalError = QStringLiteral("Internal error.");
// Sent when the delete's link check fails or its id is negative.
const QString kDbError = QStringLiteral("Error db.");
// Sent only when a delete finds the item still linked.
const QString kLinked = QStringLiteral("Exist links to reference.");

// The item type of a member that the request gave none: the book's.
constexpr int kBooksType = -1;

// Why a change was not stored, when it was refused rather than failed.
enum class refusal_t { kNone, kInput, kDb, kLinked };

QJsonObject Failure(const QString& error) {
    return RequestBroker::CreateResponse(QJsonObject(), false, error);
}

// kNone means nothing was refused, so the change failed for another reason and the client gets the
// internal-error text.
QJsonObject Failure(refusal_t refusal) {
    switch (refusal) {
        case refusal_t::kInput:
            return Failure(kInputError);
        case refusal_t::kDb:
            return Failure(kDbError);
        case refusal_t::kLinked:
            return Failure(kLinked);
        case refusal_t::kNone:
            break;
    }
    return Failure(kInternalError);
}

// Both texts must pass; the item is refused whole if either one fails.
bool IsSingleLine(const ReferenceBookValue& item) {
    return input_checks::IsSingleLineText(item.name) && input_checks::IsSingleLineText(item.value);
}

// One member of "content" or "exceptions" as sent.
struct member_t {
    ReferenceBookValue item;
    // Whether the request gave the texts: an existing item named by its id alone keeps its own.
    bool nameSent = false;
    bool valueSent = false;
};

// A book's members as sent.
struct members_t {
    QList<member_t> content;
    QList<member_t> exceptions;
};

// One member: an object, whose "id" is absent (a new item) or a whole number (an existing one).
// Anything else could only be stored as some other item, or as an empty value, which the engine reads
// as this computer.
bool ReadMember(const QJsonValue& value, member_t& member) {
    if (!value.isObject()) return false;
    const QJsonObject object = value.toObject();
    ReferenceBookValue& item = member.item;
    // -1 marks a new item for LinkMembers. An "id" that is present but not a whole int, such as
    // 1.5 or "7", refuses the whole request.
    item.id = -1;
    if (object.contains("id")) {
        const std::optional<int> id = json_values::StrictInt(object.value("id"));
        if (!id) return false;
        item.id = *id;
    }
    // Recorded from the key alone, so an explicit "name": "" or "name": null counts as sent and
    // replaces the stored text. An absent key keeps the stored text.
    member.nameSent = object.contains("name");
    member.valueSent = object.contains("value");
    item.name = json_values::ToText(object.value("name"));
    item.value = json_values::ToText(object.value("value"));
    // Without "type" the member takes the book's type later. A non-numeric type becomes 0 through
    // ToInt and is then compared with the book's type.
    item.itemtype = object.contains("type") ? json_values::ToInt(object.value("type")) : kBooksType;
    // False unless the request sends true, so a new member sent without "visible" is added as
    // hidden.
    item.visible = object.value("visible").toBool();
    return IsSingleLine(item);
}

// The members under `key` into `members`; none when the key is absent.
bool ReadMembers(const QJsonObject& data, const QString& key, QList<member_t>& members) {
    // An absent key means no members, but a key holding anything other than an array, even null,
    // refuses the request.
    if (!data.contains(key)) return true;
    if (!data.value(key).isArray()) return false;
    for (const QJsonValue& value : data.value(key).toArray()) {
        member_t member;
        // One bad member refuses the whole book; nothing has been written yet.
        if (!ReadMember(value, member)) return false;
        members.append(member);
    }
    return true;
}

// The book's name and value, and its members as sent in its content and exceptions.
bool ReadBook(const QJsonObject& data, ReferenceBookValue& book, members_t& members) {
    // An absent or non-string name or value becomes empty text; the callers check that the keys
    // are present.
    book.name = json_values::ToText(data.value("name"));
    book.value = json_values::ToText(data.value("value"));
    return IsSingleLine(book) && ReadMembers(data, "content", members.content) &&
           ReadMembers(data, "exceptions", members.exceptions);
}

// Links `members` to the stored `book` as included or excluded ones. A new member is stored first;
// an existing one must be an item of the book's type, and one of the book's own hidden items (`own`)
// takes the name and value sent. False when a statement failed, or when a member is refused
// (`refusal` then says so).
bool LinkMembers(configuration_writer_t& writer, const ReferenceBookValue& book,
                 const QList<member_t>& members, bool included, const QSet<int>& own, refusal_t& refusal) {
    // The link type comes from the book's item type and the direction. Both add and edit first
    // refuse types whose included link type is negative.
    const int linktype = included ? IncludedLinkType(book.itemtype) : ExcludedLinkType(book.itemtype);
    for (const member_t& sent : members) {
        ReferenceBookValue member = sent.item;
        // For a book of type 3, a member sent without "type" is linked as type 3, while a member
        // sent with type 4 is refused as input.
        if (member.itemtype == kBooksType) member.itemtype = book.itemtype;
        if (member.itemtype != book.itemtype) {
            qCWarning(lcServerPages) << "A member of item type" << member.itemtype << "in book" << book.id
                                     << "of type" << book.itemtype;
            refusal = refusal_t::kInput;
            return false;
        }
        if (member.id < 0) {
            // A negative id from the writer is a failed statement, not a refusal, so refusal stays
            // kNone.
            member.id = writer.AddRefBook(member, true);
            if (member.id < 0) return false;
        } else {
            bool found = false;
            ReferenceBookValue stored;
            if (!writer.FindRefBook(member.id, found, stored)) return false;
            if (!found || stored.itemtype != book.itemtype) {
                qCWarning(lcServerPages)
                    << "No item" << member.id << "of item type" << book.itemtype << "for book" << book.id;
                refusal = refusal_t::kInput;
                return false;
            }
            // Only a hidden item that belonged to this book before the edit is rewritten. A
            // visible item, or another book's hidden one, is linked unchanged whatever texts were
            // sent. In an add, own is empty, so nothing is rewritten.
            if (!stored.visible && own.contains(member.id)) {
                // A text that was not sent keeps the stored one instead of becoming empty.
                if (!sent.nameSent) member.name = stored.name;
                if (!sent.valueSent) member.value = stored.value;
                if (!writer.EditRefBook(member)) return false;
            }
        }
        if (!writer.AddLink(book.id, member.id, linktype)) return false;
    }
    return true;
}

// The hidden members of the stored `book`: its own values, garbage once nothing links to them.
bool HiddenMembers(configuration_writer_t& writer, const ReferenceBookValue& book, QSet<int>& hidden) {
    // Reads through the writer, so it sees the state inside the same change. It must run before
    // the book's links are removed, or these members could no longer be found.
    QList<ReferenceBookValue> content;
    QList<ReferenceBookValue> exceptions;
    if (!writer.GetRefBookMembers(book, content, exceptions)) return false;
    for (const QList<ReferenceBookValue>* members : {&content, &exceptions}) {
        for (const ReferenceBookValue& member : *members) {
            if (!member.visible) hidden.insert(member.id);
        }
    }
    return true;
}

// Deletes those of `items` that nothing links to any more.
bool DropUnlinked(configuration_writer_t& writer, const QSet<int>& items) {
    // Items still linked, for example sent again as members of the edited book, are kept; only
    // unlinked ones are deleted.
    for (const int id : items) {
        bool linked = true;
        QString name;
        if (!writer.IsLinked(id, linked) || (!linked && !writer.DelRefBook(id, name))) return false;
    }
    return true;
}

}  // namespace

ReferenceBooksPage::ReferenceBooksPage(RefBookStore& refBooks, RuleStore& rules,
                                       ConfigurationStore& configuration, AuditStore& audit)
    : refBooks_(refBooks), rules_(rules), configuration_(configuration), audit_(audit) {}

QJsonObject ReferenceBooksPage::exec(const net_protocol::UserValue& user, const QString& action,
                                     const QJsonObject& data) {
    if (action == QLatin1String("list")) return ListReferenceBooks(data);
    if (action == QLatin1String("add")) return AddReferenceBook(user, data);
    if (action == QLatin1String("del")) return DeleteReferenceBook(user, data);
    if (action == QLatin1String("edit")) return EditReferenceBook(user, data);
    if (action == QLatin1String("exists")) return CheckExists(data);
    return UnknownAction(action);
}

QJsonObject ReferenceBooksPage::UnknownAction(const QString& action) const {
    if (action.isEmpty()) return Failure(QStringLiteral("Wrong request. Not exists 'action'."));
    return Failure(QStringLiteral("Wrong request. Action not supported."));
}

// Recurses over the tree that RefBookTree filled. A member that the depth, item or cycle guards
// left unfilled is written with its content and exceptions as they stand.
QJsonObject ReferenceBooksPage::SerializeRef(const ReferenceBookValue& item) {
    QJsonArray content;
    for (const ReferenceBookValue& member : item.content) content.append(SerializeRef(member));
    QJsonArray exceptions;
    for (const ReferenceBookValue& member : item.exceptions) exceptions.append(SerializeRef(member));
    return {{"id", item.id},       {"name", item.name},  {"type", item.itemtype},
            {"value", item.value}, {"content", content}, {"exceptions", exceptions}};
}

// A missing type becomes -1 and is passed to the store with the search text. One RefBookTree
// serves every root book, so its item cap spans the whole listing, and one failed read fails it
// all.
QJsonObject ReferenceBooksPage::ListReferenceBooks(const QJsonObject& data) {
    const int itemtype = data.contains("type") ? json_values::ToInt(data.value("type")) : -1;
    QList<ReferenceBookValue> books;
    if (!refBooks_.GetRootRefBooks(books, json_values::ToText(data.value("search")), itemtype))
        return Failure(kInternalError);
    RefBookTree tree(refBooks_);
    QJsonArray refs;
    for (ReferenceBookValue& book : books) {
        if (!tree.Fill(book)) return Failure(kInternalError);
        refs.append(SerializeRef(book));
    }
    return CreateResponse({{"refs", refs}}, true, QString());
}

QJsonObject ReferenceBooksPage::AddReferenceBook(const net_protocol::UserValue& user,
                                                 const QJsonObject& data) {
    // All three keys must be present, but their values are converted leniently: "type": "x"
    // becomes 0 and is then checked by IncludedLinkType.
    if (!data.contains("name") || !data.contains("value") || !data.contains("type"))
        return Failure(kInputError);
    ReferenceBookValue book;
    book.itemtype = json_values::ToInt(data.value("type"));
    book.visible = data.value("visible").toBool();
    members_t members;
    // A type with no included link type is refused before anything is written.
    if (IncludedLinkType(book.itemtype) < 0 || !ReadBook(data, book, members)) return Failure(kInputError);
    refusal_t refusal = refusal_t::kNone;
    // The book is stored first because every link needs its id. A refused member leaves `refusal`
    // set, so the answer names the refusal.
    const bool stored = configuration_.ChangeConfiguration([&](configuration_writer_t& writer) {
        book.id = writer.AddRefBook(book, true);
        return book.id >= 0 && LinkMembers(writer, book, members.content, true, {}, refusal) &&
               LinkMembers(writer, book, members.exceptions, false, {}, refusal);
    });
    if (!stored) return Failure(refusal);
    // Audited only after the whole change is stored, with the book's name as the object.
    RegisterAuditEvent::RegEvent(audit_, kEventRefBookAdded, int(user.id), book.name, QString());
    return CreateResponse({{"id", book.id}}, true, QString());
}

QJsonObject ReferenceBooksPage::EditReferenceBook(const net_protocol::UserValue& user,
                                                  const QJsonObject& data) {
    // No type is required: the stored one is kept, and a type that is sent must equal it.
    if (!data.contains("id") || !data.contains("name") || !data.contains("value"))
        return Failure(kInputError);
    ReferenceBookValue book;
    book.id = json_values::ToInt(data.value("id"));
    members_t members;
    if (!ReadBook(data, book, members)) return Failure(kInputError);
    // A non-null result marks a reserved book, which may be edited only if it keeps its exact
    // name.
    const char* const reserved = ReservedBookName(book.id);
    if (reserved && book.name != QString::fromUtf8(reserved)) {
        qCWarning(lcServerPages) << "The reserved book" << book.id << "keeps its name";
        return Failure(kInputError);
    }
    const bool typeGiven = data.contains("type");
    const int itemtype = json_values::ToInt(data.value("type"));
    refusal_t refusal = refusal_t::kNone;
    const bool stored = configuration_.ChangeConfiguration([&](configuration_writer_t& writer) {
        bool found = false;
        ReferenceBookValue old;
        if (!writer.FindRefBook(book.id, found, old)) return false;
        // The members are told apart by the stored type, which an edit never changes.
        if (!found || IncludedLinkType(old.itemtype) < 0 || (typeGiven && itemtype != old.itemtype)) {
            qCWarning(lcServerPages) << "No book" << book.id << "of item type"
                                     << (typeGiven ? itemtype : old.itemtype);
            refusal = refusal_t::kInput;
            return false;
        }
        // From here on, the stored type decides the link types and every member check, whatever
        // was sent.
        book.itemtype = old.itemtype;
        // The console sends its display text as the value; the engine reads the reserved book's own.
        if (reserved) book.value = old.value;
        QSet<int> own;
        // The order matters. Own hidden members are collected, old links deleted, the book
        // rewritten and new links made, and only then are hidden items left unlinked deleted. So
        // an own item sent again as a member is relinked and survives.
        return HiddenMembers(writer, old, own) && writer.DeleteMemberLinks(book.id, book.itemtype) &&
               writer.EditRefBook(book) && LinkMembers(writer, book, members.content, true, own, refusal) &&
               LinkMembers(writer, book, members.exceptions, false, own, refusal) &&
               DropUnlinked(writer, own);
    });
    if (!stored) return Failure(refusal);
    RegisterAuditEvent::RegEvent(audit_, kEventRefBookEdited, int(user.id), book.name, QString());
    return CreateResponse(QJsonObject(), true, QString());
}

QJsonObject ReferenceBooksPage::DeleteReferenceBook(const net_protocol::UserValue& user,
                                                    const QJsonObject& data) {
    if (!data.contains("id")) return Failure(kInputError);
    const int id = json_values::ToInt(data.value("id"));
    // A negative id is answered as a database error, not as bad input. A non-numeric id becomes 0
    // through ToInt and passes this check.
    if (id < 0) {
        qCWarning(lcServerPages) << "link not initialized";
        return Failure(kDbError);
    }
    if (ReservedBookName(id)) {
        qCWarning(lcServerPages) << "The reserved book" << id << "is never deleted";
        return Failure(kInputError);
    }
    QString name;
    refusal_t refusal = refusal_t::kNone;
    const bool stored = configuration_.ChangeConfiguration([&](configuration_writer_t& writer) {
        bool linked = true;
        // A failed link check is recorded as a kDb refusal, so the client sees the database error
        // instead of the internal one.
        if (!writer.IsLinked(id, linked)) {
            refusal = refusal_t::kDb;
            return false;
        }
        // A linked item is refused with kLinked before it is read or deleted.
        if (linked) {
            qCWarning(lcServerPages) << "Item" << id << "is in use";
            refusal = refusal_t::kLinked;
            return false;
        }
        bool found = false;
        ReferenceBookValue book;
        if (!writer.FindRefBook(id, found, book)) return false;
        if (!found) {
            qCWarning(lcServerPages) << "No reference-book item with id" << id;
            refusal = refusal_t::kInput;
            return false;
        }
        // Only the book's own links go: a rule of the same number keeps its items.
        QSet<int> own;
        // own is collected before the book is deleted; then each of its hidden values that nothing
        // links any more is deleted too.
        return HiddenMembers(writer, book, own) && writer.DelRefBook(id, name) && DropUnlinked(writer, own);
    });
    if (!stored) return Failure(refusal);
    // The name filled in by DelRefBook becomes the audit row's object.
    RegisterAuditEvent::RegEvent(audit_, kEventRefBookDeleted, int(user.id), name, QString());
    return CreateResponse(QJsonObject(), true, QString());
}

// Asks the rule store, not the reference-book store, whether the id is linked. A non-numeric id is
// checked as 0.
QJsonObject ReferenceBooksPage::CheckExists(const QJsonObject& data) {
    if (!data.contains("id")) return Failure(kInputError);
    bool exists = true;
    // `exists` is read only after the check succeeds; a failed check answers with the database
    // error.
    if (!rules_.IfExistsLink(json_values::ToInt(data.value("id")), exists)) return Failure(kDbError);
    return CreateResponse({{"exists", exists}}, true, QString());
}
