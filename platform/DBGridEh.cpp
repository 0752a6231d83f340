#include "platform/DBGridEh.h"

#include "core/Errors.h"
#include "db/store/DataSet.h"
#include "platform/DBGridModel.h"
#include "platform/GridCellText.h"
#include "platform/Fonts.h"
#include "platform/GridFooter.h"
#include "platform/GridHeader.h"
#include "platform/GridIndicator.h"
#include "platform/Platform.h"

#include <QAbstractItemDelegate>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int rowHeight = grid::GridHeader::lineHeight;

// Paints a data cell in the colours the grid decides; a text too wide for it
// is elided visibly.
class CellPainter : public QAbstractItemDelegate {
public:
    using Colors = std::function<void(int row, int col, QColor& background, QColor& text)>;
    using Fonts = std::function<QFont(int col)>;

    CellPainter(Colors colors, Fonts fonts, QObject* parent)
        : QAbstractItemDelegate(parent), colors_(std::move(colors)), fonts_(std::move(fonts)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QColor background, text;
        colors_(index.row(), index.column(), background, text);
        painter->save();
        painter->setClipRect(option.rect);
        painter->fillRect(option.rect, background);
        painter->setPen(text);
        const QFont font = fonts_(index.column());
        painter->setFont(font);
        const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        const grid::FittedText fitted = grid::fitText(QFontMetrics(font), option.rect, index.data().toString());
        painter->drawText(fitted.rect, int(align), fitted.text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(64, rowHeight); }

private:
    Colors colors_;
    Fonts fonts_;
};

}  // namespace

DBGridEh::DBGridEh(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);

    model_ = new grid::DBGridModel(this);
    view_ = new QTableView(this);
    header_ = new grid::GridHeader(view_);
    indicator_ = new grid::GridIndicator(view_);
    view_->setHorizontalHeader(header_);
    view_->setVerticalHeader(indicator_);
    view_->setModel(model_);
    view_->setItemDelegate(new CellPainter(
        [this](int row, int col, QColor& background, QColor& text) { cellColors(row, col, background, text); },
        [this](int col) { return cellFont(col); }, view_));

    view_->setFrameShape(QFrame::NoFrame);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::NoSelection);  // marking is ours
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setShowGrid(true);
    view_->setGridStyle(Qt::SolidLine);
    view_->setWordWrap(false);
    view_->setAutoScroll(false);  // scrolling follows the data set's row
    view_->setTabKeyNavigation(false);
    view_->setCornerButtonEnabled(false);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setFont(platform::songti(13));
    header_->setFont(platform::songti(13, true));
    header_->setMinimumSectionSize(8);
    header_->setDefaultSectionSize(defaultColumnWidth());
    indicator_->setMinimumSectionSize(1);
    indicator_->setDefaultSectionSize(rowHeight);

    indicator_->currentRow = [this] { return dataSetCurrent(); };
    indicator_->onPress = [this](int row, Qt::KeyboardModifiers modifiers) { indicatorPressed(row, modifiers); };
    indicator_->onDrag = [this](int row) { indicatorDragged(row); };
    indicator_->onRelease = [this] { marks_.release(); };

    footer_ = new grid::GridFooter(header_, view_->viewport(), this);
    footer_->setFont(platform::songti(13));
    footer_->figureFont = platform::songtiFigures(13);
    // The texts as last worked out: painting neither sums nor reads.
    footer_->text = [this](int col) { return sums_.text(col); };
    footer_->bold = [this](int col) {
        return col >= 0 && col < int(columns_.size()) && columns_[size_t(col)].footer == GridColumn::StaticText;
    };
    footer_->rightAligned = [this](int col) {
        return col >= 0 && col < int(columns_.size()) && columns_[size_t(col)].footer != GridColumn::StaticText;
    };

    // The footer sits between the data and the horizontal scroll bar, so the
    // view's own bar stays hidden and this one mirrors it.
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    hbar_->hide();
    QScrollBar* inner = view_->horizontalScrollBar();
    const auto mirror = [this, inner] {
        hbar_->setRange(inner->minimum(), inner->maximum());
        hbar_->setPageStep(inner->pageStep());
        hbar_->setSingleStep(inner->singleStep());
        hbar_->setValue(inner->value());
        hbar_->setVisible(inner->maximum() > inner->minimum());
    };
    // The view sets the page step after the range.
    connect(inner, &QScrollBar::rangeChanged, this, [this, mirror] { QTimer::singleShot(0, this, mirror); });
    connect(inner, &QScrollBar::valueChanged, hbar_, &QScrollBar::setValue);
    connect(inner, &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
    connect(hbar_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);
    layout->addWidget(hbar_);
    setFocusProxy(view_);

    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now) { currentChangedByView(now.isValid() ? now.row() : -1); });
    connect(header_, &QHeaderView::sectionResized, this, [this](int col) { sectionResizedByUser(col); });
}

DBGridEh::~DBGridEh() {
    if (dataSet_) dataSet_->unsubscribe(subscription_);
}

void DBGridEh::setDataSet(DataSetView* dataSet) {
    if (dataSet_) dataSet_->unsubscribe(subscription_);
    dataSet_ = dataSet;
    sums_.setDataSet(dataSet_);
    subscription_ = dataSet_ ? dataSet_->subscribe([this](DataSetEvent e) { dataSetChanged(e); }) : 0;
    marks_.reset();
    lastCurrent_ = dataSetCurrent();
    {
        const QScopedValueRollback<bool> syncing(syncing_, true);
        model_->setDataSet(dataSet_);
    }
    showFooter();
    syncCurrent();
    lookSoonIfShown();
}

int DBGridEh::dataSetCurrent() const {
    return dataSet_ && dataSet_->active() && dataSet_->rowsHeld() ? dataSet_->currentIndex() : -1;
}

int DBGridEh::rowCount() const {
    look();
    return dataSet_ && dataSet_->active() ? dataSet_->recordCount() : 0;
}

bool DBGridEh::dormant() const { return dataSet_ && dataSet_->active() && !dataSet_->rowsHeld(); }

void DBGridEh::look() const {
    if (dormant()) dataSet_->fetchRows();  // its Opened notice reloads the grid
}

// Rows left unread while the grid is on screen are read just after the
// notice that brought them, not inside it while the data set is still
// opening, and never by painting.
void DBGridEh::lookSoonIfShown() {
    if (!dormant() || !isVisible()) return;
    QTimer::singleShot(0, this, [this] {
        if (dormant() && isVisible()) platform::guarded(window(), [this] { look(); });
    });
}

void DBGridEh::showEvent(QShowEvent* event) {
    // The first showing may be the first read: a failure is told, not thrown.
    platform::guarded(window(), [this] { look(); });
    QFrame::showEvent(event);
}

// --- Data set notices -------------------------------------------------------

// A deletion is applied to the view as the removal of that one row, not as a
// reset: the scroll position and the view's current cell stay where they are
// and only the rows below move up. The row that went is the one that was
// current, which the notices before it told us. While redrawing is suspended
// (a batch deletion) the view is left alone and reset once at the end, so a
// batch over a long list does not shift the view's rows once per row.
void DBGridEh::dataSetChanged(DataSetEvent event) {
    const bool suspended = updateDepth_ > 0;
    sums_.follow(event);
    rowsFollow(event, suspended);
    if (event != DataSetEvent::Moved && event != DataSetEvent::StateChanged) showFooter();
    lastCurrent_ = dataSetCurrent();
    if (!suspended) syncCurrent();
    if (event == DataSetEvent::Opened) lookSoonIfShown();
}

// The marks and the view's rows; the view's current cell may move meanwhile,
// which is not the user's move.
void DBGridEh::rowsFollow(DataSetEvent event, bool suspended) {
    const QScopedValueRollback<bool> syncing(syncing_, true);
    switch (event) {
        case DataSetEvent::Opened:
        case DataSetEvent::Closed:
            marks_.reset();
            if (suspended) pendingReset_ = true;
            else model_->reload();
            break;
        case DataSetEvent::Deleted: {
            const int gone = lastCurrent_;
            marks_.rowDeleted(gone);
            if (suspended) pendingReset_ = true;
            else model_->removeRow(gone);
            break;
        }
        case DataSetEvent::Posted:
            if (suspended) {
                pendingReset_ = true;
            } else {
                model_->followRowCount();  // an appended row now exists
                model_->rowChanged(dataSetCurrent());
            }
            break;
        case DataSetEvent::Moved:
            break;
        case DataSetEvent::StateChanged:
            if (!suspended) model_->followRowCount();
            break;
    }
}

// The view's current cell follows the data set's current row.
void DBGridEh::syncCurrent() {
    if (updateDepth_ > 0) return;
    const int row = dataSetCurrent();
    const int col = std::clamp(currentColumn_, 0, std::max(0, model_->columnCount() - 1));
    const QModelIndex index =
        row >= 0 && row < model_->rowCount() && model_->columnCount() > 0 ? model_->index(row, col) : QModelIndex();
    {
        const QScopedValueRollback<bool> syncing(syncing_, true);
        view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    if (row >= 0) ensureRowVisible(row);
    view_->viewport()->update();
    indicator_->viewport()->update();
}

void DBGridEh::ensureRowVisible(int row) {
    // Rows scroll one at a time: the bar's value is the top row.
    QScrollBar* bar = view_->verticalScrollBar();
    const int fullRows = std::max(1, view_->viewport()->height() / rowHeight);
    if (row < bar->value()) bar->setValue(row);
    else if (row >= bar->value() + fullRows) bar->setValue(row - fullRows + 1);
}

void DBGridEh::goToRow(int row) {
    if (!dataSet_ || !dataSet_->active() || row < 0) return;
    if (dataSet_->currentIndex() != row) dataSet_->moveTo(row);  // its Moved notice brings the view along
    syncCurrent();
}

// Qt moves the current cell by itself now and then (focus, a reset); the
// data set follows, or the view is put back when the move is refused.
void DBGridEh::currentChangedByView(int row) {
    if (syncing_ || row < 0 || !dataSet_ || !dataSet_->active() || dataSet_->currentIndex() == row) return;
    platform::guarded(window(), [&] { dataSet_->moveTo(row); });
    if (dataSet_->currentIndex() != row) syncCurrent();
}

// --- Columns ----------------------------------------------------------------

int DBGridEh::defaultColumnWidth() const {
    // Room for a general number text of fifteen significant digits with its
    // point and sign, the widest figure a sum footer writes, with the margins
    // and the grid line.
    return QFontMetrics(platform::songtiFigures(13)).horizontalAdvance(QStringLiteral("-000000000000000.")) + 5;
}

void DBGridEh::setColumns(std::vector<GridColumn> columns) {
    columns_ = std::move(columns);
    sums_.setColumns(columns_);
    widths_.clear();
    footerWidths_.clear();
    std::vector<grid::TitleLines> titles;
    for (const GridColumn& column : columns_) {
        widths_.push_back(column.width > 0 ? column.width : defaultColumnWidth());
        titles.push_back(grid::splitTitle(column));
    }
    header_->setTitles(titles);
    {
        const QScopedValueRollback<bool> syncing(syncing_, true);
        model_->setColumns(columns_);
    }
    applyWidths();
    showFooter();
    syncCurrent();
}

int DBGridEh::columnWidth(int col) const { return header_->sectionSize(col); }

void DBGridEh::setFitColumnsToWidth(bool fit) {
    fit_ = fit;
    applyWidths();
}

// Fitting: cumulative rounding, so the widths add up to the visible width
// exactly. `keep` is a column the user has just dragged; the others share
// what it leaves.
void DBGridEh::applyWidths(int keep) {
    const int count = int(widths_.size());
    fitting_ = true;
    if (!fit_) {
        for (int i = 0; i < count; ++i) header_->resizeSection(i, shownWidth(i, widths_[size_t(i)]));
    } else if (count > 0 && view_->viewport()->width() > 0) {
        const int available = view_->viewport()->width();
        constexpr int minimum = 8;
        int fixed = 0;
        if (keep >= 0 && count > 1) {
            fixed = std::clamp(widths_[size_t(keep)], minimum, std::max(minimum, available - minimum * (count - 1)));
            header_->resizeSection(keep, shownWidth(keep, fixed));
        }
        const int share = available - fixed;
        long long total = 0;
        for (int i = 0; i < count; ++i)
            if (i != keep || count == 1) total += std::max(1, widths_[size_t(i)]);
        long long before = 0;
        int placed = 0;
        for (int i = 0; i < count; ++i) {
            if (i == keep && count > 1) continue;
            before += std::max(1, widths_[size_t(i)]);
            const int end = int((before * share + total / 2) / total);
            header_->resizeSection(i, shownWidth(i, end - placed));
            placed = end;
        }
    }
    fitting_ = false;
}

int DBGridEh::shownWidth(int col, int width) const {
    return col < int(footerWidths_.size()) ? std::max(width, footerWidths_[size_t(col)]) : width;
}

// After the footer's texts change: the columns whose figures grew or shrank
// are laid out again.
void DBGridEh::followFooterWidths() {
    std::vector<int> needed;
    for (int col = 0; col < int(columns_.size()); ++col) needed.push_back(footer_->neededWidth(col));
    if (needed == footerWidths_) return;
    footerWidths_ = std::move(needed);
    applyWidths();
}

void DBGridEh::sectionResizedByUser(int col) {
    if (fitting_ || col < 0 || col >= int(widths_.size())) return;
    // A column widened for its footer keeps its own width for later figures.
    if (!fit_) {
        widths_[size_t(col)] = header_->sectionSize(col);
        return;
    }
    for (int i = 0; i < int(widths_.size()); ++i) widths_[size_t(i)] = header_->sectionSize(i);
    applyWidths(col);
}

SortMarker DBGridEh::sortMarker(int col) const { return header_->sortMarker(col); }

QString DBGridEh::cellText(int row, int col) const {
    look();
    return model_->cellText(row, col);
}

QFont DBGridEh::cellFont(int col) const {
    const bool figures =
        col >= 0 && col < int(columns_.size()) && columns_[size_t(col)].displayFormat != GridColumn::None;
    return figures ? platform::songtiFigures(13) : view_->font();
}

// A cell's area is its section less the grid line at its right.
QString DBGridEh::shownCellText(int row, int col) const {
    const QRect cell(0, 0, header_->sectionSize(col) - 1, rowHeight - 1);
    return grid::fitText(QFontMetrics(cellFont(col)), cell, cellText(row, col)).text;
}

QString DBGridEh::shownFooterText(int col) const {
    footerText(col);  // brings the sums up to date
    return footer_->shownText(col);
}

// The whole text of a cell that is shown cut; empty when it shows whole.
QString DBGridEh::cellToolTip(int row, int col) const {
    const QString whole = cellText(row, col);
    return shownCellText(row, col) == whole ? QString() : whole;
}

// --- Footer -----------------------------------------------------------------

// The sums follow each notice of the data set (see dataSetChanged); what is
// left stale is worked out here, after the notice or at the end of a
// suspended update, whenever the rows are held. Painting only reads the texts.
void DBGridEh::showFooter() {
    if (updateDepth_ > 0 || dormant()) return;
    sums_.update();
    followFooterWidths();
    footer_->update();
}

QString DBGridEh::footerText(int col) const {
    look();
    sums_.update();
    return sums_.text(col);
}

// --- Colours ----------------------------------------------------------------

void DBGridEh::cellColors(int row, int col, QColor& background, QColor& text) const {
    const bool highlighted = row == dataSetCurrent() || marks_.has(row);
    const QColor highlight = view_->palette().color(QPalette::Highlight);
    background = highlighted ? highlight : (row % 2 == 0 ? oddRowColor() : evenRowColor());
    // Painting never fails: a row the store could not give keeps the grid's
    // own colour, and the command that next reads it reports why.
    if (onGetCellParams) {
        try {
            onGetCellParams(row, col, background);
        } catch (const EJxcError&) {}
    }
    text =
        highlighted && background == highlight ? view_->palette().color(QPalette::HighlightedText) : QColor(Qt::black);
}

QColor DBGridEh::cellBackground(int row, int col) const {
    look();
    QColor background, text;
    cellColors(row, col, background, text);
    return background;
}

// --- Marks ------------------------------------------------------------------

void DBGridEh::marksChanged() { view_->viewport()->update(); }

void DBGridEh::clearSelection() {
    marks_.clear();
    marksChanged();
}

void DBGridEh::selectRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    marks_.add(row);
    marksChanged();
}

// --- Deletion ---------------------------------------------------------------

void DBGridEh::deleteSelectedRows() {
    if (!dataSet_ || !dataSet_->active()) return;
    struct Resume {
        DBGridEh* grid;
        ~Resume() { grid->endUpdate(); }
    };
    beginUpdate();
    Resume resume{this};
    while (!marks_.empty()) {
        const int row = marks_.last();
        if (row >= dataSet_->recordCount()) {  // stale; nothing to delete there
            marks_.remove(row);
            continue;
        }
        dataSet_->moveTo(row);
        lastCurrent_ = dataSet_->currentIndex();
        dataSet_->deleteCurrent();
        if (!marks_.empty() && marks_.last() == row) marks_.remove(row);  // the data set did not say it deleted
    }
}

void DBGridEh::deleteWithConfirmation() {
    if (!dataSet_ || !dataSet_->active() || dataSet_->recordCount() == 0) return;
    const QString text =
        marks_.rows().size() < 2 ? QStringLiteral("Delete record?") : QStringLiteral("Delete all selected records?");
    if (platform::messageBox(this, text, QStringLiteral("Confirm"), platform::Buttons::OKCancel,
                             platform::Icon::Question) != platform::Answer::OK)
        return;
    if (marks_.empty()) {
        lastCurrent_ = dataSet_->currentIndex();
        dataSet_->deleteCurrent();
    } else {
        deleteSelectedRows();
    }
}

void DBGridEh::beginUpdate() {
    if (updateDepth_++ == 0) {
        view_->setUpdatesEnabled(false);
        footer_->setUpdatesEnabled(false);
    }
}

void DBGridEh::endUpdate() {
    if (updateDepth_ == 0 || --updateDepth_ > 0) return;
    view_->setUpdatesEnabled(true);
    footer_->setUpdatesEnabled(true);
    if (pendingReset_) {
        pendingReset_ = false;
        const int top = view_->verticalScrollBar()->value();
        const int left = view_->horizontalScrollBar()->value();
        {
            const QScopedValueRollback<bool> syncing(syncing_, true);
            model_->reload();
        }
        view_->doItemsLayout();
        view_->verticalScrollBar()->setValue(top);
        view_->horizontalScrollBar()->setValue(left);
    }
    lastCurrent_ = dataSetCurrent();
    showFooter();
    syncCurrent();
}

// --- Mouse and keys ---------------------------------------------------------

void DBGridEh::cellPressed(int row, int col, Qt::KeyboardModifiers modifiers) {
    const int from = dataSetCurrent();
    currentColumn_ = col;
    goToRow(row);
    if (dataSetCurrent() != row) return;
    marks_.cellClicked(row, from, modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier);
    marksChanged();
}

void DBGridEh::indicatorPressed(int row, Qt::KeyboardModifiers modifiers) {
    if (row < 0) return;
    platform::guarded(window(), [&] {
        const int from = dataSetCurrent();
        goToRow(row);
        if (dataSetCurrent() != row) return;
        marks_.indicatorPressed(row, from, modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier);
        marksChanged();
    });
}

void DBGridEh::indicatorDragged(int row) {
    if (!marks_.dragTo(row)) return;
    marksChanged();
    platform::guarded(window(), [&] { goToRow(row); });
}

bool DBGridEh::keyPressed(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();
    if (key == Qt::Key_Delete && (modifiers & Qt::ControlModifier)) {
        platform::guarded(window(), [this] { deleteWithConfirmation(); });
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && onEnter) {
        platform::guarded(window(), [this] { onEnter(); });
        return true;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        hbar_->triggerAction(key == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                 : QAbstractSlider::SliderSingleStepAdd);
        return true;
    }
    const int rows = rowCount();
    const int current = dataSetCurrent();
    const int page = std::max(1, view_->viewport()->height() / rowHeight);
    int target = -1;
    switch (key) {
        case Qt::Key_Up:
            target = current - 1;
            break;
        case Qt::Key_Down:
            target = current + 1;
            break;
        case Qt::Key_PageUp:
            target = current - page;
            break;
        case Qt::Key_PageDown:
            target = current + page;
            break;
        case Qt::Key_Home:  // whole rows are selected, so Home and End go to the first and last row
            target = 0;
            break;
        case Qt::Key_End:
            target = rows - 1;
            break;
        default:
            // Typing would edit in place, which this grid does not do.
            return !event->text().isEmpty() && event->text().at(0).isPrint();
    }
    if (rows == 0) return true;
    target = std::clamp(target, 0, rows - 1);
    platform::guarded(window(), [&] {
        const int from = current;
        goToRow(target);
        if (dataSetCurrent() != target) return;
        marks_.keyMoved(target, from, modifiers & Qt::ShiftModifier);
        marksChanged();
    });
    return true;
}

bool DBGridEh::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        if (event->type() == QEvent::KeyPress) return keyPressed(static_cast<QKeyEvent*>(event));
        return false;
    }
    if (watched != view_->viewport()) return false;

    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return true;  // a right click opens the menu and moves nothing
            const QModelIndex index = view_->indexAt(mouse->position().toPoint());
            pressedRow_ = pressedCol_ = -1;
            if (!index.isValid()) return true;
            pressedRow_ = index.row();
            pressedCol_ = index.column();
            const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
            platform::guarded(window(), [&] {
                cellPressed(index.row(), index.column(), mouse->modifiers());
                if (doubleClick && onDblClick) onDblClick();
            });
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return true;
            const QModelIndex index = view_->indexAt(mouse->position().toPoint());
            const bool sameCell = index.isValid() && index.row() == pressedRow_ && index.column() == pressedCol_;
            const int col = pressedCol_;
            pressedRow_ = pressedCol_ = -1;
            if (sameCell && onCellClick && dataSetCurrent() == index.row())
                platform::guarded(window(), [&] { onCellClick(col); });
            return true;
        }
        case QEvent::MouseMove:
            return static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = view_->indexAt(help->pos());
            const QString whole = index.isValid() ? cellToolTip(index.row(), index.column()) : QString();
            if (!whole.isEmpty()) {
                QToolTip::showText(help->globalPos(), whole, view_->viewport(), view_->visualRect(index));
                return true;
            }
            if (toolTip().isEmpty()) return false;
            QToolTip::showText(help->globalPos(), toolTip(), this);
            return true;
        }
        case QEvent::Resize:
            if (fit_) applyWidths();
            return false;
        default:
            return false;
    }
}

void DBGridEh::contextMenuEvent(QContextMenuEvent* event) {
    if (!popup_) {
        event->ignore();
        return;
    }
    popup_->popup(event->globalPos());
    event->accept();
}
