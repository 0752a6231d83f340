#pragma once
// A query: a statement run on a connection whose result is held as a static
// snapshot, with a current row, editing of one row at a time, and writes of
// one row by its hidden key (at once, except inside a transaction on a
// server, where a write may go with the next statement or the commit; see
// Post).
#include "core/Regional.h"
#include "db/access/Dialect.h"
#include "db/access/EditBuffer.h"
#include "db/access/RowLoad.h"
#include "db/store/DataSet.h"
#include "db/store/DeferredReads.h"
#include "db/store/RowStore.h"
#include "db/store/SnapshotCache.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class Store;
class TableVersions;
class TADOConnection;
class TADOQuery;

// The statement as a list of lines, joined with line breaks at open.
class TStrings {
public:
    void Clear() { lines_.clear(); }
    void Add(const QString& line) { lines_ << line; }
    QString Text() const { return lines_.join('\n'); }
    int Count() const { return int(lines_.size()); }

private:
    QStringList lines_;
};

// One column of a query's current row.
class TField {
public:
    TField(TADOQuery* q, int col) : q_(q), col_(col) {}
    QString FieldName() const;
    FieldKind Kind() const;
    bool IsNull() const;
    // Number columns read back as general number text; date-times as the
    // short date (and the time when it is not midnight).
    QString AsString() const;
    // Number columns take text by the number reading rule (empty = no value);
    // a failure cancels the row's editing and throws EConvertError.
    void SetAsString(const QString& text);
    // Throws the error SetAsString would throw for `text`, and writes nothing:
    // a window can check a whole row before it starts editing one.
    void CheckString(const QString& text) const;
    // Local date-times; one that does not exist locally (a daylight saving
    // gap) reads as invalid and is refused when set.
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& value);
    // The stored calendar day (and time) as such, in no time zone: what the
    // windows' date fields read and write.
    QDate AsDate() const;
    void SetAsDate(const QDate& day);
    regional::DayTime AsDayTime() const;
    void SetAsDayTime(const regional::DayTime& value);
    void Clear();

private:
    TADOQuery* q_;
    int col_;
};

class TADOQuery : public DataSetView {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit TADOQuery(TADOConnection* connection = nullptr);
    ~TADOQuery() override;
    TADOQuery(const TADOQuery&) = delete;
    TADOQuery& operator=(const TADOQuery&) = delete;

    void setConnection(TADOConnection* connection);
    TADOConnection* connection() const { return connection_; }

    TStrings SQL;
    // Named parameters (":name") are bound as values at open.
    void setParameter(const QString& name, const QVariant& value);
    void clearParameters() { params_.clear(); }

    void Open();  // no-op when already open
    // Opens like Open (the statement is checked, the columns are known) but
    // reads the rows only when something first looks at them: for a query
    // whose statement is replaced before anything reads it, so rows nobody
    // sees are never loaded. Until a command reads them (a move, an edit,
    // FieldByName, RecordCount, fetchRows), Eof(), Bof() and RecNo() tell
    // of no rows: they only report what is held.
    void OpenUnread();
    // Opens like OpenUnread, for rows a user may see: they are read when
    // something first looks at them or before this program next writes to
    // the table they come from, whichever comes first, so they are the rows
    // a read at the opening would have shown.
    void OpenDeferred();
    void Close();
    // Close and Open in one, as a grid sees it: the rows held stay until
    // the new ones are read, and only their opening is told. A read that
    // fails leaves the query closed.
    void Requery();
    // Rows read earlier (a deferred query read before a write, say) made the
    // rows a read now would show: the rows the store names as changed since
    // are read again; where it cannot name them, on books other tills share,
    // the whole statement is read again. Rows in editing, or not read yet,
    // stay as they are. With `aroundCurrentRow`, for a command about to
    // work on the current row: nothing changes unless the changes can be
    // named and the current row is not among them.
    void CatchUp(bool aroundCurrentRow = false);
    bool Active() const { return state_ != State::Inactive; }
    State state() const { return state_; }

    // Looking: rows opened unread are read by the first look, which is any
    // command below that works on rows, asking how many there are, or
    // FieldByName. The const getters only tell what is held.
    // A row being appended to unread rows is written before they are read.
    void Look() {
        if (unread_ && state_ != State::Insert) readRows();
    }
    int RecordCount() {
        Look();
        return recordCount();
    }
    int RecNo() const { return pos_.row + 1; }  // 1-based; 0 when there is no row
    void SetRecNo(int recNo);
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return pos_.eof; }
    bool Bof() const { return pos_.bof; }

    void Edit();  // on an empty query this appends
    // The row in editing was computed from these columns as the snapshot
    // holds them: its post is refused, like a post over a changed column,
    // when another window or program has changed one of them since.
    void RestOn(const QStringList& fields);
    // Reads the current row again from the store into the snapshot, so what
    // is computed from it next rests on the row as it is stored now. Inside
    // a transaction the row then stays as read until it ends (locked on a
    // server; a file's write transaction holds the whole file). A row that
    // is gone leaves the snapshot too: false. Not while a row is in editing.
    bool Resync();
    // A new empty row at the end, in editing. On rows not read yet it reads
    // none: the row is written by itself and is the current one once the
    // rows are read, as it would be had they been read first.
    void Append();
    // Writes the row in editing. Inside a transaction on a server the write
    // may go only with the next statement or the commit, and a new row shows
    // (last and current) once the store has given its key: nothing in that
    // transaction should rest on the new row being current before then.
    void Post();
    void Cancel();
    // The key the store gave the row this query appended last; 0: none yet.
    // On a server inside a transaction it is known once the write went.
    qint64 InsertedKey() const { return insertedKey_; }
    // The key of the row at `row` (0-based) as held; 0 when there is none.
    qint64 KeyAt(int row) const { return Active() && row >= 0 && row < rows_.rows() ? rows_.key(row) : 0; }
    // The current row's key; 0 when there is no current row.
    qint64 CurrentKey() const { return Active() && pos_.row >= 0 && pos_.row < rows_.rows() ? rows_.key(pos_.row) : 0; }
    void Delete();  // the current row, from the store at once
    bool Modified() const { return edit_.modified(); }

    TField FieldByName(const QString& name);  // throws when there is no such column
    // The same for a command that needs only the column (its kind, to check
    // a text) or the new row in editing: reads no rows.
    TField ColumnByName(const QString& name);
    TField Fields(int col) {
        Look();
        return TField(this, col);
    }
    QStringList GetFieldNames() const { return meta_.names; }
    QString Table() const { return meta_.table; }

    // Cancels the editing of every query that has a row in editing; the
    // handler guard calls it so a failed command never leaves a half-filled row.
    static void CancelAllPending() { EditBuffer::cancelAll(); }

    // Test seam: runs after every statement whose rows were read from the
    // store, with its text and the number of rows read.
    static void setReadHook(std::function<void(const QString& statement, int rows)> hook) {
        rowload::setReadHook(std::move(hook));
    }

    // DataSetView
    bool active() const override { return Active(); }
    bool rowsHeld() const override { return !unread_; }
    void fetchRows() override { Look(); }
    int recordCount() const override { return Active() ? rows_.rows() : 0; }
    int currentIndex() const override { return pos_.row; }
    void moveTo(int index) override { SetRecNo(index + 1); }
    int fieldCount() const override { return int(meta_.names.size()); }
    QString fieldName(int col) const override { return meta_.names.value(col); }
    FieldKind fieldKind(int col) const override { return meta_.kinds[size_t(col)]; }
    int fieldIndex(const QString& name) const override;
    bool cellIsNull(int row, int col) const override;
    QString cellText(int row, int col) const override;
    double cellNumber(int row, int col, bool* ok = nullptr) const override;
    bool cellDateTime(int row, int col, QDate& day, QTime& time) const override;
    bool tellsPreviousRow() const override { return previousKnown_; }
    bool hasPreviousRow() const override { return previous_.has_value(); }
    bool previousIsNull(int col) const override;
    double previousNumber(int col, bool* ok = nullptr) const override;
    std::optional<long double> heldSum(int field) const override;
    void deleteCurrent() override { Delete(); }
    QString contentKey() const override;
    const std::vector<ChangedRow>* changesSince(const QString& earlierKey) const override;
    int subscribe(Listener listener) override;
    void unsubscribe(int handle) override;

private:
    friend class TField;

    // The current row and the ends of the rows.
    struct Position {
        int row = -1;
        bool bof = true, eof = true;
    };
    // What the rows were read as, which names their content to listeners.
    struct Content {
        QString shareKey;     // statement and values; empty when not shared
        quint64 version = 0;  // the version they were exact at, apart from this program's writes since
        // The version at which the rows are exactly the store's, this
        // program's writes through this query included; 0 when not known.
        quint64 exactAt = 0;
        quint64 serial = 0;  // of the store handle they came from
    };
    // Rows brought up to date when they were taken over or caught up: what
    // changed since the content named `from`, while they are the content `to`.
    struct Changes {
        QString from, to;
        std::vector<ChangedRow> rows;
    };

    Store& store() const;
    void requireActive() const;
    void requireWritable() const;
    bool editing() const { return state_ == State::Edit || state_ == State::Insert; }

    // Opening.
    // `anew`: an open query reads again (see Requery).
    void openRows(bool withRows, bool anew = false);
    QString shareKeyFor(const Store& store) const;
    LoadedRows columnsOf(Store& store) const;
    QString sharedKeyOf(const QString& statement) const;
    // The rows of `key` already in memory, brought up to `now` when only
    // this program's own writes changed them since (with `exactOnly`, only
    // when they are exact at `now`); false when there are none.
    bool adoptLoaded(const QString& key, quint64 now, bool exactOnly = false);
    void hold(LoadedRows loaded, const QString& shareKey, quint64 now, bool unread);
    void opened();  // browsing on the first row of what was loaded
    void readRows();
    // Whether the rows are read by their keys first and their cells as they
    // are looked at: every row of one table, in key order.
    bool readsByKey() const { return statement_.wholeTable && !statement_.onlyTable().isEmpty(); }
    // The rows changed: sums worked out while reading them no longer hold.
    void rowsChanged() { meta_.sums.clear(); }
    // A row posted or deleted: the sums follow it.
    void followChange(DataSetEvent e);
    void deferUntilWrite();  // registers with the store's deferred reads
    void keepForReopen(bool copy);
    // The rows dropped, and the closing told.
    void dropRows();

    // Versions and exactness. Now: after catching up with other tills;
    // known: as this handle knows them already, asking no one. `rereading`:
    // rows of the statement's whole table catch up next, and the rows
    // written since may come with the catch-up.
    quint64 versionNow(bool rereading = false);
    quint64 versionKnown();
    quint64 versionIn(const TableVersions& versions) const;
    // Whether the rows of a whole table equal the store as it is now; after
    // a write of this query, were they exact before it, they are now.
    bool exactNow();
    void stillExact(bool wereExact);

    // Editing and writing.
    CellRef currentCell(int col) const;  // the edit buffer over the snapshot
    void setCell(int col, CellValue value);
    void beginEdit(State state);
    void checkBrowseMode();  // post a changed row, drop an unchanged edit
    std::vector<CellValue> writeEdit(Store& store, bool wereExact, bool& oldKnown);
    void postUnread(Store& store);
    void writeInsert(Store& store, bool wereExact);
    // The row the store added as `key`, shown last and current.
    void inserted(Store& store, qint64 key, const std::vector<CellValue>& now, bool wereExact);
    // Every column of a new row: the cells set, the others empty.
    std::vector<CellValue> rowOf(const EditBuffer::Change& change) const;
    struct Inserted {
        qint64 key;
        std::vector<CellValue> now;
    };
    std::optional<Inserted> insertedEarly_;  // told while the post was still writing
    // The row Resync last read again and held, and in which transaction.
    std::pair<qint64, quint64> heldRow_{0, 0};
    void undoOnRollback(Store& store, qint64 key, int index, std::optional<std::vector<CellValue>> old);
    // A rollback undoes a write: the row `key` at `index` gets `old` back, or
    // goes when it had none (an append).
    void applyUndoRow(qint64 key, int index, const std::optional<std::vector<CellValue>>& old);

    void moveCursor(int index);
    void placeAfterChange();  // the current row stays in range
    void notify(DataSetEvent e);
    // `previousKnown`: false when the row held cells read after the rows'
    // sums were worked out, so what it held is no base to follow them from.
    void notifyChange(DataSetEvent e, std::optional<std::vector<CellValue>> previous, bool previousKnown = true);

    TADOConnection* connection_ = nullptr;
    Parameters params_;
    State state_ = State::Inactive;
    dialect::Shape statement_;  // as last opened
    RowStore rows_;
    SnapshotMeta meta_;
    Position pos_;
    EditBuffer edit_;
    // While a Posted or Deleted notice is told: the row before the change.
    std::optional<std::vector<CellValue>> previous_;
    bool previousKnown_ = true;
    bool unread_ = false;                              // see OpenUnread
    std::shared_ptr<DeferredReads::Reader> deferred_;  // see OpenDeferred
    qint64 insertedKey_ = 0;
    qint64 appendedUnread_ = 0;  // the key of a row appended to unread rows; 0: none
    Content content_;
    Changes changes_;
    quint64 generation_ = 0;  // bumped at every open and close
    // Undo steps outlive the query; they act only while this lives.
    std::shared_ptr<char> life_ = std::make_shared<char>();
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
};
