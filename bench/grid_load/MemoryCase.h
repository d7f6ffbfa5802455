#pragma once
// The memory case of grid_load: the peak memory of opening the table as a Recordset, and what
// the Recordset holds once open, against the raw data (the bytes of its cells as SQLite hands
// them out: a text's UTF-8 bytes, 8 bytes for a number). Each measure runs in a child process
// of its own, so the heap that other cases leave behind does not hide or add to it.

#include <QString>

#include <functional>

struct Measure
{
    double peakMiB = -1; // above the child's start
    double heldMiB = -1; // still resident when the work is done, its result alive
};

// Runs `work` in a child process; `work` returns when its result is built and still held.
Measure inChild(const std::function<void()> &work);

// Prints the figures. `databaseFile` is the SQLite file that holds `select`'s table.
void runMemoryCase(const QString &databaseFile, const char *select);
