#include "base_book_reference_model.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <limits>

#include "filter_requests.h"
#include "item_values.h"
#include "server_call.h"

namespace {

constexpr int kColumns = 5;
// Staged books are numbered above every listed one.
constexpr int kStagedKeys = 4000000;
// The filter bits a protocol item may carry.
constexpr int kKnownFilterBits = 0xfff;
const QString kExceptions = QStringLiteral(" Исключения: ");
const QString kAll = QStringLiteral("Все");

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

void BaseBookReferenceModel::FillData() {
    Finish(Reload(false));
}

void BaseBookReferenceModel::updateData() {
    FillData();
}

QString BaseBookReferenceModel::refresh() {
    return Finish(Refresh());
}

QString BaseBookReferenceModel::Reload(bool keepStaged) {
    const server_answer_t listed =
        server_call::Send("FillData", "refbooks", "list", {{"type", referenceType_}});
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
        qWarning().noquote() << "Refused book: " + error;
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

bool BaseBookReferenceModel::removeRef(int index) {
    if (index < 0 || index >= rowCount()) {
        Finish(QStringLiteral("Справочник не найден"));
        return false;
    }
    const row_t row = rows_[size_t(index)];
    if (const ReferenceBookValue* listed = ListedBook(row)) {
        if (IsReserved(*listed)) {
            Finish(QStringLiteral("Справочник «%1» не удаляется").arg(listed->name));
            return false;
        }
        const server_answer_t answer =
            server_call::Send("removeRef", "refbooks", "exists", {{"id", listed->id}});
        if (!answer.Done()) {
            Finish(answer.error);
            return false;
        }
        if (!answer.answer.value("exists").isBool()) {
            qWarning() << "Error: not correct responce";
            Finish(QString::fromLatin1(server_call::kUnreadableAnswer));
            return false;
        }
        if (answer.answer.value("exists").toBool()) {
            qWarning() << "Exists link to reference";
            Finish(QStringLiteral("Exist links to reference."));
            return false;
        }
        removed_.push_back(listed->id);
        // An edit of a book that goes would only be sent to be thrown away.
        edited_.erase(listed->id);
    } else {
        // Never stored: it goes without a word to the server.
        added_.erase(row.key);
    }
    Relayout();
    Finish(QString());
    return true;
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

QString BaseBookReferenceModel::applyChanges() {
    QStringList errors;
    bool lost = false;
    // Sends one change; false when it is to stay staged.
    const auto send = [&](const QString& action, const QJsonObject& data, const QString& name) {
        if (lost) return false;
        const server_answer_t answer = server_call::Send("applyChanges", "refbooks", action, data);
        if (answer.Done()) return true;
        errors << name + ": " + answer.error;
        lost = answer.Lost();
        return false;
    };
    std::map<int, ReferenceBookValue> keptEdits;
    for (const auto& [id, book] : edited_) {
        if (!send("edit", BookObject(book, id), book.name)) keptEdits.emplace(id, book);
    }
    std::map<int, ReferenceBookValue> keptAdded;
    for (const auto& [key, book] : added_) {
        if (!send("add", BookObject(book, -1), book.name)) keptAdded.emplace(key, book);
    }
    std::vector<int> keptRemoved;
    for (const int id : removed_) {
        const auto listed = std::find_if(books_.begin(), books_.end(),
                                         [id](const ReferenceBookValue& book) { return book.id == id; });
        if (!send("del", {{"id", id}}, listed == books_.end() ? QString::number(id) : listed->name))
            keptRemoved.push_back(id);
    }
    // What the server refused stays staged, shown beside what it stored. With the connection gone the rows
    // stay as they were: a reload could only empty them.
    edited_ = std::move(keptEdits);
    added_ = std::move(keptAdded);
    removed_ = std::move(keptRemoved);
    const QString listError = lost ? QString() : Reload(true);
    if (!listError.isEmpty()) errors << listError;
    return Finish(errors.join('\n'));
}

QString BaseBookReferenceModel::storeRef(const QString& name, const QString& sel, const QString& exc) {
    const std::optional<ReferenceBookValue> book = ReadBook(name, sel, exc, nullptr);
    if (!book) return lastError_;
    const server_answer_t added = server_call::Send("storeRef", "refbooks", "add", BookObject(*book, -1));
    if (!added.Done()) return Finish(added.error);
    return Finish(Refresh());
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

QString BaseBookReferenceModel::hideProtocol(const QString&) {
    return QString();
}

QString BaseBookReferenceModel::hideProtocolPart(const QString&) {
    return QString();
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
        qWarning().noquote() << QStringLiteral("Warning: %1, %2").arg(index.row()).arg(index.column());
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
            qWarning() << "Not supposed to happen";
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
