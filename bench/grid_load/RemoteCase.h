#pragma once
// The remote case of grid_load, with CORVANE_TEST_SQLSERVER (a connection string of a login
// that may create databases): the same rows read from a real SQL Server through the remote
// provider into a Recordset, against FreeTDS's own bsqldb (freetds-bin) reading the same
// SELECT into /dev/null, in a scratch database made and dropped.

// Prints the figures; `select` reads the grid table.
void runRemoteCase(int rows, const char *select);
