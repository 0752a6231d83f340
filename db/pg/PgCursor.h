#pragma once
// A statement of the engine's on the server: prepared once per connection,
// its result read row by row through the stream the session hands back.
#include "db/store/Store.h"
#include "db/pg/PgSession.h"

#include <memory>
#include <optional>

class PgStore;

namespace pg {
// A value of a result, in the text format, as the store's cursors read it:
// `text` of `length` bytes, of the type `type` (an Oid), not null.
CellRef cellOf(const char* text, int length, unsigned type);
}  // namespace pg

namespace pg {
class ResultStream;
}

class PgCursor final : public Cursor {
public:
    PgCursor(std::shared_ptr<PgStore> store, const QString& statement);
    ~PgCursor() override;

    int parameterCount() const override { return int(values_.size()); }
    QString parameterName(int i) const override { return p_.parameters.value(i - 1); }
    void bind(int i, const CellRef& v) override;
    bool step() override;
    void reset() override;

    int columnCount() const override;
    QString columnName(int col) const override;
    std::optional<FieldKind> declaredKind(int col) const override;
    CellRef cell(int col) const override;

    qint64 rowsChanged() const override;
    qint64 insertedKey() const override;
    void writeOne(std::function<void(qint64 key)> written, const std::function<void()>& refused) override;
    void insertRows() override;

private:
    const PGresult* description() const;
    void start();

    std::shared_ptr<PgStore> store_;  // outlives the stream (declared after it), whose session it holds
    QString statement_;
    mutable pg::Prepared p_;  // described when first wanted
    pg::Params values_;
    std::shared_ptr<pg::ResultStream> result_;  // of the last run
    std::optional<pg::Result> row_;
    bool started_ = false, counted_ = false;
};
