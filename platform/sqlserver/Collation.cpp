#include "Collation.h"

#include "FunctionsSupport.h"

#include <QByteArray>
#include <QHash>

#include <unicode/ucol.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <type_traits>
#include <vector>

namespace sqlserver {

namespace {

UCollator *sharedCollator()
{
    static UCollator *coll = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *c = ucol_open("zh", &status);
        if (U_FAILURE(status))
            return static_cast<UCollator *>(nullptr);
        ucol_setStrength(c, UCOL_SECONDARY); // case- and width-insensitive, accent-sensitive
        // The zh tailoring puts Han before Latin; the server orders digits and Latin first.
        const int32_t order[] = {USCRIPT_LATIN, USCRIPT_HAN};
        ucol_setReorderCodes(c, order, 2, &status);
        return c;
    }();
    return coll;
}

// Each thread compares with a clone of its own (sessions run on the callers' threads).
UCollator *collator()
{
    struct Clone
    {
        UCollator *c = nullptr;
        ~Clone()
        {
            if (c)
                ucol_close(c);
        }
    };
    thread_local Clone clone;
    if (!clone.c) {
        UCollator *shared = sharedCollator();
        if (!shared)
            return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        clone.c = ucol_clone(shared, &status);
        if (U_FAILURE(status))
            clone.c = nullptr;
    }
    return clone.c;
}

int icuResult(UCollationResult r)
{
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// The place of each ASCII character in the collation, taken from ICU itself: characters of
// equal rank are equal (a and A), a lower rank sorts first. 0 marks a character that always
// goes through ICU: one ICU ignores (most control characters), or one that differs from
// another only below the primary level, where the order of a whole text is no longer decided
// character by character.
struct AsciiRanks
{
    uint8_t rank[128] = {};
};

const AsciiRanks &asciiRanks()
{
    static const AsciiRanks ranks = [] {
        AsciiRanks r;
        UCollator *c = collator();
        if (!c)
            return r;
        UErrorCode status = U_ZERO_ERROR;
        UCollator *primary = ucol_clone(c, &status);
        if (U_FAILURE(status))
            return r;
        ucol_setStrength(primary, UCOL_PRIMARY);
        std::vector<UChar> order;
        for (UChar u = 0; u < 128; ++u)
            if (ucol_strcoll(c, &u, 1, nullptr, 0) != UCOL_EQUAL)
                order.push_back(u);
        std::stable_sort(order.begin(), order.end(),
                         [c](UChar x, UChar y) { return ucol_strcoll(c, &x, 1, &y, 1) == UCOL_LESS; });
        std::vector<bool> unsafe(128);
        uint8_t next = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i == 0 || ucol_strcoll(c, &order[i - 1], 1, &order[i], 1) != UCOL_EQUAL) {
                ++next;
                if (i > 0 && ucol_strcoll(primary, &order[i - 1], 1, &order[i], 1) == UCOL_EQUAL)
                    unsafe[order[i - 1]] = unsafe[order[i]] = true;
            }
            r.rank[order[i]] = next;
        }
        for (UChar u = 0; u < 128; ++u)
            if (unsafe[u])
                r.rank[u] = 0;
        ucol_close(primary);
        return r;
    }();
    return ranks;
}

template <typename Unit>
uint32_t code(Unit u)
{
    return uint32_t(std::make_unsigned_t<Unit>(u));
}

// Compares texts of ASCII characters by their ranks and hands the rest to ICU. A difference
// between two ranked characters decides the order when what follows each of them is ASCII too
// (or nothing): a character beyond ASCII after it could join it into one collation element.
template <typename Unit, typename Icu>
int compareText(const Unit *a, int na, const Unit *b, int nb, Icu icu)
{
    while (na > 0 && a[na - 1] == Unit(' '))
        --na;
    while (nb > 0 && b[nb - 1] == Unit(' '))
        --nb;
    const uint8_t *rank = asciiRanks().rank;
    for (int i = 0;; ++i) {
        if (i == na || i == nb) {
            if (na == nb)
                return 0;
            const uint32_t x = code(i == na ? b[i] : a[i]);
            if (x < 128 && rank[x])
                return i == na ? -1 : 1;
            break;
        }
        const uint32_t x = code(a[i]), y = code(b[i]);
        if (x >= 128 || y >= 128 || !rank[x] || !rank[y])
            break;
        if (rank[x] != rank[y]) {
            if ((i + 1 < na && code(a[i + 1]) >= 128) || (i + 1 < nb && code(b[i + 1]) >= 128))
                break;
            return rank[x] < rank[y] ? -1 : 1;
        }
    }
    return icu(a, na, b, nb);
}

int icuUtf16(const char16_t *a, int na, const char16_t *b, int nb)
{
    UCollator *c = collator();
    if (!c)
        return QStringView(a, na).compare(QStringView(b, nb), Qt::CaseInsensitive);
    return icuResult(ucol_strcoll(c, reinterpret_cast<const UChar *>(a), na, reinterpret_cast<const UChar *>(b), nb));
}

int icuUtf8(const char *a, int na, const char *b, int nb)
{
    UCollator *c = collator();
    if (!c)
        return QString::compare(QString::fromUtf8(a, na), QString::fromUtf8(b, nb), Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    return icuResult(ucol_strcollUTF8(c, a, na, b, nb, &status));
}

} // namespace

int trimmedLength(const QChar *p, int n)
{
    while (n > 0 && p[n - 1] == u' ')
        --n;
    return n;
}

int collateUtf8(const char *a, int na, const char *b, int nb)
{
    return compareText(a, na, b, nb, icuUtf8);
}

int collateUtf16(const char16_t *a, int na, const char16_t *b, int nb)
{
    return compareText(a, na, b, nb, icuUtf16);
}

int sqliteCollate(void *, int na, const void *a, int nb, const void *b)
{
    return collateUtf8(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
}

int collateCompare(const QString &a, const QString &b)
{
    return collateUtf16(reinterpret_cast<const char16_t *>(a.constData()), int(a.size()),
                        reinterpret_cast<const char16_t *>(b.constData()), int(b.size()));
}

int collateCompareByIcu(const QString &a, const QString &b)
{
    return icuUtf16(reinterpret_cast<const char16_t *>(a.constData()), trimmedLength(a.constData(), int(a.size())),
                    reinterpret_cast<const char16_t *>(b.constData()), trimmedLength(b.constData(), int(b.size())));
}

bool collateCharEqualByIcu(QChar a, QChar b)
{
    if (a == b)
        return true;
    if (a.unicode() < 128 && b.unicode() < 128)
        return a.toLower() == b.toLower();
    return collateCompareByIcu(QString(a), QString(b)) == 0;
}

namespace collation_detail {

std::atomic<uint32_t> classes[65536];

uint32_t newClass(char16_t unit)
{
    // a blank alone is no text once trailing blanks are dropped
    const int32_t length = unit == u' ' ? 0 : 1;
    QByteArray key;
    if (UCollator *c = collator()) {
        uint8_t buffer[64];
        int32_t n = ucol_getSortKey(c, reinterpret_cast<const UChar *>(&unit), length, buffer, sizeof buffer);
        if (n > int32_t(sizeof buffer)) {
            key.resize(n);
            n = ucol_getSortKey(c, reinterpret_cast<const UChar *>(&unit), length,
                                reinterpret_cast<uint8_t *>(key.data()), n);
        } else {
            key = QByteArray(reinterpret_cast<const char *>(buffer), n);
        }
    } else {
        key = QStringView(&unit, length).toString().toCaseFolded().toUtf8();
    }
    static std::mutex mutex;
    static QHash<QByteArray, uint32_t> numbers;
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = numbers.constFind(key);
    if (it == numbers.constEnd())
        it = numbers.insert(key, uint32_t(numbers.size()) + 1);
    classes[unit].store(*it, std::memory_order_relaxed);
    return *it;
}

} // namespace collation_detail

bool collateCharEqual(QChar a, QChar b)
{
    if (a == b)
        return true;
    if (a.unicode() < 128 && b.unicode() < 128)
        return a.toLower() == b.toLower();
    return collateClass(a.unicode()) == collateClass(b.unicode());
}

} // namespace sqlserver
