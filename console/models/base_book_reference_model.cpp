#include "base_book_reference_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>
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
// Staged books are numbered above every listed one.
constexpr int kStagedKeys = 4000000;
// The filter bits a protocol item may carry.
constexpr int kKnownFilterBits = 0xfff;
const QString kExceptions = QStringLiteral(" Исключения: ");
const QString kAll = QStringLiteral("Все");
const QString kStillSending = QStringLiteral("Предыдущие изменения справочников ещё отправляются");

bool IsReservedName(const QString& name) {
    return name == QStringLiteral("Мой компьютер") || name == QStringLiteral("Другие компьютеры");
}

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
        if (!object.contains("id")) item.id = -1;
        items.append(item);
    }
    return items;
}

// The items' values (a name where the value is empty), each followed by ";".
QString ItemsText(const QList<ReferenceBookValue>& items) {
    QString text;
    for (const ReferenceBookValue& item : items)
        text += (item.value.isEmpty() ? item.name : item.value) + ';';
    return text;
}

QString WithoutLastSemicolon(QString text) {
    if (text.endsWith(QLatin1Char(';'))) text.chop(1);
    return text;
}

// The composition that a row shows for a listed book.
QString ListedValue(const ReferenceBookValue& book) {
    QString value = IsReservedName(book.name) ? book.name : WithoutLastSemicolon(ItemsText(book.content));
    if (!book.exceptions.isEmpty()) value += kExceptions + WithoutLastSemicolon(ItemsText(book.exceptions));
    return value;
}

// The composition of a book as staged: "Все" for a book that includes nothing.
QString StagedValue(const ReferenceBookValue& book) {
    QString value = IsReservedName(book.name) ? book.name
                    : book.content.isEmpty()  ? kAll
                                              : WithoutLastSemicolon(ItemsText(book.content));
    if (!book.exceptions.isEmpty()) value += kExceptions + WithoutLastSemicolon(ItemsText(book.exceptions));
    return value;
}

QString ItemsJson(const QList<ReferenceBookValue>& items) {
    QJsonArray array;
    for (const ReferenceBookValue& item : items)
        array.append(QJsonObject{{"chid", item.id}, {"value", item.StoredValue()}, {"name", item.name}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

std::optional<int> WholeNumber(const QJsonValue& value) {
    const int number = value.toInt(std::numeric_limits<int>::min());
    if (!value.isDouble() || number == std::numeric_limits<int>::min()) return std::nullopt;
    return number;
}

const ReferenceBookValue* FindMember(const ReferenceBookValue& book, int id) {
    for (const QList<ReferenceBookValue>* list : {&book.content, &book.exceptions}) {
        for (const ReferenceBookValue& member : *list) {
            if (member.id == id) return &member;
        }
    }
    return nullptr;
}

}  // namespace

BaseBookReferenceModel::BaseBookReferenceModel(int referenceType, QObject* parent)
    : BaseModel(parent), referenceType_(referenceType) {}

void BaseBookReferenceModel::updateData() {
    FillData();
}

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
        book.value = ListedValue(book);
        books.push_back(book);
    }

    beginResetModel();
    books_ = std::move(books);
    if (!books_.empty()) nextKey_ = std::max(nextKey_, int(books_.size()) - 1 + kStagedKeys);
    if (!keepStaged) {
        added_.clear();
        edited_.clear();
        removed_.clear();
    } else {
        // Staged books keep coming after every listed one.
        std::map<int, ReferenceBookValue> added;
        for (auto& [key, book] : added_) added.emplace(++nextKey_, std::move(book));
        added_ = std::move(added);
        if (listed.Done()) {
            QSet<int> ids;
            for (const ReferenceBookValue& book : books_) ids.insert(book.id);
            for (auto edit = edited_.begin(); edit != edited_.end();)
                edit = ids.contains(edit->first) ? std::next(edit) : edited_.erase(edit);
            removed_.erase(
                std::remove_if(removed_.begin(), removed_.end(), [&](int id) { return !ids.contains(id); }),
                removed_.end());
        }
    }
    rows_ = BuildRows(searchText_);
    endResetModel();
    emit contentChanged();
    return listed.Done() ? QString() : listed.error;
}

std::vector<BaseBookReferenceModel::row_t> BaseBookReferenceModel::BuildRows(const QString& search) const {
    std::vector<row_t> rows;
    for (size_t i = 0; i < books_.size(); ++i) {
        const ReferenceBookValue& book = books_[i];
        if (std::find(removed_.begin(), removed_.end(), book.id) != removed_.end()) continue;
        const auto edit = edited_.find(book.id);
        rows.push_back({int(i), edit == edited_.end() ? book : edit->second});
    }
    for (const auto& [key, book] : added_) rows.push_back({key, book});
    if (!search.isEmpty()) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&search](const row_t& row) {
                                      return !row.book.name.contains(search, Qt::CaseInsensitive) &&
                                             !row.book.value.contains(search, Qt::CaseInsensitive);
                                  }),
                   rows.end());
    }
    return rows;
}

void BaseBookReferenceModel::Relayout() {
    ChangeLayout([this](int row) { return qint64(rows_[size_t(row)].key); },
                 [this] { rows_ = BuildRows(searchText_); });
    emit contentChanged();
}

const ReferenceBookValue* BaseBookReferenceModel::ListedBook(const row_t& row) const {
    return row.key < int(books_.size()) ? &books_[size_t(row.key)] : nullptr;
}

std::optional<QList<ReferenceBookValue>> BaseBookReferenceModel::ReadItems(const QString& text,
                                                                           const ReferenceBookValue* listed,
                                                                           QString& error) const {
    QList<ReferenceBookValue> items;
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
        const std::optional<int> id = object.contains("id") ? WholeNumber(object.value("id")) : -1;
        const std::optional<int> mask = object.contains("mask") ? WholeNumber(object.value("mask")) : 0;
        if (!value.isObject() || !id || !mask || *mask < 0 || *mask > kKnownFilterBits) {
            error = QStringLiteral("Неверный элемент справочника: %1").arg(item.value);
            return std::nullopt;
        }
        item.id = std::max(*id, -1);
        // Only protocol items carry filter bits.
        item.mask = referenceType_ == item_values::kProtocols ? *mask : 0;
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
    book.value = StagedValue(book);
    return book;
}

bool BaseBookReferenceModel::addRef(const QString& name, const QString& sel, const QString& exc) {
    const std::optional<ReferenceBookValue> book = ReadBook(name, sel, exc, nullptr);
    if (!book) return false;
    if (nextKey_ < 0) nextKey_ = 0;
    added_.emplace(++nextKey_, *book);
    Relayout();
    Finish(QString());
    return true;
}

bool BaseBookReferenceModel::editRef(int index, const QString& name, const QString& sel, const QString& exc) {
    if (index < 0 || index >= rowCount()) {
        Finish(QStringLiteral("Справочник не найден"));
        return false;
    }
    const row_t row = rows_[size_t(index)];
    const ReferenceBookValue* listed = ListedBook(row);
    if (listed && IsReserved(*listed) && name != listed->name) {
        Finish(QStringLiteral("Справочник «%1» не переименовывается").arg(listed->name));
        return false;
    }
    std::optional<ReferenceBookValue> book = ReadBook(name, sel, exc, listed);
    if (!book) return false;
    if (listed) {
        book->id = listed->id;
        edited_[listed->id] = *book;
    } else {
        added_[row.key] = *book;
    }
    Relayout();
    Finish(QString());
    return true;
}

void BaseBookReferenceModel::removeRef(int index) {
    const auto done = [this](const QString& error) { emit removeRefDone(Finish(error)); };
    if (index < 0 || index >= rowCount()) {
        done(QStringLiteral("Справочник не найден"));
        return;
    }
    const row_t row = rows_[size_t(index)];
    const ReferenceBookValue* listed = ListedBook(row);
    if (!listed) {
        // Never stored: it goes without a word to the server.
        added_.erase(row.key);
        Relayout();
        done(QString());
        return;
    }
    if (IsReserved(*listed)) {
        done(QStringLiteral("Справочник «%1» не удаляется").arg(listed->name));
        return;
    }
    const int id = listed->id;
    Requests()->Post(
        "removeRef", "refbooks", "exists", {{"id", id}}, [this, id, done](const server_answer_t& answer) {
            if (!answer.Done()) {
                done(answer.error);
                return;
            }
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
            // Staged once, however often it was asked for, and only while the book is still listed.
            const bool listed = std::any_of(books_.begin(), books_.end(),
                                            [id](const ReferenceBookValue& book) { return book.id == id; });
            if (listed && std::find(removed_.begin(), removed_.end(), id) == removed_.end()) {
                removed_.push_back(id);
                // An edit of a book that goes would only be sent to be thrown away.
                edited_.erase(id);
                Relayout();
            }
            done(QString());
        });
}

QJsonObject BaseBookReferenceModel::BookObject(const ReferenceBookValue& book, int id) const {
    QJsonObject object = RefBookToJson(book, false);
    object.insert("id", id);
    object.insert("visible", true);
    QJsonArray content;
    for (const ReferenceBookValue& item : book.content) content.append(RefBookToJson(item, false));
    QJsonArray exceptions;
    for (const ReferenceBookValue& item : book.exceptions) exceptions.append(RefBookToJson(item, false));
    object.insert("content", content);
    object.insert("exceptions", exceptions);
    return object;
}

void BaseBookReferenceModel::applyChanges() {
    const auto done = [this](const QString& error) { emit applyChangesDone(Finish(error)); };
    if (sending_) {
        done(kStillSending);
        return;
    }
    sending_ = true;
    // What the server stored, as it was sent, is no longer staged once the answers are in; what it refused
    // stays staged, shown beside what it stored.
    struct sending_t {
        changes_outcome_t outcome;
        std::vector<ReferenceBookValue> edited;
        std::vector<ReferenceBookValue> added;
        std::vector<int> removed;
    };
    const auto sending = std::make_shared<sending_t>();
    for (const auto& [id, book] : edited_) {
        Requests()->Post("applyChanges", "refbooks", "edit", BookObject(book, id),
                         [sending, book = book](const server_answer_t& answer) {
                             if (answer.Done()) {
                                 sending->edited.push_back(book);
                             } else {
                                 sending->outcome.Failed(book.name, answer);
                             }
                         });
    }
    for (const auto& [key, book] : added_) {
        Requests()->Post("applyChanges", "refbooks", "add", BookObject(book, -1),
                         [sending, book = book](const server_answer_t& answer) {
                             if (answer.Done()) {
                                 sending->added.push_back(book);
                             } else {
                                 sending->outcome.Failed(book.name, answer);
                             }
                         });
    }
    for (const int id : removed_) {
        const auto listed = std::find_if(books_.begin(), books_.end(),
                                         [id](const ReferenceBookValue& book) { return book.id == id; });
        const QString name = listed == books_.end() ? QString::number(id) : listed->name;
        Requests()->Post("applyChanges", "refbooks", "del", {{"id", id}},
                         [sending, id, name](const server_answer_t& answer) {
                             if (answer.Done()) {
                                 sending->removed.push_back(id);
                             } else {
                                 sending->outcome.Failed(name, answer);
                             }
                         });
    }
    Requests()->Post(
        "FillData", "refbooks", "list", {{"type", referenceType_}},
        [this, sending, done](const server_answer_t& listed) {
            const auto same = [this](const ReferenceBookValue& a, const ReferenceBookValue& b) {
                return BookObject(a, a.id) == BookObject(b, b.id);
            };
            for (const ReferenceBookValue& book : sending->edited) {
                const auto edit = edited_.find(book.id);
                if (edit != edited_.end() && same(edit->second, book)) edited_.erase(edit);
            }
            for (const ReferenceBookValue& book : sending->added) {
                const auto staged = std::find_if(added_.begin(), added_.end(),
                                                 [&](const auto& entry) { return same(entry.second, book); });
                if (staged != added_.end()) added_.erase(staged);
            }
            for (const int id : sending->removed)
                removed_.erase(std::remove(removed_.begin(), removed_.end(), id), removed_.end());
            sending_ = false;
            // With the connection gone the rows stay as they were: a list could only empty them.
            if (sending->outcome.lost) {
                Relayout();
            } else if (const QString listError = Listed(listed, true); !listError.isEmpty()) {
                sending->outcome.errors << listError;
            }
            done(sending->outcome.Text());
        });
}

void BaseBookReferenceModel::storeRef(const QString& name, const QString& sel, const QString& exc) {
    const std::optional<ReferenceBookValue> book = ReadBook(name, sel, exc, nullptr);
    if (!book) {
        emit storeRefDone(lastError_);
        return;
    }
    const auto failure = std::make_shared<QString>();
    Requests()->Post("storeRef", "refbooks", "add", BookObject(*book, -1),
                     [failure](const server_answer_t& added) { *failure = added.error; });
    // Listed whatever the addition came to: the list is posted after it, and answered after it too.
    Requests()->Post("FillData", "refbooks", "list", {{"type", referenceType_}},
                     [this, failure](const server_answer_t& listed) {
                         const QString listError = Listed(listed, true);
                         emit storeRefDone(Finish(failure->isEmpty() ? listError : *failure));
                     });
}

void BaseBookReferenceModel::cancelChanges() {
    added_.clear();
    edited_.clear();
    removed_.clear();
    Relayout();
}

bool BaseBookReferenceModel::checkProtocolIsUnique(const QString& verifiableName, int index) const {
    std::optional<int> exclude;
    if (index != -1) {
        if (index < 0 || index >= rowCount()) return false;
        const row_t& row = rows_[size_t(index)];
        if (row.book.name == verifiableName) return true;
        exclude = row.key;
    }
    // Every book, with the name it will have, hidden by a search or not.
    const std::vector<row_t> rows = BuildRows(QString());
    return std::none_of(rows.begin(), rows.end(), [&](const row_t& row) {
        return row.key != exclude && row.book.name == verifiableName;
    });
}

void BaseBookReferenceModel::searchValue(const QString& value) {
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
    if (role < Qt::UserRole) return QVariant();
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
    if (error != lastError_) {
        lastError_ = error;
        emit lastErrorChanged();
    }
    return error;
}
