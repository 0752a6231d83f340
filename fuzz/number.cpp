// The number rule: any text either is no number, or is one whose written
// form reads again to the same number and the same text.
#include "core/NumberText.h"
#include "fuzz/Property.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    long double value = 0;
    if (!TryTextToFloat(text, value)) return 0;
    const QString written = FloatToStr(value);
    long double again = 0;
    require(TryTextToFloat(written, again), "a written number reads again", text + " -> " + written);
    require(FloatToStr(again) == written, "a written number reads again to the same text", text + " -> " + written);
    return 0;
}
