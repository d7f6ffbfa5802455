#pragma once
// The database objects of the personnel, payroll and production module (editions 110 to 149):
// twelve tables, 25 views and the two triggers on the production orders.

#include <QStringList>

// The 42 T-SQL statements in the order they run: persontable and its three ALTER TABLE
// statements, the other eleven tables, the views (each after every view it reads), then the
// triggers chang1 and dele1.
const QStringList &PersonnelSchemaStatements();

// Runs PersonnelSchemaStatements() on a connection whose current database is the new one.
// True when every statement ran; false at the first failure (nothing after it is run). Shows
// no message.
bool CreatePersonnelSchema();
