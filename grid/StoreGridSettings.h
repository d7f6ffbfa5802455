#pragma once
// Command 32931 of the stock document and the grid pane: a hand-written grid settings file,
// inifo/gridini.ini, uploaded into the database table gridini as one row per key of its set
// ([fileini] id, tab and sort).

#include <QString>
#include <QStringList>

// The fifteen keys of [grid] that a set must hold, in their upload order.
const QStringList &RequiredGridSettingKeys();

// Replaces the stored rows of the file's set by the file's keys: the delete and the inserts in
// one transaction under the shared connection's lock, values passed as parameters. A missing
// required key is skipped, and the tab captions tabcaip0 to tabcaip5 follow, their failures
// ignored. On success the file is deleted and "设定已成功载入系统。" shown; a set id that is no
// number or a refused statement shows "存入时发生异常，请稍后再试" and leaves the stored set and
// the file as they were. True on success.
bool StoreGridSettings();
