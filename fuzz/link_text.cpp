// What a shop edits by hand and what the server says: a link file of any
// bytes is read or refused with the program's own error, a link never
// yields a password, and no password survives the scrub in any message,
// whatever surrounds it.
#include "core/Errors.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgUri.h"
#include "db/pg/StoreLink.h"
#include "fuzz/Property.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

const QString kPassword = QStringLiteral("Zq9xK2pw");

// The password as a message may carry it: in a URI, and as a setting.
const QString kSpellings[] = {
    "postgresql://till:" + kPassword + "@shop/books",
    "postgres://till:" + kPassword + "@shop:5432/books?sslmode=require",
    "password=" + kPassword,
    "password = '" + kPassword + "'",
};

void linkFile(const QByteArray& bytes) {
    static const QString path = QDir::temp().filePath("jxc-fuzz-link-" + QString::number(::getpid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(bytes);
    file.close();
    try {
        if (const std::optional<StoreLinkTarget> link = readStoreLinkTarget(path))
            require(!pg::hasPassword(link->uri), "a link holds no password", link->uri);
    } catch (const EJxcError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    linkFile(bytes);

    const QString text = QString::fromUtf8(bytes);
    (void)pg::shownUri(text);
    (void)pg::uriFault(text);
    if (text.contains(kPassword)) return 0;
    const qsizetype at = size ? qsizetype(data[0]) % (text.size() + 1) : 0;
    for (const QString& spelling : kSpellings) {
        const QString message = text.left(at) + u' ' + spelling + u' ' + text.mid(at);
        require(!pg::scrubPasswords(message).contains(kPassword), "the scrub leaves no password", message);
        if (spelling.startsWith(QLatin1String("postgres")))
            require(!pg::scrubPasswords(message, spelling).contains(kPassword), "the scrub with the URI leaves none",
                    message);
    }
    return 0;
}
