#pragma once
// A transaction on a server connection that is rolled back unless committed,
// so that a command cut off mid-way writes nothing.
#include <QByteArray>

namespace pg {

class Connection;

class Transaction {
public:
    // Runs `begin` ("BEGIN", or one with an isolation level).
    explicit Transaction(Connection& c, const QByteArray& begin = "BEGIN");
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& c_;
    bool open_ = true;
};

}  // namespace pg
