#pragma once
// Another till on the same server: a connection of its own (the same
// database under another address, so the process does not share this
// program's connection), selling through the program's own sale code.
#include <QString>
#include <QtGlobal>

#include <memory>

namespace bench {

class OtherTill {
public:
    // `linkFile` is the program's data.mdb, a link to the server store;
    // `folder` receives the other till's own link file.
    OtherTill(const QString& linkFile, const QString& folder);
    ~OtherTill();
    OtherTill(const OtherTill&) = delete;
    OtherTill& operator=(const OtherTill&) = delete;

    // One sale of one piece of the first product, committed.
    void sell();
    // `n` sales lines of the first product, written in one statement (not
    // through the sale code: no product total changes), committed. Returns
    // the largest line key before them: the lines are those after it.
    qint64 sellLines(int n);

private:
    struct Queries;
    std::unique_ptr<Queries> q_;
};

}  // namespace bench
