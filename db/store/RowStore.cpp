/*
 * Packs rows into arena byte runs and keeps the offset table that maps each row to one 64-bit
 * entry. An entry is an arena address, possibly with kAhead set; or a key with kUnfilled set; or
 * bare kUnfilled for a row of the unknown-key run. Operations that change rows in place call
 * ownOffsets first, and appends call readyToAppend first, so a shared table is copied before a
 * change could show in another copy. Reads of unfilled rows ask the filler, which writes back into
 * the shared table through fillRow and knowKey.
 */
#include "db/store/RowStore.h"

#include <algorithm>

CellValue CellValue::fromRef(const CellRef& r) {
    CellValue v;
    v.type = r.type;
    v.real = r.real;
    v.integer = r.integer;
    // The text is copied, because a CellRef only points into bytes owned elsewhere.
    if (r.isText()) v.text = QByteArray(r.text, qsizetype(r.length));
    return v;
}

CellRef CellValue::ref() const {
    CellRef r;
    r.type = type;
    r.real = real;
    r.integer = integer;
    r.text = text.constData();
    r.length = uint32_t(text.size());
    return r;
}

// ---- RowArena --------------------------------------------------------------

char* RowArena::reserve(size_t n, uint64_t& where) {
    // A new block is started when the last one lacks room, leaving its tail unused; a row larger
    // than kBlock gets a block of exactly its size. Blocks are never freed or moved, so earlier
    // addresses stay valid.
    if (blocks_.empty() || size_ - used_ < n) {
        size_ = std::max(kBlock, n);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size_));
        used_ = 0;
    }
    where = (uint64_t(blocks_.size() - 1) << 32) | uint64_t(used_);
    char* p = blocks_.back().get() + used_;
    used_ += n;
    total_ += n;
    return p;
}

// ---- Encoding --------------------------------------------------------------

namespace {

// One tag byte, then one length byte below 256 or four from 256 on, then the text: 300 bytes take
// 305.
size_t textSize(uint32_t n) { return 1 + (n < 256 ? 1 : 4) + n; }

char* putText(char* p, const void* text, uint32_t n) {
    if (n < 256) {
        *p++ = char(CellType::ShortText);
        *p++ = char(uint8_t(n));
    } else {
        *p++ = char(CellType::LongText);
        // The length is copied in host byte order, and cell reads it back the same way.
        std::memcpy(p, &n, 4);
        p += 4;
    }
    if (n) std::memcpy(p, text, n);
    return p + n;
}

template <typename T>
char* putTagged(char* p, CellType type, T v) {
    *p++ = char(type);
    // memcpy because p has no alignment for T.
    std::memcpy(p, &v, sizeof v);
    return p + sizeof v;
}

}  // namespace

// ---- RowStore --------------------------------------------------------------

void RowStore::reset(int columns) {
    columns_ = columns;
    rows_ = 0;
    // A fresh arena and table rather than cleared ones, since other copies may still share the old
    // ones.
    arena_ = std::make_shared<RowArena>();
    offsets_ = std::make_shared<Offsets>();
    filler_.reset();
}

bool RowStore::takeOver(const Share& share) {
    auto arena = share.arena.lock();
    auto offsets = share.offsets.lock();
    // Refused when either object is gone, or when its edits count moved on because some copy
    // changed rows in place. Rows appended by others after the share lie beyond share.rows and are
    // ignored.
    if (!arena || !offsets || offsets->edits != share.edits || offsets->at.size() < size_t(share.rows)) return false;
    columns_ = share.columns;
    rows_ = share.rows;
    arena_ = std::move(arena);
    offsets_ = std::move(offsets);
    // Every copy holds the filler with the arena: alive while they are.
    filler_ = share.filler.lock();
    return true;
}

void RowStore::ownOffsets() {
    // When shared, only this store's first rows_ entries and the run state are copied, leaving the
    // other copies' table untouched. When sole owner, entries past rows_ are dropped. Either way
    // edits moves on, so Shares taken earlier no longer take over.
    if (offsets_.use_count() > 1) {
        auto own = std::make_shared<Offsets>();
        own->at.assign(offsets_->at.begin(), offsets_->at.begin() + rows_);
        own->unknownFrom = offsets_->unknownFrom;
        own->unknownCount = offsets_->unknownCount;
        own->unknownAfter = offsets_->unknownAfter;
        own->unknownBefore = offsets_->unknownBefore;
        own->keysGuessed = offsets_->keysGuessed;
        offsets_ = std::move(own);
    } else {
        offsets_->at.resize(size_t(rows_));
    }
    ++offsets_->edits;
}

void RowStore::readyToAppend() {
    // Another copy added rows after ours: they are not ours to follow.
    if (offsets_->at.size() != size_t(rows_)) ownOffsets();
}

uint64_t RowStore::encodeCells(qint64 key, const CellRef* cells, int count) {
    // The row's size is known before it is written, so it goes into the
    // arena in one piece.
    size_t n = sizeof(qint64);
    for (int c = 0; c < count; ++c) {
        switch (cells[c].type) {
            case CellType::Null:
                n += 1;
                break;
            case CellType::Real:
            case CellType::Int:
                n += 9;
                break;
            case CellType::ShortText:
            case CellType::LongText:
                n += textSize(cells[c].length);
        }
    }
    uint64_t where = 0;
    char* p = arena_->reserve(n, where);
    std::memcpy(p, &key, sizeof key);
    p += sizeof key;
    for (int c = 0; c < count; ++c) {
        const CellRef& v = cells[c];
        switch (v.type) {
            case CellType::Null:
                *p++ = char(CellType::Null);
                break;
            case CellType::Real:
                p = putTagged<double>(p, CellType::Real, v.real);
                break;
            case CellType::Int:
                p = putTagged<qint64>(p, CellType::Int, v.integer);
                break;
            case CellType::ShortText:
            case CellType::LongText:
                p = putText(p, v.text, v.length);
        }
    }
    return where;
}

void RowStore::appendCells(qint64 key, const CellRef* cells) {
    readyToAppend();
    offsets_->at.push_back(encodeCells(key, cells, columns_));
    ++rows_;
}

void RowStore::appendKey(qint64 key) {
    readyToAppend();
    // The key must be positive, or its top bit would collide with kUnfilled.
    offsets_->at.push_back(uint64_t(key) | kUnfilled);
    ++rows_;
}

void RowStore::appendUnknown(int count, qint64 after, qint64 before) {
    readyToAppend();
    // A second call replaces the run's fields, so only the latest run is tracked.
    offsets_->unknownFrom = rows_;
    offsets_->unknownCount = count;
    offsets_->unknownAfter = after;
    offsets_->unknownBefore = before;
    // These entries are bare kUnfilled; key() tells them apart through keyUnknown.
    offsets_->at.resize(offsets_->at.size() + size_t(count), kUnfilled);
    rows_ += count;
}

void RowStore::knowKeys(const std::vector<qint64>& keys) {
    // Keys past the run are ignored. Rows the keys do not reach stay bare kUnfilled once keysKnown
    // ends the run, and then read as key 0.
    for (size_t i = 0; i < keys.size() && i < size_t(offsets_->unknownCount); ++i) knowKey(int(i), keys[i]);
    keysKnown();
}

qint64 RowStore::unknownKey(int row) const {
    // The filler is expected to call knowKeys; without one, the entry stays bare and the key comes
    // out 0.
    if (filler_) filler_->resolveKeys(const_cast<RowStore&>(*this));
    return qint64(offsets_->at[size_t(row)] & ~kUnfilled);
}

void RowStore::beforeMoving(int row, bool adding) {
    Offsets& o = *offsets_;
    const int end = o.unknownFrom + o.unknownCount;
    // Example with the run at rows 10 to 19: adding at 10 or earlier moves it to start at 11, and
    // removing row 9 moves it to 9. Removing or adding inside the run resolves its keys, and a
    // change at 20 or later leaves it alone.
    if (o.unknownCount == 0 || row >= end) return;
    if (adding ? row <= o.unknownFrom : row < o.unknownFrom) {
        o.unknownFrom += adding ? 1 : -1;
        return;
    }
    if (filler_) filler_->resolveKeys(*this);
    // The run ends either way, whether or not keys were given.
    o.unknownCount = 0;  // no filler: the rows stay without keys, and read as empty
}

void RowStore::fillRow(int row, const CellRef* cells) {
    uint64_t& at = offsets_->at[size_t(row)];
    // Fills only an unfilled entry that holds a key: a bare entry of the unknown-key run and an
    // already filled row are left alone. edits does not move, since every copy sees the same row.
    if ((at & kUnfilled) && !(at == kUnfilled && keyUnknown(row)))
        at = encodeCells(qint64(at & ~kUnfilled), cells, columns_);
}

const char* RowStore::rowBytes(int row) const {
    if (!filled(row) && filler_) filler_->fill(const_cast<RowStore&>(*this), row);
    const uint64_t at = offsets_->at[size_t(row)];
    // kAhead is masked off before the address is used; a row still unfilled yields null, which
    // cell turns into a Null CellRef.
    return at & kUnfilled ? nullptr : arena_->at(at & ~kAhead);
}

CellRef RowStore::cell(int row, int col) const {
    const char* bytes = rowBytes(row);
    if (!bytes) return {};
    const char* p = bytes + sizeof(qint64);
    CellRef r;
    // Walks the cells from the first, skipping each payload by the length its tag gives, so
    // reading a late column costs more; col must be below columns().
    for (int c = 0;; ++c) {
        const auto type = CellType(uint8_t(*p++));
        uint32_t len = 0;
        switch (type) {
            case CellType::Null:
                break;
            case CellType::Real:
            case CellType::Int:
                len = 8;
                break;
            case CellType::ShortText:
                len = uint8_t(*p++);
                break;
            case CellType::LongText:
                std::memcpy(&len, p, 4);
                p += 4;
                break;
        }
        if (c == col) {
            r.type = type;
            if (type == CellType::Real) std::memcpy(&r.real, p, 8);
            else if (type == CellType::Int) std::memcpy(&r.integer, p, 8);
            else if (r.isText()) {
                // Points into the arena, valid while any copy keeps the arena alive.
                r.text = p;
                r.length = len;
            }
            return r;
        }
        p += len;
    }
}

uint64_t RowStore::encode(qint64 key, const std::vector<CellValue>& values) {
    std::vector<CellRef> cells;
    cells.reserve(values.size());
    // The refs point into `values`, which outlive the encoding.
    for (const CellValue& v : values) cells.push_back(v.ref());
    return encodeCells(key, cells.data(), int(cells.size()));
}

void RowStore::replaceRow(int row, qint64 key, const std::vector<CellValue>& values) {
    ownOffsets();
    // A row inside the unknown-key run first has the filler give the run its keys, while its
    // entries are still all bare.
    if (keyUnknown(row)) unknownKey(row);
    offsets_->at[size_t(row)] = encode(key, values);
}

void RowStore::appendRow(qint64 key, const std::vector<CellValue>& values) {
    readyToAppend();
    offsets_->at.push_back(encode(key, values));
    ++rows_;
}

void RowStore::insertRow(int row, qint64 key, const std::vector<CellValue>& values) {
    ownOffsets();
    beforeMoving(row, true);
    // Later rows shift one place; their bytes stay where they are.
    offsets_->at.insert(offsets_->at.begin() + row, encode(key, values));
    ++rows_;
}

void RowStore::replaceCells(int row, qint64 key, const CellRef* cells) {
    ownOffsets();
    if (keyUnknown(row)) unknownKey(row);
    offsets_->at[size_t(row)] = encodeCells(key, cells, columns_);
}

void RowStore::insertCells(int row, qint64 key, const CellRef* cells) {
    ownOffsets();
    beforeMoving(row, true);
    offsets_->at.insert(offsets_->at.begin() + row, encodeCells(key, cells, columns_));
    ++rows_;
}

void RowStore::removeRow(int row) {
    ownOffsets();
    beforeMoving(row, false);
    // The row's bytes stay in the arena, unused.
    offsets_->at.erase(offsets_->at.begin() + row);
    --rows_;
}

std::vector<CellValue> RowStore::rowValues(int row) const {
    std::vector<CellValue> v;
    v.reserve(size_t(columns_));
    // Each cell is copied out, so the values do not depend on the arena.
    for (int c = 0; c < columns_; ++c) v.push_back(CellValue::fromRef(cell(row, c)));
    return v;
}
