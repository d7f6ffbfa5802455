#pragma once
// The steps every user of the shared g_command and g_recordset takes (core only).

#include <QString>

#include <mutex>

// Closes g_recordset when it is open.
void CloseSharedRecordset();

// Closes g_recordset, sets sql as the text command of g_command, runs it and makes the result
// g_recordset. Throws ado::Error (also when there is no g_command).
void RunSharedLookup(const QString &sql);

// The lock of g_connection, which serialises the user-interface thread and the database
// workers on the shared objects; an empty lock when there is no connection object.
std::unique_lock<std::recursive_mutex> LockSharedConnection();
