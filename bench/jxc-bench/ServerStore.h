#pragma once
// The sample stores on a PostgreSQL server: each size in a database of its
// own, and the run folder's data.mdb a link file to it.
#include "bench/jxc-bench/Stores.h"

#include <QString>

namespace bench {

// `uri` (a postgresql:// URI) with its database replaced by `database`; the
// user, hosts, port and query settings stay.
QString withDatabase(const QString& uri, const QString& database);

// Drops and makes again the database jxc_bench_<size> on the server `serverUri`
// names, holding the books of `sample`, and writes `linkFile` as a link to it.
// The sample is loaded once into jxc_bench_<size>_sample, which every run
// clones: a run's own sales leave that one untouched, so a rerun loads again
// only when the row counts of the file and of that database differ.
// Returns the database's URI.
QString linkServerStore(const QString& serverUri, const QString& sample, const StoreSize& size,
                        const QString& linkFile);

}  // namespace bench
