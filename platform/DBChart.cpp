#include "platform/DBChart.h"

#include "db/store/DataSet.h"
#include "platform/Fonts.h"
#include "platform/WaitCursor.h"
#include "core/NumberText.h"

#include <algorithm>

namespace {

// Marks hang this far above their bars.
constexpr int kMarkLine = 20;
// Room left of the widest value label, inside the chart.
constexpr int kLabelGap = 3;
// A bar takes this share of the width of one X place.
constexpr double kBarWidth = 0.15;
const QColor kMarkColour(255, 255, 128);
const QMargins kMargins(56, 8, 29, 29);

// Axis labels in "#,##0.###", followed by a unit ("日", "月") where one is given.
template <class Base>
class LabelTicker : public Base {
public:
    explicit LabelTicker(QString unit = {}) : unit_(std::move(unit)) {}

protected:
    QString getTickLabel(double tick, const QLocale&, QChar, int) override { return DBChart::markText(tick) + unit_; }

private:
    QString unit_;
};

const QFont& markFont() {
    static const QFont font = platform::msSansSerif(11);
    return font;
}

constexpr QMargins kMarkPadding(2, 1, 2, 1);

// The box a mark's text takes, its padding and frame included.
QSizeF markSize(const QString& text) {
    const QRect box = QFontMetrics(markFont()).boundingRect(0, 0, 0, 0, Qt::TextDontClip | Qt::AlignCenter, text);
    return QSizeF(box.width() + kMarkPadding.left() + kMarkPadding.right() + 2,
                  box.height() + kMarkPadding.top() + kMarkPadding.bottom() + 2);
}

}  // namespace

DBChart::DBChart(QWidget* parent) : QCustomPlot(parent) {
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(0, 128, 255));
    gradient.setColorAt(1, Qt::white);
    setBackground(QBrush(gradient));
    axisRect()->setBackground(Qt::NoBrush);

    plotLayout()->insertRow(0);
    plotLayout()->setRowSpacing(0);
    title_ = new QCPTextElement(this, QString(), platform::songti(14, true));
    title_->setTextColor(Qt::white);
    plotLayout()->addElement(0, 0, title_);

    // Fixed margins put the bottom axis's end labels in the chart's corners;
    // the left one grows where the value labels need more (fitValueAxis).
    axisRect()->setAutoMargins(QCP::msNone);
    axisRect()->setMargins(kMargins);
    const QFont labels = platform::msSansSerif(11);
    xAxis->setTickLabelFont(labels);
    yAxis->setTickLabelFont(labels);
    yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new LabelTicker<QCPAxisTicker>));

    series_ = new QCPBars(xAxis, yAxis);
    series_->setWidthType(QCPBars::wtPlotCoords);
    series_->setWidth(kBarWidth);
    // The marks over every bar, line and axis tick, so that a line leading up
    // to a raised mark passes behind the marks below it and no tick crosses
    // the first day's mark.
    addLayer(QStringLiteral("marks"), layer(QStringLiteral("axes")), limAbove);
    connect(this, &QCustomPlot::beforeReplot, this, [this] { placeMarks(); });
    fitValueAxis(0);
}

DBChart::~DBChart() {
    if (dataSet_) dataSet_->unsubscribe(subscription_);
}

void DBChart::setTitle(const QString& title) {
    title_->setText(title);
    replot();
}

QString DBChart::title() const { return title_->text(); }

void DBChart::setBarColour(const QColor& colour) {
    series_->setBrush(colour);
    series_->setPen(QPen(colour.darker(150)));
    replot();
}

void DBChart::setBottomAxis(double min, double max, double step, const QString& unit) {
    auto ticker = QSharedPointer<LabelTicker<QCPAxisTickerFixed>>::create(unit);
    ticker->setTickStep(step);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    xAxis->setTicker(ticker);
    xAxis->setRange(min, max);
    replot();
}

void DBChart::setDataSet(DataSetView* dataSet, const QString& xField, const QString& yField) {
    if (dataSet_) dataSet_->unsubscribe(subscription_);
    dataSet_ = dataSet;
    xField_ = xField;
    yField_ = yField;
    if (dataSet_) {
        subscription_ = dataSet_->subscribe([this](DataSetEvent e) {
            if (e != DataSetEvent::Moved && e != DataSetEvent::StateChanged) load();
        });
    }
    load();
}

QString DBChart::markText(double value) { return FormatFloatGrouped(value); }

QStringList DBChart::markTexts() const {
    QStringList out;
    for (const QCPItemText* m : marks_) out << m->text();
    return out;
}

void DBChart::clear() {
    series_->data()->clear();
    clearItems();
    marks_.clear();
    lines_.clear();
    bars_.clear();
}

void DBChart::load() {
    clear();
    if (dataSet_ && dataSet_->active()) {
        const WaitCursor wait;
        const int xc = dataSet_->fieldIndex(xField_), yc = dataSet_->fieldIndex(yField_);
        if (xc >= 0 && yc >= 0) {
            for (int r = 0; r < dataSet_->recordCount(); ++r) {
                bool isNumber = false;
                const double x = dataSet_->cellNumber(r, xc, &isNumber);
                if (isNumber) bars_.push_back({x, dataSet_->cellNumber(r, yc)});
            }
        }
        std::stable_sort(bars_.begin(), bars_.end(), [](const Bar& a, const Bar& b) { return a.x < b.x; });
        QVector<double> keys, values;
        for (const Bar& b : bars_) {
            keys << b.x;
            values << b.y;
            addMark(b);
        }
        series_->setData(keys, values, true);
    }
    replot();
}

void DBChart::addMark(const Bar& bar) {
    auto* line = new QCPItemLine(this);
    line->setClipToAxisRect(false);
    line->setPen(QPen(Qt::black));
    line->start->setCoords(bar.x, bar.y);
    line->end->setType(QCPItemPosition::ptAbsolute);
    line->end->setParentAnchor(line->start);
    line->end->setCoords(0, -kMarkLine);
    lines_.push_back(line);

    auto* mark = new QCPItemText(this);
    mark->setLayer(QStringLiteral("marks"));
    mark->setClipToAxisRect(false);
    mark->position->setType(QCPItemPosition::ptAbsolute);
    mark->position->setParentAnchor(line->end);
    mark->position->setCoords(0, 0);
    mark->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    mark->setFont(markFont());
    mark->setText(markText(bar.y));
    mark->setBrush(kMarkColour);
    mark->setPen(QPen(Qt::black));
    mark->setPadding(kMarkPadding);
    marks_.push_back(mark);
}

// Each mark hangs kMarkLine above its bar, centred, moved sideways into the
// plot where it would run under the left axis or past the chart's edge. On
// a month of sales the marks are wider than the days are apart: a mark that
// would cover one already placed goes up above it, and the value axis makes
// room over the bars for the highest. Every mark stays whole and readable.
void DBChart::placeMarks() {
    std::vector<QRectF> boxes(marks_.size());
    double extra = 0;
    // A few rounds: the room made squeezes the bars and may move the marks;
    // wider value labels may move the plot itself.
    for (int round = 0; round < 4; ++round) {
        fitValueAxis(extra);
        updateLayout();
        const QRectF plot = axisRect()->rect();
        double highest = plot.bottom();
        for (size_t i = 0; i < marks_.size(); ++i) {
            const QSizeF size = markSize(marks_[i]->text());
            const double x = xAxis->coordToPixel(bars_[i].x);
            const double left = std::max(plot.left(), std::min(x - size.width() / 2, plot.right() - size.width()));
            QRectF box(QPointF(left, yAxis->coordToPixel(bars_[i].y) - kMarkLine - size.height()), size);
            for (bool moved = true; moved;) {
                moved = false;
                for (size_t j = 0; j < i; ++j) {
                    if (box.intersects(boxes[j].adjusted(-1, -1, 1, 1))) {
                        box.moveBottom(boxes[j].top() - 2);
                        moved = true;
                    }
                }
            }
            boxes[i] = box;
            highest = std::min(highest, box.top());
        }
        if (highest >= plot.top()) break;
        extra += plot.top() - highest;
    }
    for (size_t i = 0; i < marks_.size(); ++i) {
        const double x = xAxis->coordToPixel(bars_[i].x);
        const double top = yAxis->coordToPixel(bars_[i].y);
        lines_[i]->end->setCoords(0, boxes[i].bottom() - top);
        marks_[i]->position->setCoords(boxes[i].center().x() - x, 0);
    }
}

// The left axis spans the bars and 0, with room above the highest bar for
// its mark and `extra` pixels more for marks raised above others.
void DBChart::fitValueAxis(double extra) {
    double low = 0, high = 0;
    for (const Bar& b : bars_) {
        low = std::min(low, b.y);
        high = std::max(high, b.y);
    }
    if (high <= low) high = low + 1;
    updateLayout();
    const double height = axisRect()->height();
    // The bars keep at least a quarter of the plot.
    const double room = std::min(kMarkLine + markSize(QStringLiteral("0")).height() + 4 + extra, height * 0.75);
    if (!bars_.empty() && height > room) high = low + (high - low) * height / (height - room);
    yAxis->setRange(low, high);
    fitValueLabels();
}

// The left margin holds the widest value label whole, whatever the amounts'
// magnitude ("15,000,000" lost its first digit to a fixed margin).
void DBChart::fitValueLabels() {
    QVector<double> ticks;
    QVector<QString> labels;
    yAxis->ticker()->generate(yAxis->range(), QLocale(), QLatin1Char('g'), 6, ticks, nullptr, &labels);
    const QFontMetrics metrics(yAxis->tickLabelFont());
    int widest = 0;
    for (const QString& label : labels)
        widest = std::max(widest, metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip, label).width());
    const int needed = widest + yAxis->tickLabelPadding() + std::max(0, yAxis->tickLengthOut()) + yAxis->offset() +
                       yAxis->padding() + kLabelGap;
    QMargins margins = kMargins;
    margins.setLeft(std::max(kMargins.left(), needed));
    if (margins != axisRect()->margins()) axisRect()->setMargins(margins);
}
