/*
 * Splits a column title at the first "|" into an upper and a lower line. Consecutive two-line
 * titles with equal upper text are grouped into one merged upper span. Each one-line title gets a
 * full-height span of its own.
 */
#include "platform/GridTitles.h"

namespace grid {

TitleLines splitTitle(const GridColumn& column) {
    TitleLines lines;
    const qsizetype bar = column.title.indexOf(u'|');
    if (bar < 0) {
        lines.upper = column.title.isEmpty() ? column.field : column.title;
        return lines;
    }
    lines.upper = column.title.left(bar);
    lines.lower = column.title.mid(bar + 1);
    lines.twoLines = true;
    return lines;
}

std::vector<UpperSpan> upperSpans(const std::vector<TitleLines>& titles) {
    std::vector<UpperSpan> spans;
    for (int i = 0; i < int(titles.size()); ++i) {
        const TitleLines& t = titles[size_t(i)];
        // Example: "A|x", "A|y", "B" give spans {0, 2, "A"} and {2, 1, "B", full height}.
        if (t.twoLines && !spans.empty() && !spans.back().fullHeight && spans.back().text == t.upper) {
            ++spans.back().count;
            continue;
        }
        spans.push_back(UpperSpan{i, 1, t.upper, !t.twoLines});
    }
    return spans;
}

}  // namespace grid
