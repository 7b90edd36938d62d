#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base_model.h"
#include "book_staging.h"
#include "console_reference_book_value.h"

struct server_answer_t;

// The reference books of one kind (addresses, protocols or timetables), one row each, as the book screens
// and the filter dialogs' pick lists show them. Additions, edits and deletions stay staged in a
// BookStaging until applyChanges() sends them; cancelChanges() drops them; a search narrows the rows.
//
// The rows are one vector of descriptors holding copies, rebuilt after every change (the search's subset
// too). Item values are checked before they are staged: the engine skips a value it cannot read, and a
// rule whose items of one kind it skips entirely is not loaded. Every answer of the server is examined:
// a refused change is reported (result and lastError) and stays staged after the reload that follows.
// Nothing waits for the server: the operations that ask it come back through their ...Done signals, and
// `busy` holds meanwhile. One sending operation at a time; what is staged while it runs stays staged.
class BaseBookReferenceModel : public BaseModel {
    Q_OBJECT
    // What the last operation reported: empty after a success, else why it failed.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    enum Role {
        kIdRole = Qt::UserRole,  // 256
        kNameRole,
        kValueRole,
        kContentRole,
        kExceptionsRole,  // 260
    };

    QString lastError() const { return lastError_; }

    // sel and exc: JSON texts of arrays of {"id": stored item id, or -1 (or none) for a new item, "value",
    // "visible", "mask" (protocol items)}. Stages a new book. False (with lastError) when a name or an item
    // cannot be stored.
    Q_INVOKABLE bool addRef(const QString& name, const QString& sel, const QString& exc);
    // Stages the deletion of the book of `row` once the server has said that nothing links to it:
    // removeRefDone.
    Q_INVOKABLE void removeRef(int row);
    // Stages a new name and new items for the book of `index` (a row).
    Q_INVOKABLE bool editRef(int index, const QString& name, const QString& sel, const QString& exc);
    // Sends the staged edits, additions and deletions, then reloads: applyChangesDone.
    Q_INVOKABLE void applyChanges();
    // Stores a new book at once, as addRef() reads it, and lists the books again keeping what is staged:
    // for a book that a filter is to name now. storeRefDone.
    Q_INVOKABLE void storeRef(const QString& name, const QString& sel, const QString& exc);
    Q_INVOKABLE void cancelChanges();
    // Whether no other book (staged ones included) has exactly that name; `index` is the row being renamed.
    Q_INVOKABLE bool checkProtocolIsUnique(const QString& verifiableName, int index = -1) const;
    Q_INVOKABLE void searchValue(const QString& value);
    Q_INVOKABLE void resetSearch();
    Q_INVOKABLE bool isModify() const override { return staging_.IsModified(); }
    // Tells the views to read every row again; nothing is reloaded.
    Q_INVOKABLE void pokeModel();
    Q_INVOKABLE void updateData();
    // Whether the engine reads `value` as an item value of this book's kind.
    Q_INVOKABLE bool checkValue(const QString& value) const;
    // Whether `name` may be given to a book: one line with more than blanks.
    Q_INVOKABLE bool checkName(const QString& name) const;
    // Whether the book of that id is one of the reserved address books ("Мой компьютер", "Другие
    // компьютеры"), which keep their names and are never deleted.
    Q_INVOKABLE bool isReserved(int id) const;
    Q_INVOKABLE int getReferenceType() const { return referenceType_; }

    // The validators of the address and protocol books; false here.
    Q_INVOKABLE virtual bool checkPort(const QString& text) const;
    Q_INVOKABLE virtual bool checkIpAddress(const QString& text) const;
    Q_INVOKABLE virtual bool checkIpV6Address(const QString& text) const;
    Q_INVOKABLE virtual bool checkIpV6Prefix(const QString& text) const;
    // The port hiding of the protocol book; here only a refusal, through hideProtocolPartDone and
    // hideProtocolDone.
    Q_INVOKABLE virtual void hideProtocol(const QString& json);
    Q_INVOKABLE virtual void hideProtocolPart(const QString& json);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  signals:
    // After every change of the rows or of what is staged.
    void contentChanged();
    void lastErrorChanged();
    // The outcome of each operation that asks the server: empty on success, else why not.
    void removeRefDone(const QString& error);
    void applyChangesDone(const QString& error);
    void storeRefDone(const QString& error);
    // The port hiding's steps: the protocol to name as the JSON text of {"id", "name", "type", "value"}
    // (empty on failure), and the filter of `fwmode` made and applied.
    void hideProtocolPartDone(const QString& protocol, const QString& error);
    void hideProtocolDone(int fwmode, const QString& error);

  protected:
    BaseBookReferenceModel(int referenceType, QObject* parent);

    void List(bool keepStaged) override;
    // Sets lastError; returns `error`.
    QString Finish(const QString& error);

  private:
    // What applyChanges() came to, gathered from its answers as they come.
    struct sending_t;

    // Takes in the books of a list answer; with `keepStaged` the staged changes survive (those of books
    // still listed). A list that the connection's end kept from coming changes nothing. The error of the
    // list, empty on success.
    QString Listed(const server_answer_t& listed, bool keepStaged);
    // Rebuilds the rows as a layout change and tells the screens.
    void Relayout();
    // The book built from a name and the items of sel and exc, as a screen sends them.
    std::optional<ReferenceBookValue> ReadBook(const QString& name, const QString& sel, const QString& exc,
                                               const ReferenceBookValue* listed);
    std::optional<QList<ReferenceBookValue>> ReadItems(const QString& text, const ReferenceBookValue* listed,
                                                       QString& error) const;
    // Posts each staged change; what the server stores is gathered in `sending`.
    void PostChanges(const std::shared_ptr<sending_t>& sending);
    // Lists the books after applyChanges(), unstages what was stored and reports the outcome.
    void Conclude(const std::shared_ptr<sending_t>& sending, const std::function<void(const QString&)>& done);

    const int referenceType_;
    BookStaging staging_;
    QString searchText_;
    std::vector<BookStaging::row_t> rows_;
    QString lastError_;
    bool sending_ = false;
};
