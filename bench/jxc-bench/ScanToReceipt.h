#pragma once
// The counter's whole road as one operation: a code scanned into 商品编号
// and Enter, Enter in the grid, the sale window answered, then 打印小票 to a
// network printer on this machine, timed to the receipt's last byte there.
#include "bench/jxc-bench/Operations.h"

namespace bench {

Operation scanToReceipt(platform::ScriptedInteraction& user);

}  // namespace bench
