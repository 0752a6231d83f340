#pragma once
// The wait of one receipt send: its limit, and the caller's goOn asked every
// slice. Shared by the roads to a printer (device, network, print queue), so
// each of them stops at the same moment and for the same reasons.
#include "platform/ReceiptSend.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace platform {

class ReceiptWait {
public:
    enum class Stop { No, Limit, GivenUp };
    static constexpr int kSliceMs = 50;

    ReceiptWait(ReceiptMillis limit, const std::function<bool(ReceiptMillis)>& goOn) : limit_(limit), goOn_(goOn) {}

    ReceiptMillis limit() const { return limit_; }
    ReceiptMillis waited() const {
        return std::chrono::duration_cast<ReceiptMillis>(std::chrono::steady_clock::now() - start_);
    }
    ReceiptMillis left() const { return std::max(ReceiptMillis(0), limit_ - waited()); }
    // The limit first, then goOn: whether the wait may go on.
    Stop check() const {
        const ReceiptMillis w = waited();
        if (w >= limit_) return Stop::Limit;
        if (goOn_ && !goOn_(w)) return Stop::GivenUp;
        return Stop::No;
    }
    // One slice to wait before asking again, never past the limit.
    int sliceMs() const { return int(std::clamp<long long>(left().count(), 0, kSliceMs)); }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    ReceiptMillis limit_;
    const std::function<bool(ReceiptMillis)>& goOn_;
};

}  // namespace platform
