#pragma once
// ADO errors. Every failing operation throws ado::Error: an HRESULT-like code, the server's
// error number (0 when the error is ADO's own), the description (the server's message or
// ADO's text) and the COM message text that callers compare with, as a COM error object's
// ErrorMessage() gives it: "IDispatch error #3127" for a missing table.

#include <QByteArray>
#include <QString>

#include <exception>

namespace ado {

// HRESULTs that this layer gives.
enum : unsigned int {
    E_FAIL_HR = 0x80004005u,                  // connection failures ("Unspecified error")
    DB_E_NOCOMMAND = 0x80040E0Cu,             // an empty command text
    DB_E_ERRORSINCOMMAND = 0x80040E14u,       // a statement failed
    DB_E_INTEGRITYVIOLATION = 0x80040E2Fu,    // key, constraint or NOT NULL violation
    DB_E_NOTABLE = 0x80040E37u,               // the object does not exist
    DB_E_CONCURRENCYVIOLATION = 0x80040E38u,  // the row was changed since it was read
    DB_SEC_E_AUTH_FAILED = 0x80040E4Du,       // login failed
    DB_E_DATAOVERFLOW = 0x80040E57u,          // string or binary data would be truncated
};

// ADO's own ErrorValueEnum (HRESULT 0x800A0000 + value).
enum ErrorValue {
    adErrInvalidArgument = 3001,
    adErrOpeningFile = 3002,
    adErrWriteFile = 3004,
    adErrNoCurrentRecord = 3021,
    adErrFeatureNotAvailable = 3251,
    adErrItemNotFound = 3265,
    adErrIllegalOperation = 3219,
    adErrDataConversion = 3421,
    adErrObjectClosed = 3704,
    adErrObjectOpen = 3705,
    adErrProviderNotFound = 3706,
    adErrInTransaction = 3246,
    adErrCantChangeProvider = 3220,
};

class Error : public std::exception
{
public:
    Error(unsigned int hresult, QString description, int nativeError = 0,
          QString source = QString(), QString sqlState = QString());

    // An error of ADO itself (HRESULT 0x800A0000 + value) with its text.
    static Error fromAdo(ErrorValue value, const QString &detail = QString());

    unsigned int number() const { return m_hresult; } // the HRESULT, as Error.Number
    int nativeError() const { return m_native; }      // the server's error number
    const QString &description() const { return m_description; }
    const QString &source() const { return m_source; }
    const QString &sqlState() const { return m_sqlState; }

    // The text a COM error object's ErrorMessage() gives for the HRESULT: "IDispatch error #n"
    // for interface errors (n = code - 0x80040200), the system's text for the others.
    QString errorMessage() const;

    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    unsigned int m_hresult;
    int m_native;
    QString m_description;
    QString m_source;
    QString m_sqlState;
    QByteArray m_utf8;
};

} // namespace ado
