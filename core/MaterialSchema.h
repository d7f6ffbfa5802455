#pragma once
// The database objects of the materials, purchasing and inventory module (editions 300 to
// 399): eight tables, 27 views in two groups, the stock-cost procedure setprice and the three
// triggers on inventory that run it.

#include <QStringList>

// The 39 T-SQL statements in the order they run: the tables, the first 17 views, setprice,
// the triggers dele, inst and upda, then the remaining 10 views.
const QStringList &MaterialSchemaStatements();

// Runs MaterialSchemaStatements() on a connection whose current database is the new one.
// True when every statement ran; false at the first failure (nothing after it is run). Shows
// no message.
bool CreateMaterialSchema();
