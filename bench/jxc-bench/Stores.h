#pragma once
// The sample stores the benchmark runs on, made with `jxcdb sample`.
#include <QString>
#include <vector>

namespace bench {

struct StoreSize {
    QString name;  // S, M or L
    int products;
    int lines;
};

const std::vector<StoreSize>& storeSizes();
const StoreSize* findSize(const QString& name);

// `dir`/NAME.mdb, the sample store of `size`.
QString samplePath(const QString& dir, const StoreSize& size);
// The sample store, made with the jxcdb next to this program when missing.
QString ensureSample(const QString& dir, const StoreSize& size);

// `dir`/run-NAME, the folder whose data.mdb the program opens.
QString runFolder(const QString& dir, const StoreSize& size);
// The run folder, emptied; returns it.
QString freshRunFolder(const QString& dir, const StoreSize& size);

// The sample store, made when missing, copied to a fresh run folder's
// data.mdb. Returns the run folder.
QString prepareStore(const QString& dir, const StoreSize& size);

}  // namespace bench
