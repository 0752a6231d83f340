#pragma once
// A query's snapshot held compactly: every row is one run of bytes (its
// hidden key, then a tag and payload per column) in an append-only arena of
// fixed blocks, found through an offset table. No heap object and no variant
// per cell.
//
// A row may also be held by its key alone, unfilled: its cells are read the
// first time anything looks at them, by the filler the rows came with, so a
// table of a million rows costs its keys until its rows are looked at. A run
// of rows may even be held before their keys are known: all of them come
// the first time anything asks for one, so opening a table that nobody
// scrolls through reads none of its keys.
//
// Copies are cheap and share both the arena and the offset table: a copy
// takes its own offset table only when it changes a row that another copy
// can see (copy-on-write). Appending after the last row that every copy
// sees costs no copy, and the arena's bytes never move, so appending is as
// cheap at a million rows as at ten.
#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

enum class CellType : uint8_t { Null = 0, Real = 1, Int = 2, ShortText = 3, LongText = 4 };

struct CellRef {
    CellType type = CellType::Null;
    double real = 0;
    qint64 integer = 0;
    const char* text = nullptr;
    uint32_t length = 0;
    bool isNull() const { return type == CellType::Null; }
    bool isText() const { return type == CellType::ShortText || type == CellType::LongText; }
};

// A value on its way into a row (an edited field).
struct CellValue {
    CellType type = CellType::Null;
    double real = 0;
    qint64 integer = 0;
    QByteArray text;
    static CellValue fromRef(const CellRef& r);
    CellRef ref() const;  // valid while this value lives unchanged
};

// Bytes that are written once and never move; shared by every copy of a store.
class RowArena {
public:
    // Room for `n` bytes in one piece; `where` receives their address.
    char* reserve(size_t n, uint64_t& where);
    const char* at(uint64_t where) const { return blocks_[size_t(where >> 32)].get() + uint32_t(where); }
    size_t bytes() const { return total_; }

private:
    static constexpr size_t kBlock = size_t(4) << 20;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = 0, size_ = 0;  // of the last block
    size_t total_ = 0;
};

class RowStore;

// Reads the cells of unfilled rows from where the rows came from.
class RowFiller {
public:
    virtual ~RowFiller() = default;
    // Fills unfilled rows of `rows` around `row`, `row` among them; a row it
    // cannot read stays unfilled and reads as empty cells.
    virtual void fill(RowStore& rows, int row) = 0;
    // Gives the rows whose keys are not known yet their keys (knowKeys).
    virtual void resolveKeys(RowStore& rows) = 0;
};

class RowStore {
    struct Offsets {
        std::vector<uint64_t> at;
        quint64 edits = 0;                           // changes in place to rows already there
        int unknownFrom = 0, unknownCount = 0;       // the rows whose keys are not known yet
        qint64 unknownAfter = 0, unknownBefore = 0;  // and the keys theirs lie between
        bool keysGuessed = false;
    };

public:
    // What a later open may take over, without keeping it alive.
    struct Share {
        int columns = 0, rows = 0;
        quint64 edits = 0;
        std::weak_ptr<RowArena> arena;
        std::weak_ptr<Offsets> offsets;
        std::weak_ptr<RowFiller> filler;
    };
    Share share() const { return {columns_, rows_, offsets_ ? offsets_->edits : 0, arena_, offsets_, filler_}; }
    // The rows of `share` as they were when it was made; false when they are
    // gone or have been changed in place since.
    bool takeOver(const Share& share);

    void reset(int columns);
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    size_t bytes() const { return (arena_ ? arena_->bytes() : 0) + size_t(rows_) * sizeof(uint64_t); }

    // Appends a row of columns() cells, copied; the cells may point into a
    // store's own buffers.
    void appendCells(qint64 key, const CellRef* cells);
    // Appends an unfilled row: its key (positive) now, its cells when they
    // are first looked at, from `filler` (set once, shared by every copy).
    void appendKey(qint64 key);
    void setFiller(std::shared_ptr<RowFiller> filler) { filler_ = std::move(filler); }
    // Appends `count` unfilled rows whose keys are not known yet, all of them
    // above `after` and below `before`: the filler gives them all at once
    // (RowFiller::resolveKeys) the first time anything asks for one. One
    // such run at a time.
    void appendUnknown(int count, qint64 after, qint64 before);
    int unknownFrom() const { return offsets_->unknownFrom; }
    int unknownCount() const { return offsets_->unknownCount; }
    qint64 unknownAfter() const { return offsets_->unknownAfter; }
    qint64 unknownBefore() const { return offsets_->unknownBefore; }
    // Their keys, ascending, one per row, as the filler found them; every
    // copy that holds the rows sees them, as they are the same rows. One at
    // a time (the `i`th of them, then keysKnown), or all at once.
    void knowKey(int i, qint64 key) { offsets_->at[size_t(offsets_->unknownFrom + i)] = uint64_t(key) | kUnfilled; }
    void keysKnown() { offsets_->unknownCount = 0; }
    void knowKeys(const std::vector<qint64>& keys);
    // The filler could not tell which keys the rows had when they were
    // counted (another program changed them unheard): some keys are put
    // where there is room, and the rows must be read again before any
    // change is followed on them.
    void keysGuessed() { offsets_->keysGuessed = true; }
    bool hasGuessedKeys() const { return offsets_ && offsets_->keysGuessed; }
    bool filled(int row) const { return !(offsets_->at[size_t(row)] & kUnfilled); }
    // Gives an unfilled row its cells, as read for the same key; every copy
    // that holds the row sees them, as it is the same row.
    void fillRow(int row, const CellRef* cells);
    // A row filled ahead: the store named it written since the rows were
    // first read, so its cells may be newer than what was worked out from
    // them then (sums). Writing the row anew clears the mark.
    bool filledAhead(int row) const { return offsets_->at[size_t(row)] & kAhead; }
    void markFilledAhead(int row) {
        if (filled(row)) offsets_->at[size_t(row)] |= kAhead;
    }

    qint64 key(int row) const {
        const uint64_t at = offsets_->at[size_t(row)];
        if (at == kUnfilled && keyUnknown(row)) return unknownKey(row);
        if (at & kUnfilled) return qint64(at & ~kUnfilled);
        qint64 k;
        std::memcpy(&k, arena_->at(at & ~kAhead), sizeof k);
        return k;
    }
    // Of an unfilled row, after the filler was asked to fill it.
    CellRef cell(int row, int col) const;

    // Writes a whole row anew (old bytes stay unused in the arena).
    void replaceRow(int row, qint64 key, const std::vector<CellValue>& values);
    void appendRow(qint64 key, const std::vector<CellValue>& values);
    void insertRow(int row, qint64 key, const std::vector<CellValue>& values);
    // As replaceRow and insertRow, from columns() cells, copied.
    void replaceCells(int row, qint64 key, const CellRef* cells);
    void insertCells(int row, qint64 key, const CellRef* cells);
    void removeRow(int row);
    std::vector<CellValue> rowValues(int row) const;

private:
    // An offset table entry with this bit holds the key of an unfilled row.
    static constexpr uint64_t kUnfilled = uint64_t(1) << 63;
    // A filled row's entry with this bit was filled ahead.
    static constexpr uint64_t kAhead = uint64_t(1) << 62;
    // The row's bytes; null when it is unfilled and its filler could not fill it.
    const char* rowBytes(int row) const;
    // Of the run whose keys are not known yet (a row with key 0 is not).
    bool keyUnknown(int row) const {
        const Offsets& o = *offsets_;
        return o.unknownCount > 0 && row >= o.unknownFrom && row < o.unknownFrom + o.unknownCount;
    }
    qint64 unknownKey(int row) const;  // after the filler gave the keys
    // Before a row is added or taken away at `row`: the run of unknown keys
    // moves with it, or comes first when the row is inside it.
    void beforeMoving(int row, bool adding);
    uint64_t encode(qint64 key, const std::vector<CellValue>& values);
    uint64_t encodeCells(qint64 key, const CellRef* cells, int count);
    void ownOffsets();     // before changing a row another copy may see
    void readyToAppend();  // before adding a row after the last

    int columns_ = 0;
    int rows_ = 0;  // the first rows_ entries of *offsets_ are this store's
    std::shared_ptr<RowArena> arena_;
    std::shared_ptr<Offsets> offsets_;
    std::shared_ptr<RowFiller> filler_;
};
