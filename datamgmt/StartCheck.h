#pragma once
// Whether the program may start on the books data.mdb holds. A file that is
// not this program's books (another program's database, a file cut off, a
// link file it cannot read) is told once, with how to put the books back from
// a backup, before any window opens it.
#include <QString>

#include <memory>

class Store;

// The message to show, or empty when the program may start. Cheap on a
// store of any size: it reads no rows (jxcdb check does the full check).
// Books on a server are reached here already; `opened` keeps that
// connection for the windows about to be made, so they do not connect and
// check again.
QString storeRefusalAtStart(std::shared_ptr<Store>& opened);
