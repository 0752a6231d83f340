#pragma once
// data.mdb may hold the books (a store file) or say where they are: a link
// file of two lines, "JXC-SERVER" and the PostgreSQL URI of the server store,
// and optionally a third, "wait=SECONDS", how long the till waits for the
// server before it gives a step up (30 when not given).
// The first bytes tell the two apart. A link never holds a password: libpq's
// ~/.pgpass or PGPASSWORD supply it.
#include <QString>
#include <optional>

// The URI of the link file at `path`; nullopt for anything that is not a
// link file (a store file, a missing file). A file whose text starts with the
// word JXC-SERVER, in any case and after a byte order mark or blanks, is a
// link file; one whose lines are not that word and a PostgreSQL URI, or that
// holds a password, throws EDatabaseError ("链接文件“…”格式不对，…").
std::optional<QString> readStoreLink(const QString& path);

// The link's URI and its wait for the server.
struct StoreLinkTarget {
    QString uri;
    int waitSeconds = 30;
};
std::optional<StoreLinkTarget> readStoreLinkTarget(const QString& path);

// Writes a new link file at `path` (mode 0600) that points to `uri`, making
// its folder (mode 0700) when there is none. Refuses (EJxcError) a URI that
// is none, one with a password, one libpq cannot read, and an existing file.
void writeStoreLink(const QString& path, const QString& uri);
