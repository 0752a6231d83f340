#pragma once
// The queries of one store handle whose rows are read later than their
// opening. Each is read before this program writes to a table its rows may
// come from, so that it still shows the rows of its opening. The store holds
// them weakly: a query that closes, reads or goes simply drops out.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DeferredReads {
public:
    struct Reader {
        std::function<bool(const QString& table)> mayReadFrom;
        std::function<void()> read;
    };
    // Registered while the returned handle lives.
    [[nodiscard]] std::shared_ptr<Reader> add(Reader reader);
    // Reads every registered query whose rows may come from `table`.
    void readBefore(const QString& table);

private:
    std::vector<std::weak_ptr<Reader>> readers_;
};
