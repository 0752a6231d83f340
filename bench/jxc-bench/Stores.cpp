/*
 * Defines the store sizes and lays out a benchmark folder. Each size's sample lives at
 * dir/NAME.mdb and is made once by the jxcdb tool. Its run folder dir/run-NAME is emptied and gets
 * a copy of the sample as data.mdb. prepareStore chains ensureSample, freshRunFolder and the copy
 * in that order, so every run starts from the untouched sample.
 */
#include "bench/jxc-bench/Stores.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <stdexcept>

namespace bench {

const std::vector<StoreSize>& storeSizes() {
    static const std::vector<StoreSize> sizes = {
        {QStringLiteral("S"), 1'000, 10'000},
        {QStringLiteral("M"), 20'000, 200'000},
        {QStringLiteral("L"), 50'000, 1'000'000},
        // Not run by default: ten years of a busy shop.
        {QStringLiteral("XL"), 100'000, 5'000'000},
    };
    return sizes;
}

const StoreSize* findSize(const QString& name) {
    // Matching ignores case, so "m" finds M; the pointer is into the static table and stays valid
    // for the process, or is null when no size matches.
    for (const StoreSize& s : storeSizes())
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

namespace {

void makeSample(const QString& path, const StoreSize& size) {
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../jxcdb");
    // Prefers jxcdb in the parent of this program's folder; otherwise the bare name is looked up
    // on PATH.
    const QString program = QFile::exists(tool) ? tool : QStringLiteral("jxcdb");
    // execute blocks until the tool exits, and a tool that cannot start or that crashes gives a
    // nonzero code, so it throws too.
    const int code = QProcess::execute(
        program, {QStringLiteral("sample"), path, QStringLiteral("--products"), QString::number(size.products),
                  QStringLiteral("--lines"), QString::number(size.lines)});
    if (code != 0) throw std::runtime_error("jxcdb sample failed for " + path.toStdString());
}

}  // namespace

QString samplePath(const QString& dir, const StoreSize& size) {
    return QDir(dir).filePath(size.name + QStringLiteral(".mdb"));
}

QString ensureSample(const QString& dir, const StoreSize& size) {
    QDir().mkpath(dir);
    const QString sample = samplePath(dir, size);
    // An existing file is reused as it is.
    if (!QFile::exists(sample)) makeSample(sample, size);
    return sample;
}

QString runFolder(const QString& dir, const StoreSize& size) {
    return QDir(dir).filePath(QStringLiteral("run-") + size.name);
}

QString freshRunFolder(const QString& dir, const StoreSize& size) {
    const QString runDir = runFolder(dir, size);
    // Removing first clears any data.mdb from an earlier run, since QFile::copy refuses to
    // overwrite.
    QDir(runDir).removeRecursively();
    QDir().mkpath(runDir);
    // Also the windows' runtime folder, which must be private.
    QFile::setPermissions(runDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return runDir;
}

QString prepareStore(const QString& dir, const StoreSize& size) {
    const QString sample = ensureSample(dir, size);
    const QString runDir = freshRunFolder(dir, size);
    if (!QFile::copy(sample, QDir(runDir).filePath(QStringLiteral("data.mdb"))))
        throw std::runtime_error("cannot copy " + sample.toStdString());
    return runDir;
}

}  // namespace bench
