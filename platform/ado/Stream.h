#pragma once
// ADODB.Stream in its binary mode: bytes held in memory, read from and saved to files whole.
// Paths are native paths (callers turn '\' paths into native ones first).

#include "ado/Variant.h"

#include <QByteArray>
#include <QString>

namespace ado {

enum StreamType { adTypeBinary = 1, adTypeText = 2 };
enum SaveOptions { adSaveCreateNotExist = 1, adSaveCreateOverWrite = 2 };
enum { adReadAll = -1 };
enum ObjectState { adStateClosed = 0, adStateOpen = 1 };

class Stream
{
public:
    Stream() = default;

    StreamType Type() const { return m_type; }
    void setType(StreamType type); // only while closed or at position 0, as ADO allows

    void Open(); // an empty stream; throws adErrObjectOpen when already open
    void Close();
    ObjectState State() const { return m_open ? adStateOpen : adStateClosed; }

    // Replaces the contents with the file's bytes, position 0. Throws adErrOpeningFile.
    void LoadFromFile(const QString &path);
    // Writes the whole contents to the file. Without adSaveCreateOverWrite an existing file is
    // refused (adErrWriteFile); the file is replaced in one step, so a failed save leaves the
    // old file whole.
    void SaveToFile(const QString &path, SaveOptions options = adSaveCreateNotExist);

    // Reads from the position: all bytes (adReadAll) or at most count; the position moves on.
    // The result is a byte-array Variant (adLongVarBinary); null at the end of the stream.
    Variant Read(qint64 count = adReadAll);
    // Writes the bytes of a byte-array Variant at the position (overwriting and extending);
    // anything else throws adErrInvalidArgument.
    void Write(const Variant &bytes);
    void Write(const QByteArray &bytes);

    qint64 Position() const;
    void setPosition(qint64 position); // 0 .. Size
    qint64 Size() const;
    void SetEOS(); // cuts the stream at the position

private:
    void requireOpen() const;
    StreamType m_type = adTypeText; // ADO's default; the program sets binary
    bool m_open = false;
    QByteArray m_bytes;
    qint64 m_pos = 0;
};

} // namespace ado
