#pragma once
// The first run: the program's database on a server of this computer, made at the first login.

// Makes sure the database g_databaseName exists on the server g_serverName (which runs on
// this computer), creating it when it does not. True when the database exists, found or made
// now; false when the server cannot be reached. Leaves g_connection open (on master when the
// database existed, in the new database after its creation); the login opens it again on
// the database.
bool CreateDatabaseIfMissing();
