#include "ado/Stream.h"

#include "ado/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ado {

void Stream::setType(StreamType type)
{
    if (m_open && m_pos != 0)
        throw Error::fromAdo(adErrIllegalOperation);
    m_type = type;
}

void Stream::Open()
{
    if (m_open)
        throw Error::fromAdo(adErrObjectOpen);
    m_open = true;
    m_bytes.clear();
    m_pos = 0;
}

void Stream::Close()
{
    requireOpen();
    m_open = false;
    m_bytes.clear();
    m_pos = 0;
}

void Stream::requireOpen() const
{
    if (!m_open)
        throw Error::fromAdo(adErrObjectClosed);
}

void Stream::LoadFromFile(const QString &path)
{
    requireOpen();
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        throw Error::fromAdo(adErrOpeningFile, path);
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw Error::fromAdo(adErrOpeningFile, path);
    m_bytes = std::move(bytes);
    m_pos = 0;
}

void Stream::SaveToFile(const QString &path, SaveOptions options)
{
    requireOpen();
    if (options != adSaveCreateOverWrite && QFileInfo::exists(path))
        throw Error::fromAdo(adErrWriteFile, path);
    if (QFileInfo(path).isDir())
        throw Error::fromAdo(adErrWriteFile, path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(m_bytes) != m_bytes.size() || !f.commit())
        throw Error::fromAdo(adErrWriteFile, path);
}

Variant Stream::Read(qint64 count)
{
    requireOpen();
    if (m_pos >= m_bytes.size())
        return Variant::null();
    const qint64 n = count < 0 ? m_bytes.size() - m_pos : std::min<qint64>(count, m_bytes.size() - m_pos);
    const QByteArray part = m_bytes.mid(m_pos, n);
    m_pos += n;
    return Variant(part, adLongVarBinary);
}

void Stream::Write(const Variant &bytes)
{
    if (!std::holds_alternative<QByteArray>(bytes.data()) || bytes.isNull())
        throw Error::fromAdo(adErrInvalidArgument);
    Write(bytes.toBytes());
}

void Stream::Write(const QByteArray &bytes)
{
    requireOpen();
    const qint64 end = m_pos + bytes.size();
    if (end > m_bytes.size())
        m_bytes.resize(end);
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + m_pos);
    m_pos = end;
}

qint64 Stream::Position() const
{
    requireOpen();
    return m_pos;
}

void Stream::setPosition(qint64 position)
{
    requireOpen();
    if (position < 0 || position > m_bytes.size())
        throw Error::fromAdo(adErrInvalidArgument);
    m_pos = position;
}

qint64 Stream::Size() const
{
    requireOpen();
    return m_bytes.size();
}

void Stream::SetEOS()
{
    requireOpen();
    m_bytes.truncate(m_pos);
}

} // namespace ado
