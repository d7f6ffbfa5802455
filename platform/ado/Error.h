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
    DB_E_ABORTLIMITREACHED = 0x80040E31u,     // the statement ran out of time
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
          QString source = QString(), QString sqlState = QString(), int severity = 0, int state = 0);

    // An error of SQL Server by its number, with the HRESULT and SQLSTATE SQL Server's OLE DB
    // provider gives it: a missing object (208, 3701), an integrity violation (515, 547, 2601,
    // 2627), truncation (8152), a failed login (18456), a database that cannot be opened
    // (4060), any other a failed statement.
    static Error fromServer(int number, const QString &text, const QString &source, int severity = 0,
                            int state = 0);

    // An error of ADO itself (HRESULT 0x800A0000 + value) with its text.
    static Error fromAdo(ErrorValue value, const QString &detail = QString());

    unsigned int number() const { return m_hresult; } // the HRESULT, as Error.Number
    int nativeError() const { return m_native; }      // the server's error number
    const QString &description() const { return m_description; }
    const QString &source() const { return m_source; }
    const QString &sqlState() const { return m_sqlState; }
    int severity() const { return m_severity; } // the server's severity (class), 0 when unknown
    int state() const { return m_state; }       // the server's state number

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
    int m_severity = 0;
    int m_state = 0;
    QByteArray m_utf8;
};

} // namespace ado
