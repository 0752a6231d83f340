#pragma once
// The two tables of the import's preview, read by position from what the
// file gave (no copy): the products to import, and the rows refused.
#include "db/import/ProductRows.h"

#include <QAbstractTableModel>

#include <vector>

// The products to import: the sheet's row number, then the product's
// columns as the main grid titles them; a code the books already have is
// marked in the last column and drawn on yellow.
class ImportRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ImportRowsModel(const productimport::Products& products, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const productimport::Products& products_;
    std::vector<bool> inStore_;
};

// The refused rows: row number and reason.
class RefusedRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RefusedRowsModel(const std::vector<productimport::Refusal>& refused, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<productimport::Refusal>& refused_;
};
