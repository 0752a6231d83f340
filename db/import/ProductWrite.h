#pragma once
// Imported products written to the books: every row or none, in one
// transaction, on a file as on a server.
#include "db/import/ProductRows.h"

#include <memory>

class Store;

namespace productimport {

// Notes in `products.inStore` the rows whose 商品编号 the store already
// has: they are imported all the same, as new purchase rows, as 新增商品
// would store them.
void markCodesInStore(Products& products, Store& store);

// Appends every row of `products` to the product table in one transaction
// and returns how many. On any failure, or when `progress` says stop
// (EImportStopped), nothing is written. Throws EJxcError.
int writeProducts(const std::shared_ptr<Store>& store, const Products& products, const Progress& progress = {});

}  // namespace productimport
