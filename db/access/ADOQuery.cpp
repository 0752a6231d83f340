#include "db/access/ADOQuery.h"

#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/Regional.h"
#include "db/access/ADOConnection.h"
#include "db/access/Dialect.h"
#include "db/access/RowLoad.h"
#include "db/access/RowIdentity.h"
#include "db/access/RowWriter.h"
#include "db/store/Store.h"

#include <algorithm>
#include <cmath>

namespace {
CellValue textValue(const QString& s) {
    CellValue v;
    v.type = CellType::ShortText;
    v.text = s.toUtf8();
    return v;
}

QString textOf(const CellRef& r) { return QString::fromUtf8(r.text, qsizetype(r.length)); }

double numberOf(const CellRef& r, bool* ok) {
    if (ok) *ok = true;
    if (r.type == CellType::Real) return r.real;
    if (r.type == CellType::Int) return double(r.integer);
    long double v = 0;
    if (r.isText() && TryTextToFloat(textOf(r), v)) return double(v);
    if (ok) *ok = false;
    return 0;
}

QString paramText(const QVariant& v) {
    return QString::number(v.typeId()) + ':' + (v.isNull() ? QStringLiteral("null") : v.toString());
}

QString cellToText(const CellRef& r, FieldKind kind) {
    switch (r.type) {
        case CellType::Null:
            return {};
        case CellType::Real:
            return FloatToStr(r.real);
        case CellType::Int:
            return QString::number(r.integer);
        default:
            break;
    }
    if (kind == FieldKind::DateTime) {
        const regional::DayTime v = regional::fromStoreText(textOf(r));
        return v.isValid() ? regional::displayText(v) : textOf(r);
    }
    return textOf(r);
}
}  // namespace

// ---- TField ----------------------------------------------------------------

QString TField::FieldName() const { return q_->meta_.names.value(col_); }
FieldKind TField::Kind() const { return q_->meta_.kinds[size_t(col_)]; }
bool TField::IsNull() const { return q_->currentCell(col_).isNull(); }

QString TField::AsString() const { return cellToText(q_->currentCell(col_), Kind()); }

regional::DayTime TField::AsDayTime() const {
    const CellRef r = q_->currentCell(col_);
    if (r.isNull() || !r.isText()) return {QDate(), QTime()};
    return regional::fromStoreText(textOf(r));
}

QDateTime TField::AsDateTime() const {
    const regional::DayTime v = AsDayTime();
    return v.isValid() ? QDateTime(v.day, v.time) : QDateTime();
}

QDate TField::AsDate() const { return AsDayTime().day; }

namespace {
// What a column of this kind takes for a text; a text it cannot take throws
// EConvertError and nothing is written.
CellValue cellFromText(FieldKind kind, const QString& field, const QString& text) {
    switch (kind) {
        case FieldKind::Text:
            return textValue(text);
        case FieldKind::Number: {
            if (text.isEmpty()) return CellValue{};
            long double v = 0;
            if (!TryTextToFloat(text, v) || !std::isfinite(double(v)))
                throw EConvertError("'" + text + "' is not a valid floating point value for field '" + field + "'");
            CellValue c;
            c.type = CellType::Real;
            c.real = double(v);
            return c;
        }
        case FieldKind::DateTime: {
            if (text.isEmpty()) return CellValue{};
            regional::DayTime v = regional::fromStoreText(text);
            if (!v.isValid()) v = regional::parseDisplayText(text);
            if (!v.isValid()) throw EConvertError("'" + text + "' is not a valid date and time");
            return textValue(regional::toStoreText(v));
        }
    }
    return textValue(text);
}
}  // namespace

void TField::CheckString(const QString& text) const { cellFromText(Kind(), FieldName(), text); }

void TField::SetAsString(const QString& text) {
    q_->requireWritable();
    try {
        q_->setCell(col_, cellFromText(Kind(), FieldName(), text));
    } catch (const EJxcError&) {
        // A row whose filling failed half-way is never stored by a later post.
        q_->Cancel();
        throw;
    }
}

void TField::SetAsDateTime(const QDateTime& value) {
    // A local time that does not exist (in a daylight saving gap) is no value
    // to store; it is refused, never stored as none.
    if (!value.isValid()) {
        q_->requireWritable();
        q_->Cancel();
        throw EConvertError("无效的日期时间不能写入字段“" + FieldName() + "”");
    }
    SetAsDayTime({value.date(), value.time()});
}

void TField::SetAsDate(const QDate& day) { SetAsDayTime({day, QTime(0, 0)}); }

void TField::SetAsDayTime(const regional::DayTime& value) {
    q_->requireWritable();
    if (!value.isValid()) {
        q_->Cancel();
        throw EConvertError("无效的日期时间不能写入字段“" + FieldName() + "”");
    }
    if (Kind() == FieldKind::Number) {
        q_->Cancel();
        throw EConvertError("字段“" + FieldName() + "”不是日期时间字段");
    }
    q_->setCell(col_, textValue(regional::toStoreText(value)));
}

void TField::Clear() { q_->setCell(col_, CellValue{}); }

// ---- TADOQuery -------------------------------------------------------------

TADOQuery::TADOQuery(TADOConnection* connection) { setConnection(connection); }

TADOQuery::~TADOQuery() {
    if (connection_) connection_->detach(this);
}

void TADOQuery::setConnection(TADOConnection* connection) {
    if (connection_ == connection) return;
    Close();
    if (connection_) connection_->detach(this);
    connection_ = connection;
    if (connection_) connection_->attach(this);
}

void TADOQuery::setParameter(const QString& name, const QVariant& value) {
    params_[name.startsWith(':') ? name : ':' + name] = value;
}

Store& TADOQuery::store() const {
    if (!connection_) throw EDatabaseError(QStringLiteral("查询没有连接到数据库"));
    return *connection_->handle();
}

namespace {
// Whether `statement` holds the parameter `name` (":name"), as a whole word;
// any doubt counts as holding it.
bool namesParameter(const QString& statement, const QString& name) {
    for (qsizetype at = statement.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = statement.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + name.size();
        if (end >= statement.size() || !(statement[end].isLetterOrNumber() || statement[end] == '_')) return true;
    }
    return false;
}

QString contentKeyOf(quint64 serial, quint64 exactAt, const QString& shareKey) {
    return QString::number(serial) + ':' + QString::number(exactAt) + '\x1f' + shareKey;
}

// Whether rows of a whole table read at `since` can be made exact by reading
// again the rows written since, which `written` receives: only when this
// program's writes are all that changed the table, and not too many of them:
// as many as one statement reads, or an eighth of the rows (beyond that a
// whole read costs less). Rows some of whose keys had to be guessed are read again.
// Asked with the versions as last caught up: a later catch-up only narrows it.
bool canCatchUp(Store& store, const SnapshotMeta& meta, quint64 since, const RowStore& rows,
                std::vector<qint64>& written) {
    return meta.wholeTable && !rows.hasGuessedKeys() && store.versions().rowsWrittenSince(meta.table, since, written) &&
           (written.size() <= kKeysReadAtOnce || written.size() <= size_t(rows.rows()) / 8);
}
}  // namespace

// ---- Opening ----------------------------------------------------------------

void TADOQuery::Open() { openRows(true); }

void TADOQuery::OpenUnread() { openRows(false); }

void TADOQuery::OpenDeferred() {
    if (Active()) return;
    openRows(false);
    // Inside a transaction a late read could miss writes that a rollback
    // takes back, which a read now would have shown.
    if (store().inTransaction()) readRows();
    else deferUntilWrite();
}

void TADOQuery::openRows(bool withRows, bool anew) {
    if (Active() && !anew) return;
    Store& store = this->store();
    statement_ = dialect::parse(SQL.Text());
    const QString shareKey = shareKeyFor(store);
    // Rows no snapshot holds are read from the store anyway, and on a server
    // that read's answer brings the other tills' news with it: the rows are
    // named by the versions as far as this till has heard, and the next look
    // catches up from there (reading again what others changed meanwhile,
    // if anything). A file's catch-up costs nothing.
    const bool readAnyway = withRows && store.sharedByTills() && !store.inTransaction() &&
                            (shareKey.isEmpty() || !store.snapshots().versionOf(shareKey));
    // A read in one statement takes the change log's news in the same
    // exchange, ahead of its rows: they are named by the versions as they
    // are once it was sent. Rows read by their keys are named before.
    if (readAnyway && !readsByKey()) {
        store.catchUpWithNextRead();
        LoadedRows loaded = loadRows(store, statement_, params_, true);
        hold(std::move(loaded), shareKey, versionIn(store.versions()), false);
        opened();
        return;
    }
    // Rows held already catch up by reading again the rows written since.
    const quint64 now = readAnyway ? versionIn(store.catchUpHeard())
                                   : versionNow(!shareKey.isEmpty() && store.snapshots().versionOf(shareKey));
    if (withRows && !shareKey.isEmpty() && adoptLoaded(shareKey, now)) return;
    // Inside a transaction, rows loaded before it at this very version are
    // still what a read shows (a deferred query read before a write, say).
    if (withRows && shareKey.isEmpty() && store.inTransaction() && statement_.keyed() &&
        adoptLoaded(sharedKeyOf(statement_.text), now, true))
        return;
    hold(withRows && readsByKey() ? loadKeys(connection_->handle(), statement_, now)
         : withRows               ? loadRows(store, statement_, params_, true)
                                  : columnsOf(store),
         shareKey, now, !withRows);
    opened();
}

// The columns of the statement, without its rows: those of the same rows
// read before (no round trip on a server), or as the store describes them.
LoadedRows TADOQuery::columnsOf(Store& store) const {
    if (statement_.keyed())
        if (const SnapshotMeta* meta = store.snapshots().metaOf(sharedKeyOf(statement_.text))) {
            LoadedRows loaded{RowStore{}, meta->names, meta->kinds, true, {}};
            loaded.rows.reset(int(meta->names.size()));
            return loaded;
        }
    return loadRows(store, statement_, params_, false);
}

// The same rows loaded already by another query are shared, not read again:
// they are named by the statement and its values.
QString TADOQuery::shareKeyFor(const Store& store) const {
    if (!statement_.keyed() || store.inTransaction()) return {};
    return sharedKeyOf(statement_.text);
}

QString TADOQuery::sharedKeyOf(const QString& statement) const {
    QString key = statement;
    // Only the values the statement names: a value left from an earlier
    // statement (a lookup before the reconnect) keeps no rows from being shared.
    for (const auto& [name, value] : params_)
        if (namesParameter(statement, name)) key += '\x1f' + name + '=' + paramText(value);
    return key;
}

bool TADOQuery::adoptLoaded(const QString& key, quint64 now, bool exactOnly) {
    Store& store = this->store();
    if (exactOnly) {
        if (store.snapshots().versionOf(key) != now) return false;
    }
    auto found = store.snapshots().take(key);
    if (!found) return false;
    std::optional<std::vector<ChangedRow>> changes = std::vector<ChangedRow>{};
    if (found->version != now) {
        std::vector<qint64> written;
        if (!canCatchUp(store, found->meta, found->version, found->rows, written)) return false;
        changes = rereadRows(store, found->rows, found->meta.table, found->meta.names, found->version, written);
        followSums(found->meta.sums, changes);
    }
    const quint64 serial = store.serial();
    rows_ = std::move(found->rows);
    meta_ = found->meta;
    unread_ = false;
    content_ = {key, now, now, serial};
    changes_ = {
        found->exactAt != 0 && found->version != now && changes ? contentKeyOf(serial, found->exactAt, key) : QString(),
        contentKeyOf(serial, now, key), changes ? std::move(*changes) : std::vector<ChangedRow>{}};
    store.snapshots().remember(key, rows_, meta_, now);
    opened();
    return true;
}

void TADOQuery::hold(LoadedRows loaded, const QString& shareKey, quint64 now, bool unread) {
    Store& store = this->store();
    rows_ = std::move(loaded.rows);
    // Rows of one table read whole in key order can be kept exact row by row.
    const bool wholeTable = !statement_.onlyTable().isEmpty() && statement_.wholeTable && loaded.ascending;
    meta_ = {std::move(loaded.names), std::move(loaded.kinds), statement_.table, wholeTable, std::move(loaded.sums)};
    unread_ = unread;
    content_ = {shareKey, now, now, store.serial()};
    changes_ = {};
    if (!shareKey.isEmpty() && !unread) store.snapshots().remember(shareKey, rows_, meta_, now);
}

void TADOQuery::opened() {
    edit_.reset();
    ++generation_;
    state_ = State::Browse;
    pos_ = {rows_.rows() > 0 ? 0 : -1, true, rows_.rows() == 0};
    notify(DataSetEvent::Opened);
}

void TADOQuery::readRows() {
    deferred_.reset();
    unread_ = false;
    state_ = State::Inactive;
    const qint64 appended = std::exchange(appendedUnread_, 0);
    openRows(true);
    if (appended == 0) return;
    // The row appended meanwhile is current, as after a post on rows held.
    for (int r = rows_.rows() - 1; r >= 0; --r)
        if (rows_.key(r) == appended) {
            moveCursor(r);
            break;
        }
}

void TADOQuery::deferUntilWrite() {
    deferred_ = store().deferredReads().add(
        {[this](const QString& table) { return statement_.mayReadFrom(table); }, [this] { Look(); }});
}

void TADOQuery::Close() {
    if (!Active()) return;
    keepForReopen(false);
    dropRows();
}

void TADOQuery::Requery() {
    if (!Active() || unread_ || state_ != State::Browse) {
        Close();
        Open();
        return;
    }
    // The rows stay, and stay shown, until the new ones are read: a closing
    // told first would leave a grid with no rows and sums of 0 for as long
    // as the read waits for a server. The rows kept for the reopen are a
    // copy, which the catch-up changes without touching these.
    keepForReopen(true);
    deferred_.reset();
    try {
        openRows(true, true);
    } catch (...) {
        // As a closing and a failed opening would leave it.
        dropRows();
        throw;
    }
}

void TADOQuery::dropRows() {
    state_ = State::Inactive;
    unread_ = false;
    deferred_.reset();
    appendedUnread_ = 0;
    rows_.reset(0);
    meta_ = {};
    edit_.reset();
    content_ = {};
    changes_ = {};
    ++generation_;
    pos_ = {};
    notify(DataSetEvent::Closed);
}

// Rows that are exact, or can be made exact from the rows this program
// wrote, stay for a query that opens the same statement again soon.
void TADOQuery::keepForReopen(bool copy) {
    if (unread_ || content_.shareKey.isEmpty() || !connection_ || !connection_->Connected() || rows_.hasGuessedKeys())
        return;
    Store& store = *connection_->handle();
    if (store.inTransaction()) return;
    std::vector<qint64> written;
    // Worth keeping as far as this handle knows; the reopen catches up.
    if (content_.version == versionKnown() || canCatchUp(store, meta_, content_.version, rows_, written))
        store.snapshots().keep(content_.shareKey, copy ? RowStore(rows_) : std::move(rows_), meta_, content_.version,
                               content_.exactAt);
}

// ---- Versions and catching up ---------------------------------------------

quint64 TADOQuery::versionNow(bool rereading) {
    const bool whole = rereading && statement_.wholeTable;
    return versionIn(store().catchUp(whole ? statement_.onlyTable() : QString()));
}

quint64 TADOQuery::versionKnown() { return versionIn(store().versions()); }

quint64 TADOQuery::versionIn(const TableVersions& v) const {
    const QString only = statement_.onlyTable();
    return only.isEmpty() ? v.store() : v.table(only);
}

bool TADOQuery::exactNow() { return meta_.wholeTable && content_.exactAt != 0 && content_.exactAt == versionNow(); }

void TADOQuery::stillExact(bool wereExact) { content_.exactAt = wereExact ? versionNow() : 0; }

QString TADOQuery::contentKey() const {
    if (!Active() || unread_ || content_.shareKey.isEmpty() || content_.exactAt == 0) return {};
    return contentKeyOf(content_.serial, content_.exactAt, content_.shareKey);
}

const std::vector<ChangedRow>* TADOQuery::changesSince(const QString& earlierKey) const {
    if (changes_.from.isEmpty() || earlierKey != changes_.from || contentKey() != changes_.to) return nullptr;
    return &changes_.rows;
}

void TADOQuery::CatchUp(bool aroundCurrentRow) {
    if (!Active() || unread_ || state_ != State::Browse) return;
    Store& store = this->store();
    if (store.inTransaction()) return;
    const quint64 now = versionNow(true);
    // Rows known to be exact since this query's own writes need only what came after.
    const quint64 since = content_.exactAt != 0 ? content_.exactAt : content_.version;
    if (since == now) return;
    std::vector<qint64> written;
    if (canCatchUp(store, meta_, since, rows_, written)) {
        const qint64 current = pos_.row >= 0 && pos_.row < rows_.rows() ? rows_.key(pos_.row) : 0;
        if (aroundCurrentRow && std::binary_search(written.begin(), written.end(), current)) return;
        const QString before = contentKey();
        std::optional<std::vector<ChangedRow>> changes =
            rereadRows(store, rows_, meta_.table, meta_.names, since, written);
        followSums(meta_.sums, changes);
        content_.version = content_.exactAt = now;
        changes_ = changes ? Changes{before, contentKey(), std::move(*changes)} : Changes{};
        if (!content_.shareKey.isEmpty()) store.snapshots().remember(content_.shareKey, rows_, meta_, now);
        // The current row stays the current row, or its place does when it went.
        const int at = keyPlace(rows_, current);
        ++generation_;
        pos_.row = rows_.rows() == 0 ? -1 : std::min(at, rows_.rows() - 1);
        pos_.bof = pos_.eof = rows_.rows() == 0;
        notify(DataSetEvent::Opened);
        return;
    }
    if (aroundCurrentRow || !store.sharedByTills()) return;
    Requery();
}

// ---- Moving ---------------------------------------------------------------

void TADOQuery::requireActive() const {
    if (!Active()) throw EDatabaseError(QStringLiteral("数据集没有打开，无法执行此操作"));
}

void TADOQuery::requireWritable() const {
    requireActive();
    if (!editing()) throw EDatabaseError(QStringLiteral("数据集不在编辑或新增状态"));
}

void TADOQuery::checkBrowseMode() {
    if (!editing()) return;
    if (edit_.modified()) Post();
    else Cancel();
}

void TADOQuery::moveCursor(int index) {
    if (index != pos_.row) {
        pos_.row = index;
        notify(DataSetEvent::Moved);
    }
}

void TADOQuery::placeAfterChange() {
    if (pos_.row >= rows_.rows()) pos_.row = rows_.rows() - 1;
    pos_.bof = pos_.eof = rows_.rows() == 0;
}

void TADOQuery::SetRecNo(int recNo) {
    Look();
    requireActive();
    checkBrowseMode();
    if (rows_.rows() == 0) return;
    const int index = std::clamp(recNo - 1, 0, rows_.rows() - 1);
    pos_.bof = pos_.eof = false;
    moveCursor(index);
}

void TADOQuery::First() {
    Look();
    requireActive();
    checkBrowseMode();
    pos_.bof = true;
    pos_.eof = rows_.rows() == 0;
    if (rows_.rows() > 0) moveCursor(0);
}

void TADOQuery::Last() {
    Look();
    requireActive();
    checkBrowseMode();
    pos_.eof = true;
    pos_.bof = rows_.rows() == 0;
    if (rows_.rows() > 0) moveCursor(rows_.rows() - 1);
}

void TADOQuery::Next() {
    Look();
    requireActive();
    checkBrowseMode();
    pos_.bof = false;
    if (pos_.row + 1 < rows_.rows()) {
        pos_.eof = false;
        moveCursor(pos_.row + 1);
    } else {
        pos_.eof = true;
    }
}

void TADOQuery::Prior() {
    Look();
    requireActive();
    checkBrowseMode();
    pos_.eof = false;
    if (pos_.row > 0) {
        pos_.bof = false;
        moveCursor(pos_.row - 1);
    } else {
        pos_.bof = true;
    }
}

// ---- Editing --------------------------------------------------------------

void TADOQuery::Edit() {
    Look();
    requireActive();
    if (editing()) return;
    if (meta_.table.isEmpty()) throw EDatabaseError(QStringLiteral("该查询结果是只读的，不能修改"));
    if (rows_.rows() == 0) {
        Append();
        return;
    }
    beginEdit(State::Edit);
}

void TADOQuery::Append() {
    // Rows nobody has looked at stay unread: a sale need not read every line.
    const bool keepUnread = unread_ && state_ == State::Browse && !meta_.table.isEmpty();
    if (!keepUnread) Look();
    requireActive();
    if (meta_.table.isEmpty()) throw EDatabaseError(QStringLiteral("该查询结果是只读的，不能新增"));
    checkBrowseMode();
    beginEdit(State::Insert);
}

void TADOQuery::beginEdit(State state) {
    edit_.begin(fieldCount(), [this] { Cancel(); });
    state_ = state;
    if (state == State::Insert) pos_.eof = true;
    notify(DataSetEvent::StateChanged);
}

void TADOQuery::RestOn(const QStringList& fields) {
    requireWritable();
    for (const QString& name : fields) {
        const int col = fieldIndex(name);
        if (col < 0) throw EDatabaseError("找不到字段“" + name + "”");
        edit_.restOn(col);
    }
}

void TADOQuery::Cancel() {
    if (!editing()) return;
    edit_.reset();
    state_ = State::Browse;
    notify(DataSetEvent::StateChanged);
}

CellRef TADOQuery::currentCell(int col) const {
    requireActive();
    if (col < 0 || col >= fieldCount()) throw EDatabaseError(QStringLiteral("字段序号超出范围"));
    if (editing())
        if (const CellValue* set = edit_.cell(col)) return set->ref();
    if (state_ == State::Insert || pos_.row < 0) return {};
    return rows_.cell(pos_.row, col);
}

void TADOQuery::setCell(int col, CellValue value) {
    requireWritable();
    edit_.set(col, std::move(value));
}

bool TADOQuery::Resync() {
    Look();
    requireActive();
    if (editing()) throw EDatabaseError(QStringLiteral("数据集正在编辑，不能重新读取当前记录"));
    if (meta_.table.isEmpty()) throw EDatabaseError(QStringLiteral("该查询结果是只读的，不能重新读取"));
    if (pos_.row < 0) throw EDatabaseError(QStringLiteral("没有当前记录"));
    Store& store = this->store();
    const qint64 key = rows_.key(pos_.row);
    const std::optional<std::vector<CellValue>> now =
        readRow(store, meta_.table, key, rows_.columns(), store.inTransaction());
    if (store.inTransaction()) heldRow_ = {key, store.transactionNumber()};
    std::vector<CellValue> old = rows_.rowValues(pos_.row);
    const bool oldKnown = !rows_.filledAhead(pos_.row);
    if (!now) {
        // Nothing of ours: no undo, and the rows were not the store's.
        content_.exactAt = 0;
        rows_.removeRow(pos_.row);
        placeAfterChange();
        notifyChange(DataSetEvent::Deleted, std::move(old), oldKnown);
        return false;
    }
    const auto same = [](const CellValue& a, const CellValue& b) {
        const CellRef x = a.ref(), y = b.ref();
        if (x.isText() || y.isText()) return x.isText() && y.isText() && a.text == b.text;
        return x.type == y.type && x.real == y.real && x.integer == y.integer;
    };
    // A key that holds another row now (a file gives a deleted last row's
    // key to the next row added): the row read is gone, and the row there
    // now shows in its place.
    bool sameRow = true;
    for (const QString& name : IdentityColumns(meta_.table))
        if (const int col = fieldIndex(name);
            col >= 0 && !SameIdentity(old[size_t(col)].ref(), (*now)[size_t(col)].ref()))
            sameRow = false;
    if (!std::equal(old.begin(), old.end(), now->begin(), now->end(), same)) {
        content_.exactAt = 0;
        rows_.replaceRow(pos_.row, key, *now);
        notifyChange(DataSetEvent::Posted, std::move(old), oldKnown);
    }
    return sameRow;
}

// ---- Writing --------------------------------------------------------------

void TADOQuery::Post() {
    requireActive();
    if (!editing()) return;
    if (state_ == State::Edit && !edit_.modified()) {
        Cancel();
        return;
    }
    Store& store = this->store();
    if (unread_ && state_ == State::Insert) {
        postUnread(store);
        return;
    }
    // Rows of a whole table stay exact through this query's own writes.
    const bool wereExact = exactNow();
    std::optional<std::vector<CellValue>> previous;
    bool previousKnown = true;
    const bool inserting = state_ == State::Insert;
    try {
        store.deferredReads().readBefore(meta_.table);
        if (inserting) writeInsert(store, wereExact);
        else previous = writeEdit(store, wereExact, previousKnown);
    } catch (...) {
        // A refused write leaves nothing pending that a later move could post.
        Cancel();
        throw;
    }
    edit_.reset();
    state_ = State::Browse;
    if (inserting) {
        // The new row shows once its key is known: at once on a file; on a
        // server, with the transaction's commit at the latest.
        if (const auto done = std::exchange(insertedEarly_, std::nullopt))
            inserted(store, done->key, done->now, wereExact);
        else notify(DataSetEvent::StateChanged);
    } else {
        pos_.bof = pos_.eof = false;
        notifyChange(DataSetEvent::Posted, std::move(previous), previousKnown);
        notify(DataSetEvent::Moved);
    }
    if (store.inTransaction()) Store::runWriteHook();
}

// A row appended to rows not read yet is written alone; the rows a later
// read brings hold it (or not, when its transaction rolled back). This
// query no longer waits to be read before a write: its first read is after
// this one, and shows it.
void TADOQuery::postUnread(Store& store) {
    try {
        deferred_.reset();
        store.deferredReads().readBefore(meta_.table);
        const EditBuffer::Change change = edit_.change();
        RowWriter(store, meta_.table, meta_.names)
            .insert(change.columns, change.values,
                    [this, &store, life = std::weak_ptr<char>(life_), gen = generation_, table = meta_.table,
                     names = meta_.names, now = rowOf(change)](qint64 key) {
                        store.rowIs(table, key, names, now);
                        if (!life.expired()) insertedKey_ = key;
                        if (!life.expired() && gen == generation_) appendedUnread_ = key;
                    });
    } catch (...) {
        Cancel();
        throw;
    }
    edit_.reset();
    state_ = State::Browse;
    notify(DataSetEvent::StateChanged);
    if (store.inTransaction()) Store::runWriteHook();
}

std::vector<CellValue> TADOQuery::rowOf(const EditBuffer::Change& change) const {
    std::vector<CellValue> now(static_cast<size_t>(fieldCount()));
    for (size_t i = 0; i < change.columns.size(); ++i) now[size_t(change.columns[i])] = change.values[i];
    return now;
}

// The current row written with the cells set; the row as it was.
std::vector<CellValue> TADOQuery::writeEdit(Store& store, bool wereExact, bool& oldKnown) {
    const EditBuffer::Change change = edit_.change();
    const qint64 key = rows_.key(pos_.row);
    std::vector<CellValue> old = rows_.rowValues(pos_.row);
    oldKnown = !rows_.filledAhead(pos_.row);
    std::vector<CellValue> now = old;
    for (size_t i = 0; i < change.columns.size(); ++i) now[size_t(change.columns[i])] = change.values[i];
    // The row rests on what it changes and on what it was computed from.
    const std::vector<int> checked = edit_.checkedColumns();
    // What is stored once it is written is known where every column was
    // written or checked, or the row was read again and held for this
    // transaction; else a column this query read long ago may be stale.
    const bool known = int(checked.size()) == fieldCount() ||
                       (store.inTransaction() && heldRow_ == std::pair{key, store.transactionNumber()});
    RowWriter(store, meta_.table, meta_.names)
        .update(key, change.columns, change.values, checked, rows_, pos_.row, QStringLiteral("本次修改没有保存"),
                [this, &store, life = std::weak_ptr<char>(life_), gen = generation_, table = meta_.table,
                 names = meta_.names, key, now, before = known ? numbersOf(old) : std::vector<std::optional<double>>{},
                 known, wereExact] {
                    if (known) store.rowIs(table, key, names, now, before);
                    if (!life.expired() && gen == generation_) stillExact(wereExact && meta_.wholeTable);
                });
    rows_.replaceRow(pos_.row, key, now);
    undoOnRollback(store, key, pos_.row, old);
    return old;
}

// A new row of the cells set, last in the rows and current once written.
void TADOQuery::writeInsert(Store& store, bool wereExact) {
    const EditBuffer::Change change = edit_.change();
    // Told at once (on a file) the post shows the row itself; told later,
    // the row shows then.
    auto posting = std::make_shared<bool>(true);
    RowWriter(store, meta_.table, meta_.names)
        .insert(change.columns, change.values,
                [this, &store, life = std::weak_ptr<char>(life_), gen = generation_, table = meta_.table,
                 names = meta_.names, now = rowOf(change), wereExact, posting](qint64 key) {
                    if (!life.expired()) insertedKey_ = key;
                    if (*posting) insertedEarly_ = Inserted{key, now};
                    else if (!life.expired() && gen == generation_) inserted(store, key, now, wereExact);
                    else store.rowIs(table, key, names, now);
                });
    *posting = false;
}

void TADOQuery::inserted(Store& store, qint64 key, const std::vector<CellValue>& now, bool wereExact) {
    store.rowIs(meta_.table, key, meta_.names, now);
    // A row that a read would not put last leaves the rows out of key order.
    if (rows_.rows() > 0 && key <= rows_.key(rows_.rows() - 1)) meta_.wholeTable = false;
    rows_.appendRow(key, now);
    pos_.row = rows_.rows() - 1;
    pos_.bof = pos_.eof = false;
    undoOnRollback(store, key, pos_.row, std::nullopt);
    stillExact(wereExact && meta_.wholeTable);
    notifyChange(DataSetEvent::Posted, std::nullopt);
    notify(DataSetEvent::Moved);
}

void TADOQuery::Delete() {
    Look();
    requireActive();
    if (state_ == State::Insert) {
        Cancel();
        return;
    }
    Cancel();
    if (rows_.rows() == 0 || pos_.row < 0) throw EDatabaseError(QStringLiteral("没有可以删除的记录"));
    if (meta_.table.isEmpty()) throw EDatabaseError(QStringLiteral("该查询结果是只读的，不能删除"));
    Store& store = this->store();
    store.deferredReads().readBefore(meta_.table);
    const bool wereExact = exactNow();
    const qint64 key = rows_.key(pos_.row);
    // A deletion rests on the whole row as it was read.
    try {
        RowWriter(store, meta_.table, meta_.names).remove(key, rows_, pos_.row, QStringLiteral("没有删除"));
    } catch (const ERecordChanged&) {
        // The row shows as it is stored now, so a second try rests on what
        // the user then sees.
        if (!store.inTransaction()) {
            try {
                Resync();
            } catch (const EJxcError&) {}
        }
        throw;
    }
    std::vector<CellValue> old = rows_.rowValues(pos_.row);
    const bool oldKnown = !rows_.filledAhead(pos_.row);
    const int index = pos_.row;
    rows_.removeRow(index);
    undoOnRollback(store, key, index, old);
    placeAfterChange();
    stillExact(wereExact);
    notifyChange(DataSetEvent::Deleted, std::move(old), oldKnown);
    if (store.inTransaction()) Store::runWriteHook();
}

void TADOQuery::undoOnRollback(Store& store, qint64 key, int index, std::optional<std::vector<CellValue>> old) {
    store.addUndo([this, life = std::weak_ptr<char>(life_), gen = generation_, key, index, old = std::move(old)] {
        if (!life.expired() && gen == generation_) applyUndoRow(key, index, old);
    });
}

void TADOQuery::applyUndoRow(qint64 key, int index, const std::optional<std::vector<CellValue>>& old) {
    content_.exactAt = 0;
    rowsChanged();
    edit_.reset();
    if (state_ != State::Inactive) state_ = State::Browse;
    const bool there = index < rows_.rows() && rows_.key(index) == key;
    if (!old) {
        if (there) rows_.removeRow(index);
    } else if (there) {
        rows_.replaceRow(index, key, *old);
    } else {
        rows_.insertRow(std::min(index, rows_.rows()), key, *old);
    }
    placeAfterChange();
    if (pos_.row < 0 && rows_.rows() > 0) pos_.row = 0;
    notify(DataSetEvent::Opened);
}

// ---- Reading cells --------------------------------------------------------

TField TADOQuery::FieldByName(const QString& name) {
    Look();
    return ColumnByName(name);
}

TField TADOQuery::ColumnByName(const QString& name) {
    const int i = fieldIndex(name);
    if (i < 0) throw EDatabaseError("找不到字段“" + name + "”");
    return TField(this, i);
}

int TADOQuery::fieldIndex(const QString& name) const {
    for (int i = 0; i < meta_.names.size(); ++i)
        if (meta_.names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool TADOQuery::cellIsNull(int row, int col) const { return rows_.cell(row, col).isNull(); }

QString TADOQuery::cellText(int row, int col) const {
    return cellToText(rows_.cell(row, col), meta_.kinds[size_t(col)]);
}

double TADOQuery::cellNumber(int row, int col, bool* ok) const { return numberOf(rows_.cell(row, col), ok); }

bool TADOQuery::cellDateTime(int row, int col, QDate& day, QTime& time) const {
    const CellRef r = rows_.cell(row, col);
    if (!r.isText()) return false;
    const regional::DayTime v = regional::fromStoreText(textOf(r));
    day = v.day;
    time = v.time;
    return v.isValid();
}

bool TADOQuery::previousIsNull(int col) const {
    return !previous_ || size_t(col) >= previous_->size() || (*previous_)[size_t(col)].type == CellType::Null;
}

double TADOQuery::previousNumber(int col, bool* ok) const {
    if (previousIsNull(col)) {
        if (ok) *ok = false;
        return 0;
    }
    return numberOf((*previous_)[size_t(col)].ref(), ok);
}

// ---- Notices --------------------------------------------------------------

void TADOQuery::followChange(DataSetEvent e) {
    if (meta_.sums.empty()) return;
    if (!previousKnown_) return rowsChanged();
    // The row written or gone is the current one; it held `previous_`
    // before, or nothing when it is new.
    ChangedRow change;
    if (previous_) change.before = numbersOf(*previous_);
    if (e == DataSetEvent::Posted) {
        if (pos_.row < 0 || pos_.row >= rows_.rows()) return rowsChanged();
        change.after = numbersOf(rows_, pos_.row);
    }
    followSums(meta_.sums, std::vector<ChangedRow>{std::move(change)});
}

void TADOQuery::notifyChange(DataSetEvent e, std::optional<std::vector<CellValue>> previous, bool previousKnown) {
    previous_ = std::move(previous);
    previousKnown_ = previousKnown;
    notify(e);
    previous_.reset();
    previousKnown_ = true;
}

int TADOQuery::subscribe(Listener listener) {
    const int h = nextListener_++;
    listeners_[h] = std::move(listener);
    return h;
}

void TADOQuery::unsubscribe(int handle) { listeners_.erase(handle); }

std::optional<long double> TADOQuery::heldSum(int field) const {
    if (!Active() || unread_ || field < 0 || size_t(field) >= meta_.sums.size()) return std::nullopt;
    return meta_.sums[size_t(field)];
}

void TADOQuery::notify(DataSetEvent e) {
    if (e == DataSetEvent::Posted || e == DataSetEvent::Deleted) followChange(e);
    // A listener may unsubscribe while being told.
    auto copy = listeners_;
    for (auto& [h, l] : copy)
        if (listeners_.count(h)) l(e);
}
