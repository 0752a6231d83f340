#pragma once
// Every measurement at one store size, in this process: start-up, then each
// operation, each beside its floor; the peak resident size after start-up
// and after a correction.
#include "bench/jxc-bench/Report.h"
#include "bench/jxc-bench/Stores.h"

namespace bench {

struct SizeResult {
    std::vector<Timing> timings;
    Memory memory;
};

// `runDir` holds the program's data.mdb and becomes the current directory.
// Only the operations named in `only` are timed after start-up, all when it
// is empty. When data.mdb is a link to a server store, the memory figures
// give the size of `sample`, the file loaded into the server.
SizeResult runSize(int& argc, char** argv, const StoreSize& size, const QString& runDir, const QString& sample,
                   int runs, const QStringList& only);

}  // namespace bench
