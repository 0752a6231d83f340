#include "db/store/DeferredReads.h"

std::shared_ptr<DeferredReads::Reader> DeferredReads::add(Reader reader) {
    std::erase_if(readers_, [](const auto& r) { return r.expired(); });
    auto handle = std::make_shared<Reader>(std::move(reader));
    readers_.push_back(handle);
    return handle;
}

void DeferredReads::readBefore(const QString& table) {
    std::vector<std::weak_ptr<Reader>> due;
    for (const auto& weak : readers_)
        if (const auto r = weak.lock(); r && r->mayReadFrom(table)) due.push_back(weak);
    // Reading tells listeners, which may close or destroy other queries:
    // each is looked up again just before it reads.
    for (const auto& weak : due)
        if (const auto r = weak.lock()) r->read();
}
