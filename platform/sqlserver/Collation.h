#pragma once
// The server's text collation (Collation.cpp): ICU's Chinese collation at secondary strength
// (case- and width-insensitive, accent-sensitive) with Latin before Han, trailing blanks
// ignored. SQLite hands texts over as UTF-8 and the functions hold UTF-16; both are compared
// as they are, plain ASCII without ICU.

#include <QChar>
#include <QString>

#include <atomic>
#include <cstdint>

namespace sqlserver {

// <0, 0, >0 as a sorts before, equal to or after b.
int collateUtf8(const char *a, int na, const char *b, int nb);
int collateUtf16(const char16_t *a, int na, const char16_t *b, int nb);

// The collation SQLite calls for COLLATE TSQL.
int sqliteCollate(void *, int na, const void *a, int nb, const void *b);

namespace collation_detail {
extern std::atomic<uint32_t> classes[65536]; // 0 until asked
uint32_t newClass(char16_t unit);
} // namespace collation_detail

// Two UTF-16 units are equal by the collation (collateCharEqual, Functions.h) exactly when both
// are ASCII and equal without regard to case, or when not both are ASCII and their classes
// are the same. A class is the collation's sort key of the unit (a blank counts as no text),
// numbered in the order first seen; each unit asks ICU once per process.
inline uint32_t collateClass(char16_t unit)
{
    const uint32_t k = collation_detail::classes[unit].load(std::memory_order_relaxed);
    return k ? k : collation_detail::newClass(unit);
}

// The same rules with every text through ICU: what the quick paths are checked against.
int collateCompareByIcu(const QString &a, const QString &b);
bool collateCharEqualByIcu(QChar a, QChar b);

} // namespace sqlserver
