/*
 * Keeps the reference books of one kind as list rows for views. List answers from the server go
 * through Listed() into a BookStaging, whose Rows() are copied into rows_ and rebuilt by
 * Relayout() after every local edit, search or store. addRef, editRef and removeRef only stage;
 * applyChanges posts every staged change, then a list request whose answer unstages what the
 * server stored and reloads with the rest kept. Texts from the screens are parsed and checked by
 * ReadBook and ReadItems before anything is staged. Each outcome passes through Finish(), which
 * keeps lastError and hands the same text to the ...Done signals.
 */
#include "base_book_reference_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <limits>

#include "console_log.h"
#include "filter_requests.h"
#include "item_values.h"
#include "pending_requests.h"
#include "server_call.h"

namespace {

// The views are lists: every field is a role of the one column.
constexpr int kColumns = 1;
// The filter bits a protocol item may carry.
constexpr int kKnownFilterBits = 0xfff;
// Returned by applyChanges while sending_ is still set by an earlier call that waits for its list
// answer.
const QString kStillSending = QStringLiteral("Предыдущие изменения справочников ещё отправляются");

// The books that the engine and the port hiding know by id and name: the server renames and deletes neither.
bool IsReservedId(int id) {
    return id == filter_requests::kThisComputer || id == filter_requests::kOtherComputers;
}

bool IsReserved(const ReferenceBookValue& book) {
    return IsReservedId(book.id);
}

// The listed items of one list of a book.
QList<ReferenceBookValue> ListedItems(const QJsonValue& list) {
    QList<ReferenceBookValue> items;
    for (const QJsonValue& value : list.toArray()) {
        const QJsonObject object = value.toObject();
        ReferenceBookValue item = RefBookFromJson(object);
        // An item listed without an id gets -1, the id that ReadItems treats as a new item.
        if (!object.contains("id")) item.id = -1;
        items.append(item);
    }
    return items;
}

QString ItemsJson(const QList<ReferenceBookValue>& items) {
    QJsonArray array;
    for (const ReferenceBookValue& item : items)
        array.append(QJsonObject{{"chid", item.id}, {"value", item.StoredValue()}, {"name", item.name}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

std::optional<int> WholeNumber(const QJsonValue& value) {
    // toInt yields the fallback for anything that is not an integral number within int range (2.5,
    // 1e12, a string), so INT_MIN doubles as the failure mark; an id or mask of exactly INT_MIN is
    // refused too.
    const int number = value.toInt(std::numeric_limits<int>::min());
    if (!value.isDouble() || number == std::numeric_limits<int>::min()) return std::nullopt;
    return number;
}

const ReferenceBookValue* FindMember(const ReferenceBookValue& book, int id) {
    // The content is searched before the exceptions, and the first member with that id is returned
    // as a pointer into the book.
    for (const QList<ReferenceBookValue>* list : {&book.content, &book.exceptions}) {
        for (const ReferenceBookValue& member : *list) {
            if (member.id == id) return &member;
        }
    }
    return nullptr;
}

}  // namespace

// One instance is shared through a shared_ptr by every callback of one applyChanges() run, so it
// lives until the last of those answers has been handled.
struct BaseBookReferenceModel::sending_t {
    changes_outcome_t outcome;
    // The staged changes that the server stored, as they were sent.
    std::vector<BookStaging::change_t> stored;
};

BaseBookReferenceModel::BaseBookReferenceModel(int referenceType, QObject* parent)
    : BaseModel(parent), referenceType_(referenceType) {}

void BaseBookReferenceModel::updateData() {
    FillData();
}

// The answer is handled by Listed(); its error, empty on success, goes to lastError through
// Finish().
void BaseBookReferenceModel::List(bool keepStaged) {
    Requests()->Post(
        "FillData", "refbooks", "list", {{"type", referenceType_}},
        [this, keepStaged](const server_answer_t& listed) { Finish(Listed(listed, keepStaged)); });
}

QString BaseBookReferenceModel::Listed(const server_answer_t& listed, bool keepStaged) {
    // The rows stay as they were: with the connection gone, taking the list in could only empty them.
    if (listed.Lost()) return listed.error;
    std::vector<ReferenceBookValue> books;
    for (const QJsonValue& value : listed.answer.value("refs").toArray()) {
        const QJsonObject object = value.toObject();
        ReferenceBookValue book = RefBookFromJson(object);
        book.visible = true;
        book.content = ListedItems(object.value("content"));
        book.exceptions = ListedItems(object.value("exceptions"));
        books.push_back(book);
    }

    // The whole list replaces the rows, so views get a reset rather than a layout change, and the
    // staging is reconciled inside the reset so rows_ is rebuilt once.
    beginResetModel();
    staging_.TakeListed(std::move(books));
    // Three cases: without keepStaged every staged change is dropped; with keepStaged and a
    // complete answer, changes of books no longer listed are forgotten; with keepStaged and a
    // failed answer that still arrived, every staged change is kept.
    if (!keepStaged) {
        staging_.Cancel();
    } else if (listed.Done()) {
        staging_.ForgetUnlisted();
    }
    rows_ = staging_.Rows(searchText_);
    endResetModel();
    emit contentChanged();
    // The error of a delivered but failed answer is returned only after the rows have been reset
    // from it.
    return listed.Done() ? QString() : listed.error;
}

void BaseBookReferenceModel::Relayout() {
    // The staging key identifies each row across the rebuild, so a selected book stays selected
    // when a search or a staged edit moves it, and a row that drops out of the search loses its
    // index.
    ChangeLayout([this](int row) { return qint64(rows_[size_t(row)].key); },
                 [this] { rows_ = staging_.Rows(searchText_); });
    emit contentChanged();
}

std::optional<QList<ReferenceBookValue>> BaseBookReferenceModel::ReadItems(const QString& text,
                                                                           const ReferenceBookValue* listed,
                                                                           QString& error) const {
    QList<ReferenceBookValue> items;
    // An empty or blank text means no items rather than an error, so a book may be staged with an
    // empty list.
    if (text.trimmed().isEmpty()) return items;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray()) {
        error = QStringLiteral("Неверный список элементов справочника");
        return std::nullopt;
    }
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        ReferenceBookValue item;
        item.itemtype = referenceType_;
        item.value = object.value("value").toString();
        item.name = item.value;
        item.visible = object.value("visible").toBool();
        // An absent id means a new item and an absent mask means no filter bits; a present one
        // must be a whole number, else the item is refused.
        const std::optional<int> id = object.contains("id") ? WholeNumber(object.value("id")) : -1;
        const std::optional<int> mask = object.contains("mask") ? WholeNumber(object.value("mask")) : 0;
        // Example: {"value":"x","mask":4096} is refused because 4096 exceeds 0xfff. A non-object
        // element reads as an empty object above, so it reaches this check with an empty value, id
        // -1 and mask 0, and is refused here.
        if (!value.isObject() || !id || !mask || *mask < 0 || *mask > kKnownFilterBits) {
            error = QStringLiteral("Неверный элемент справочника: %1").arg(item.value);
            return std::nullopt;
        }
        // Every negative id collapses to -1, so an item sent with id -7 is staged as a new item.
        item.id = std::max(*id, -1);
        // Only protocol items carry filter bits.
        item.mask = referenceType_ == item_values::kProtocols ? *mask : 0;
        // An id found among the listed book's content or exceptions takes that member's stored
        // name and value, whatever text was sent with it, and its mask is dropped. An id of 0 or
        // more that the listed book lacks, or any such id when no listed book is given, is kept as
        // sent and skips the value check below.
        if (const ReferenceBookValue* member =
                item.id >= 0 && listed ? FindMember(*listed, item.id) : nullptr) {
            // Sent again as listed: the server gives a book's own item the name and value it is sent.
            item.name = member->name;
            item.value = member->value;
            item.mask = 0;
        } else if (item.id < 0 && (!item_values::IsSingleLine(item.value) ||
                                   !item_values::IsItemValue(referenceType_, item.StoredValue()))) {
            error = QStringLiteral("Неверное значение элемента справочника: %1").arg(item.StoredValue());
            return std::nullopt;
        }
        items.append(item);
    }
    return items;
}

std::optional<ReferenceBookValue> BaseBookReferenceModel::ReadBook(const QString& name, const QString& sel,
                                                                   const QString& exc,
                                                                   const ReferenceBookValue* listed) {
    QString error;
    // Exceptions are read only when the content parsed, so error holds the first item failure; the
    // name is checked last and its message replaces any item error.
    std::optional<QList<ReferenceBookValue>> content = ReadItems(sel, listed, error);
    std::optional<QList<ReferenceBookValue>> exceptions =
        content ? ReadItems(exc, listed, error) : std::nullopt;
    if (!item_values::IsName(name)) error = QStringLiteral("Неверное наименование справочника");
    if (!error.isEmpty()) {
        qCWarning(lcConsoleModels).noquote() << "Refused book: " + error;
        Finish(error);
        return std::nullopt;
    }
    ReferenceBookValue book;
    book.name = name;
    book.itemtype = referenceType_;
    book.visible = true;
    book.content = *content;
    book.exceptions = *exceptions;
    // The book's own value is computed by BookStaging from the book just built, not taken from the
    // screen.
    book.value = BookStaging::StagedValue(book);
    return book;
}

bool BaseBookReferenceModel::addRef(const QString& name, const QString& sel, const QString& exc) {
    // No listed book is passed, so no sent id is matched to a stored item.
    const std::optional<ReferenceBookValue> book = ReadBook(name, sel, exc, nullptr);
    if (!book) return false;
    staging_.Add(*book);
    Relayout();
    // Clears any previous error, since a staged addition needs no server answer.
    Finish(QString());
    return true;
}

bool BaseBookReferenceModel::editRef(int index, const QString& name, const QString& sel, const QString& exc) {
    if (index < 0 || index >= rowCount()) {
        Finish(QStringLiteral("Справочник не найден"));
        return false;
    }
    // The row's staging key, not the row number, names the book to the staging, since rows_
    // changes with the search.
    const int key = rows_[size_t(index)].key;
    // Null for a book that exists only as a staged addition; such a book may be renamed freely.
    const ReferenceBookValue* listed = staging_.ListedBook(key);
    // A reserved listed book keeps its name, but its items may still be edited as long as the name
    // is sent unchanged.
    if (listed && IsReserved(*listed) && name != listed->name) {
        Finish(QStringLiteral("Справочник «%1» не переименовывается").arg(listed->name));
        return false;
    }
    const std::optional<ReferenceBookValue> book = ReadBook(name, sel, exc, listed);
    if (!book) return false;
    staging_.Edit(key, *book);
    Relayout();
    Finish(QString());
    return true;
}

void BaseBookReferenceModel::removeRef(int index) {
    // Every path ends through done, emitting removeRefDone with the same text that Finish stores
    // in lastError; the server paths emit it later, from the answer.
    const auto done = [this](const QString& error) { emit removeRefDone(Finish(error)); };
    if (index < 0 || index >= rowCount()) {
        done(QStringLiteral("Справочник не найден"));
        return;
    }
    const int key = rows_[size_t(index)].key;
    const ReferenceBookValue* listed = staging_.ListedBook(key);
    if (!listed) {
        // Never stored: it goes without a word to the server.
        staging_.DropAddition(key);
        Relayout();
        done(QString());
        return;
    }
    if (IsReserved(*listed)) {
        done(QStringLiteral("Справочник «%1» не удаляется").arg(listed->name));
        return;
    }
    const int id = listed->id;
    Requests()->Post("removeRef", "refbooks", "exists", {{"id", id}},
                     [this, id, done](const server_answer_t& answer) {
                         if (!answer.Done()) {
                             done(answer.error);
                             return;
                         }
                         // Anything but a boolean exists counts as an unreadable answer; only an
                         // explicit false lets the deletion be staged.
                         if (!answer.answer.value("exists").isBool()) {
                             qCWarning(lcConsoleModels) << "Error: not correct responce";
                             done(QString::fromLatin1(server_call::kUnreadableAnswer));
                             return;
                         }
                         if (answer.answer.value("exists").toBool()) {
                             qCWarning(lcConsoleModels) << "Exists link to reference";
                             done(QStringLiteral("Exist links to reference."));
                             return;
                         }
                         // Rows are rebuilt only when StageRemoval returns true, but the call
                         // reports success either way.
                         if (staging_.StageRemoval(id)) Relayout();
                         done(QString());
                     });
}

void BaseBookReferenceModel::applyChanges() {
    const auto done = [this](const QString& error) { emit applyChangesDone(Finish(error)); };
    // One run at a time: a second call while the first awaits answers is refused at once, and its
    // staged changes stay in place.
    if (sending_) {
        done(kStillSending);
        return;
    }
    sending_ = true;
    // Shared with every answer callback of this run, it gathers stored changes and failures until
    // the list answer in Conclude reads them.
    const auto sending = std::make_shared<sending_t>();
    PostChanges(sending);
    // The list in Conclude is posted right after the changes, so it is queued behind every one of
    // them.
    Conclude(sending, done);
}

void BaseBookReferenceModel::PostChanges(const std::shared_ptr<sending_t>& sending) {
    // Each change is captured by value, since the staging may change before its answer comes; only
    // changes the server answered as done are gathered for unstaging.
    for (const BookStaging::change_t& change : staging_.Changes()) {
        Requests()->Post("applyChanges", "refbooks", change.action, change.data,
                         [sending, change](const server_answer_t& answer) {
                             if (answer.Done()) {
                                 sending->stored.push_back(change);
                             } else {
                                 // A refused change is recorded under its name and stays staged.
                                 sending->outcome.Failed(change.name, answer);
                             }
                         });
    }
}

void BaseBookReferenceModel::Conclude(const std::shared_ptr<sending_t>& sending,
                                      const std::function<void(const QString&)>& done) {
    // Posted after the changes, so that its answer finds them all answered.
    Requests()->Post("FillData", "refbooks", "list", {{"type", referenceType_}},
                     [this, sending, done](const server_answer_t& listed) {
                         // What the server stored, as it was sent, is no longer staged; what it refused
                         // stays staged, shown beside what it stored.
                         for (const BookStaging::change_t& change : sending->stored) staging_.Stored(change);
                         // sending_ is cleared before Listed and done run, so a new applyChanges
                         // started from applyChangesDone is accepted.
                         sending_ = false;
                         // With the connection gone the rows stay as they were: a list could only empty them.
                         if (sending->outcome.lost) {
                             // Stored() has already changed the staging, so the rows are rebuilt
                             // locally from it instead of from the list answer.
                             Relayout();
                         } else if (const QString listError = Listed(listed, true); !listError.isEmpty()) {
                             // A list error joins the change errors in one report.
                             sending->outcome.errors << listError;
                         }
                         done(sending->outcome.Text());
                     });
}

void BaseBookReferenceModel::storeRef(const QString& name, const QString& sel, const QString& exc) {
    const std::optional<ReferenceBookValue> book = ReadBook(name, sel, exc, nullptr);
    // ReadBook has already set lastError through Finish, so the signal repeats that text.
    if (!book) {
        emit storeRefDone(lastError_);
        return;
    }
    // Shared between the two callbacks: the add answer writes its error, empty on success, and the
    // list answer reads it.
    const auto failure = std::make_shared<QString>();
    Requests()->Post("storeRef", "refbooks", "add", BookRequestObject(*book, -1),
                     [failure](const server_answer_t& added) { *failure = added.error; });
    // Listed whatever the addition came to: the list is posted after it, and answered after it too.
    Requests()->Post("FillData", "refbooks", "list", {{"type", referenceType_}},
                     [this, failure](const server_answer_t& listed) {
                         const QString listError = Listed(listed, true);
                         // The addition's error wins over the list's: a refused add with a good
                         // list reports the refusal, while a stored add with a failed list reports
                         // the list error.
                         emit storeRefDone(Finish(failure->isEmpty() ? listError : *failure));
                     });
}

void BaseBookReferenceModel::cancelChanges() {
    staging_.Cancel();
    Relayout();
}

bool BaseBookReferenceModel::checkProtocolIsUnique(const QString& verifiableName, int index) const {
    std::optional<int> exclude;
    if (index != -1) {
        // An out-of-range row answers false without checking the name.
        if (index < 0 || index >= rowCount()) return false;
        const BookStaging::row_t& row = rows_[size_t(index)];
        // Keeping the row's own current name counts as unique; otherwise the row's key is excluded
        // so its old name does not count against it.
        if (row.book.name == verifiableName) return true;
        exclude = row.key;
    }
    return staging_.IsNameFree(verifiableName, exclude);
}

void BaseBookReferenceModel::searchValue(const QString& value) {
    // An empty search text behaves as resetSearch and shows every row.
    if (value.isEmpty()) {
        resetSearch();
        return;
    }
    searchText_ = value;
    Relayout();
}

void BaseBookReferenceModel::resetSearch() {
    searchText_.clear();
    Relayout();
}

void BaseBookReferenceModel::pokeModel() {
    // The keys before and after are the same, so each held index stays on its row while views
    // re-read everything.
    ChangeLayout([this](int row) { return qint64(rows_[size_t(row)].key); }, [] {});
    emit contentChanged();
}

bool BaseBookReferenceModel::checkValue(const QString& value) const {
    return item_values::IsItemValue(referenceType_, value);
}

bool BaseBookReferenceModel::checkName(const QString& name) const {
    return item_values::IsName(name);
}

bool BaseBookReferenceModel::isReserved(int id) const {
    return IsReservedId(id);
}

// The base books have no such validators, so every text is refused unless a derived model
// overrides these.
bool BaseBookReferenceModel::checkPort(const QString&) const {
    return false;
}

bool BaseBookReferenceModel::checkIpAddress(const QString&) const {
    return false;
}

bool BaseBookReferenceModel::checkIpV6Address(const QString&) const {
    return false;
}

bool BaseBookReferenceModel::checkIpV6Prefix(const QString&) const {
    return false;
}

void BaseBookReferenceModel::hideProtocol(const QString&) {
    // Refuses at once with fwmode -1 and the error text, which is also stored in lastError.
    emit hideProtocolDone(-1, Finish(QStringLiteral("Порты скрываются только справочником протоколов")));
}

void BaseBookReferenceModel::hideProtocolPart(const QString&) {
    emit hideProtocolPartDone(QString(),
                              Finish(QStringLiteral("Порты скрываются только справочником протоколов")));
}

int BaseBookReferenceModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int BaseBookReferenceModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant BaseBookReferenceModel::data(const QModelIndex& index, int role) const {
    // Only the custom roles below are answered; display and other Qt roles give an empty value.
    if (role < Qt::UserRole) return QVariant();
    // An index past the rows, such as row 3 of three rows, is logged and answered empty.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumns) {
        qCWarning(lcConsoleModels).noquote()
            << QStringLiteral("Warning: %1, %2").arg(index.row()).arg(index.column());
        return QVariant();
    }
    const ReferenceBookValue& book = rows_[size_t(index.row())].book;
    switch (role) {
        case kIdRole:
            return book.id;
        case kNameRole:
            return book.name;
        case kValueRole:
            return book.value;
        case kContentRole:
            // Items are shown as indented JSON text of chid, value and name objects, built anew at
            // each read.
            return ItemsJson(book.content);
        case kExceptionsRole:
            return ItemsJson(book.exceptions);
        default:
            qCWarning(lcConsoleModels) << "Not supposed to happen";
            return QVariant();
    }
}

QHash<int, QByteArray> BaseBookReferenceModel::roleNames() const {
    return {{kIdRole, "idRef"},
            {kNameRole, "nameRef"},
            {kValueRole, "valueRef"},
            {kContentRole, "contentRef"},
            {kExceptionsRole, "exceptionsRef"}};
}

QString BaseBookReferenceModel::Finish(const QString& error) {
    // lastErrorChanged is emitted only when the text differs, so repeated successes emit nothing;
    // the text is returned so callers can pass it on to their ...Done signal.
    if (error != lastError_) {
        lastError_ = error;
        emit lastErrorChanged();
    }
    return error;
}
