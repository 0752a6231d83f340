// The store check on any file: a damaged, cut-off or foreign file is
// refused with the check's own reason, a whole store accepted, and neither
// crashes nor hangs the check.
#include "db/sqlite/FileCheck.h"
#include "fuzz/Property.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = QDir::temp().filePath("jxc-fuzz-store-" + QString::number(::getpid()) + ".mdb");
    QFile::remove(path + "-journal");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    const StoreCheckResult identity = checkStoreIdentity(path);
    require(identity.ok || !identity.message.isEmpty(), "a refusal by the identity check gives its reason");
    const StoreCheckResult whole = checkStore(path);
    require(!whole.message.isEmpty(), "the whole check gives its reason either way");
    require(!whole.ok || identity.ok, "a store the whole check accepts passes the identity check", whole.message);
    return 0;
}
