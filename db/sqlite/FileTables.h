#pragma once
// Store files read and written table by table, for the copies between
// stores (db/store/TableCopy.h), and the consistent copy of a whole file.
#include "db/store/TableCopy.h"

#include <QString>

#include <functional>
#include <memory>

namespace sqlitestore {

class Handle;

// The store file at `path`, read as one moment of it (a read transaction
// for the reader's life). Throws EDatabaseError.
class FileTableSource : public TableSource {
public:
    explicit FileTableSource(const QString& path);
    ~FileTableSource() override;
    // The rows of the three tables, as this reader sees them.
    qint64 rows() const;
    void readTable(const schema::Table& table, RowSink& into) override;

private:
    std::unique_ptr<Handle> db_;
};

// The existing store file at `path` (or a file of no bytes, which becomes an
// empty store) filled in one transaction that commit() ends; its threshold
// row comes with the rows written. Throws EJxcError whose text begins with
// `failure` ("无法写入备份文件").
class FileTableTarget : public TableTarget {
public:
    // `durable`: the journal and full sync the program works with; else
    // neither, for a file nobody else has yet.
    FileTableTarget(const QString& path, QString failure, bool durable = true);
    ~FileTableTarget() override;
    std::unique_ptr<RowSink> writeTable(const schema::Table& table) override;
    void commit();

private:
    std::unique_ptr<Handle> db_;
    QString failure_;
    bool durable_;
    bool keepSums_ = false;  // made here: its kept sums come at the commit
};

// Copies the store file `store` into `target` (an empty file) through
// SQLite's backup, in one read of the store, so the copy is one moment of
// it even while the program writes. Empty when done, else why not.
// `progress` is told the share of the pages copied, now and then.
QString copyStoreFile(const QString& store, const QString& target, const std::function<void(double)>& progress = {});

}  // namespace sqlitestore
