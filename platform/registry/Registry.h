#pragma once
// The per-user key store that stands in for HKEY_CURRENT_USER. A key is a folder under the
// store's root, its sub-keys are sub-folders and its values live in one file in it
// (".values", JSON). Key paths use '\' between names as on Windows
// ("Software\应用程序向导生成的本地应用程序\Velmora软件\Workspace\MFCToolBar-342"); names compare
// without regard to case. Deleting a key with all its sub-keys is deleting one folder.
//
// How the root is found and a key path becomes a folder is written down in
// docs/registry-store.md: tesknor, which shares no code with this store, finds corvane's key
// by the same rules. A change here is a change there.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace registry {

// Root folder of the store: $CORVANE_REGISTRY_ROOT when set (tests), else
// $XDG_CONFIG_HOME/corvane/registry (default ~/.config/corvane/registry).
QString rootFolder();

// Folder of a key path in the store (the folder need not exist).
QString keyFolder(const QString &keyPath);

bool keyExists(const QString &keyPath);
bool createKey(const QString &keyPath);
QStringList subKeys(const QString &keyPath);

// A value is a string or a 32-bit number (REG_SZ / REG_DWORD).
std::optional<QVariant> value(const QString &keyPath, const QString &name);
QString stringValue(const QString &keyPath, const QString &name, const QString &def = {});
int numberValue(const QString &keyPath, const QString &name, int def = 0);

// Sets a value, creating the key and its parents.
bool setString(const QString &keyPath, const QString &name, const QString &data);
bool setNumber(const QString &keyPath, const QString &name, int data);

bool deleteValue(const QString &keyPath, const QString &name);

// Deletes a key that has no sub-keys, with its values. A key that does not exist or that has
// sub-keys is left alone and false is returned (RegDeleteKey's rule).
bool deleteKey(const QString &keyPath);

// Deletes a key with all its sub-keys and values.
bool deleteTree(const QString &keyPath);

} // namespace registry
