#pragma once
// The two passwords that the first run and the user accounts give new logins. They are
// settings ([system] of cliuseinfo.ini), not texts of the program; a missing key falls back to
// the delivered value so that an old settings folder keeps working.

#include <QString>

// Temporary password of a new SQL login before its initial password is set ([system] temppwd).
QString TempLoginPassword();

// Initial password of a new account ([system] initpwd).
QString InitialAccountPassword();
