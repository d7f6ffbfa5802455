#include "ado/RowStore.h"

#include <QStringEncoder>

#include <array>
#include <cstring>
#include <type_traits>

namespace ado {

namespace {

// A cell: one byte for the kind of its storage (the index in Variant::Data, with kNull for a
// null), one byte for its ADO type, then the value: a length and the bytes for texts (UTF-8)
// and binary, the object's bytes for the fixed-size kinds (numbers, decimals, dates), which
// keeps the store free of what a decimal or a date looks like inside.
constexpr unsigned char kNull = 0x80;
constexpr qsizetype kChunk = 64 * 1024;   // small enough to come from the heap's free lists
constexpr qsizetype kOwnBlock = 16 * 1024; // a larger row gets a block of its own

static_assert(adLongVarBinary < 256, "an ADO type must fit in one byte");

void putLength(std::vector<char> &out, quint64 n)
{
    while (n >= 0x80) {
        out.push_back(char((n & 0x7f) | 0x80));
        n >>= 7;
    }
    out.push_back(char(n));
}

quint64 takeLength(const char *&p)
{
    quint64 n = 0;
    int shift = 0;
    unsigned char b;
    do {
        b = static_cast<unsigned char>(*p++);
        n |= quint64(b & 0x7f) << shift;
        shift += 7;
    } while (b & 0x80);
    return n;
}

void putBytes(std::vector<char> &out, const char *data, qsizetype size)
{
    putLength(out, quint64(size));
    out.insert(out.end(), data, data + size);
}

void encode(std::vector<char> &out, const Variant &v)
{
    const Variant::Data &d = v.data();
    out.push_back(char(static_cast<unsigned char>(d.index()) | (v.isNull() ? kNull : 0)));
    out.push_back(char(static_cast<unsigned char>(v.type())));
    std::visit(
        [&out](const auto &x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>) {
            } else if constexpr (std::is_same_v<X, QString>) {
                thread_local QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
                thread_local std::vector<char> text;
                text.resize(size_t(utf8.requiredSpace(x.size())));
                char *end = utf8.appendToBuffer(text.data(), x);
                putBytes(out, text.data(), end - text.data());
            } else if constexpr (std::is_same_v<X, QByteArray>) {
                putBytes(out, x.constData(), x.size());
            } else {
                static_assert(std::is_trivially_copyable_v<X>, "a fixed-size value is kept as its bytes");
                const char *bytes = reinterpret_cast<const char *>(&x);
                out.insert(out.end(), bytes, bytes + sizeof(X));
            }
        },
        d);
}

// What each kind of Variant::Data takes in a cell: its size, or -1 for a length and bytes.
template <class X>
constexpr int sizeOfKind()
{
    if constexpr (std::is_same_v<X, std::monostate>)
        return 0;
    else if constexpr (std::is_same_v<X, QString> || std::is_same_v<X, QByteArray>)
        return -1;
    else
        return int(sizeof(X));
}

template <class X>
Variant decodeKind(const char *p, DataType type, bool null)
{
    if constexpr (std::is_same_v<X, std::monostate>) {
        return null ? Variant::null() : Variant();
    } else if constexpr (std::is_same_v<X, QString>) {
        const quint64 n = takeLength(p);
        return Variant(QString::fromUtf8(p, qsizetype(n)), type);
    } else if constexpr (std::is_same_v<X, QByteArray>) {
        const quint64 n = takeLength(p);
        return Variant(QByteArray(p, qsizetype(n)), type);
    } else {
        X x;
        std::memcpy(static_cast<void *>(&x), p, sizeof(X));
        return Variant(x, type);
    }
}

using Decoder = Variant (*)(const char *, DataType, bool);

template <size_t... I>
constexpr std::array<int, sizeof...(I)> kindSizes(std::index_sequence<I...>)
{
    return {sizeOfKind<std::variant_alternative_t<I, Variant::Data>>()...};
}

template <size_t... I>
constexpr std::array<Decoder, sizeof...(I)> decoders(std::index_sequence<I...>)
{
    return {&decodeKind<std::variant_alternative_t<I, Variant::Data>>...};
}

constexpr auto kKinds = std::make_index_sequence<std::variant_size_v<Variant::Data>>();
constexpr auto kSizes = kindSizes(kKinds);
constexpr auto kDecoders = decoders(kKinds);

// Walks past one cell.
void skip(const char *&p)
{
    const int size = kSizes[static_cast<unsigned char>(*p) & ~kNull];
    p += 2;
    if (size < 0) {
        const quint64 n = takeLength(p);
        p += n;
    } else {
        p += size;
    }
}

Variant decode(const char *p)
{
    const unsigned char tag = static_cast<unsigned char>(p[0]);
    return kDecoders[tag & ~kNull](p + 2, DataType(static_cast<unsigned char>(p[1])), (tag & kNull) != 0);
}

} // namespace

char *RowStore::allocate(qsizetype bytes)
{
    if (bytes > kOwnBlock) {
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(size_t(bytes)));
        return m_chunks.back().get();
    }
    if (bytes > m_left) {
        // The big blocks sit in the same list, so the last chunk may be one of them: the
        // free pointer always belongs to the last small chunk.
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(size_t(kChunk)));
        m_free = m_chunks.back().get();
        m_left = kChunk;
    }
    char *p = m_free;
    m_free += bytes;
    m_left -= bytes;
    return p;
}

RowStore::RowStore(const RowStore &other) : m_columns(other.m_columns)
{
    m_rows.reserve(other.m_rows.size());
    for (const char *block : other.m_rows) {
        if (!block) {
            m_rows.push_back(nullptr);
            continue;
        }
        const qsizetype size = other.blockSize(block);
        char *p = allocate(size);
        std::memcpy(p, block, size_t(size));
        m_rows.push_back(p);
    }
}

RowStore &RowStore::operator=(const RowStore &other)
{
    if (this != &other)
        *this = RowStore(other);
    return *this;
}

qsizetype RowStore::blockSize(const char *block) const
{
    const char *p = block;
    for (int i = 0; i < m_columns; ++i)
        skip(p);
    return p - block;
}

void RowStore::append(const QVector<Variant> &cells)
{
    append(cells.constData(), int(cells.size()));
}

void RowStore::append(const Variant *cells, int count)
{
    thread_local std::vector<char> block;
    block.clear();
    static const Variant null = Variant::null();
    for (int i = 0; i < m_columns; ++i)
        encode(block, i < count ? cells[i] : null);
    char *p = allocate(qsizetype(block.size()));
    std::memcpy(p, block.data(), block.size());
    m_rows.push_back(p);
}

Variant RowStore::value(qint64 row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return Variant();
    const char *p = m_rows[size_t(row)];
    if (!p)
        return Variant();
    for (int i = 0; i < column; ++i)
        skip(p);
    return decode(p);
}

QVector<Variant> RowStore::row(qint64 row) const
{
    QVector<Variant> out(m_columns);
    if (row < 0 || row >= rowCount())
        return out;
    const char *p = m_rows[size_t(row)];
    if (!p)
        return out;
    for (int i = 0; i < m_columns; ++i) {
        out[i] = decode(p);
        skip(p);
    }
    return out;
}

} // namespace ado
