/*
 * Shows an import preview as two read-only Qt table models that hold references to the importer's
 * data rather than copies of it. ImportRowsModel puts the sheet's row key in column 0, the kShown
 * product columns in columns 1 to kShownCount, and a note in the last column. Rows whose code is
 * already in the store get a yellow background in every column. RefusedRowsModel lists each
 * refusal's row and reason. The products and refusals must outlive their models.
 */
#include "datamgmt/ImportPreview.h"

#include "core/NumberText.h"
#include "core/Regional.h"
#include "db/schema/FieldKind.h"
#include "db/schema/Schema.h"

#include <QColor>

namespace {

// The product columns shown, in the main grid's order, without the sales
// figures a new product has none of.
constexpr int kShown[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16};
constexpr int kShownCount = int(std::size(kShown));
const QColor kKnownCode(255, 255, 0);

// Null cells show empty. Real cells go through FloatToStr, which gives 15 significant digits.
// Other cells are UTF-8 bytes, and a DateTime column's store text is turned into the short date,
// with the time dropped at midnight.
QString cellText(const CellRef& c, FieldKind kind) {
    if (c.isNull()) return {};
    if (c.type == CellType::Real) return FloatToStr(c.real);
    const QString text = QString::fromUtf8(c.text, qsizetype(c.length));
    return kind == FieldKind::DateTime ? regional::displayText(regional::fromStoreText(text)) : text;
}

}  // namespace

// Flags each row index listed in products.inStore; every such index must be below
// products.count(), since inStore_ is sized to it.
ImportRowsModel::ImportRowsModel(const productimport::Products& products, QObject* parent)
    : QAbstractTableModel(parent), products_(products), inStore_(size_t(products.count()), false) {
    for (const int r : products.inStore) inStore_[size_t(r)] = true;
}

int ImportRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : products_.count(); }
// The 14 shown columns plus the row number and the note make 16 columns.
int ImportRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kShownCount + 2; }

QVariant ImportRowsModel::data(const QModelIndex& index, int role) const {
    const int row = index.row(), col = index.column();
    if (role == Qt::BackgroundRole && inStore_[size_t(row)]) return kKnownCode;
    // Only columns 1 to kShownCount map through kShown, using col - 1 because column 0 is the row
    // number.
    if (role == Qt::TextAlignmentRole && col > 0 && col <= kShownCount &&
        schema::kJxcColumns[kShown[col - 1]].kind == FieldKind::Number)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    if (col == 0) return QString::number(products_.rows.key(row));
    if (col == kShownCount + 1) return inStore_[size_t(row)] ? QStringLiteral("编号已有，作为新的进货行") : QString();
    const int c = kShown[col - 1];
    return cellText(products_.rows.cell(row, c), schema::kJxcColumns[c].kind);
}

QVariant ImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("行号");
    if (section == kShownCount + 1) return QStringLiteral("说明");
    return productimport::columnName(kShown[section - 1]);
}

RefusedRowsModel::RefusedRowsModel(const std::vector<productimport::Refusal>& refused, QObject* parent)
    : QAbstractTableModel(parent), refused_(refused) {}

int RefusedRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(refused_.size()); }
int RefusedRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant RefusedRowsModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole) return {};
    const productimport::Refusal& r = refused_[size_t(index.row())];
    return index.column() == 0 ? QString::number(r.row) : r.reason;
}

QVariant RefusedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("行号") : QStringLiteral("不能导入的原因");
}
