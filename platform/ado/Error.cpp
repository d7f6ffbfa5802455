/*
 * Builds ADO errors from either an ADO error value or a SQL Server error number, and words the COM
 * message for their HRESULT. Both factories end in the one constructor, which also prepares the
 * text for what().
 */
#include "ado/Error.h"

namespace ado {

Error::Error(unsigned int hresult, QString description, int nativeError, QString source,
             QString sqlState, int severity, int state)
    : m_hresult(hresult), m_native(nativeError), m_description(std::move(description)),
      m_source(std::move(source)), m_sqlState(std::move(sqlState)), m_severity(severity), m_state(state)
{
    // what() returns a bare pointer, so the text must live in the object. The member is read, not
    // the parameter, which has been moved from by now.
    m_utf8 = (errorMessage() + QStringLiteral(": ") + m_description).toUtf8();
}

// Puts the detail in parentheses after the standard text. The value goes into the low part of the
// HRESULT: 3021 is 0xBCD, giving 0x800A0BCD.
Error Error::fromAdo(ErrorValue value, const QString &detail)
{
    // ADO's texts as the Chinese edition words them.
    QString text;
    switch (value) {
    case adErrInvalidArgument:
        text = QStringLiteral("参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。");
        break;
    case adErrOpeningFile: text = QStringLiteral("文件无法打开。"); break;
    case adErrWriteFile: text = QStringLiteral("写入文件失败。"); break;
    case adErrNoCurrentRecord:
        text = QStringLiteral("BOF 或 EOF 中有一个是“真”，或者当前的记录已被删除，所需的操作要求一个当前的记录。");
        break;
    case adErrFeatureNotAvailable:
        text = QStringLiteral("当前记录集不支持更新。这可能是提供者的限制，也可能是选定锁定类型的限制。");
        break;
    case adErrItemNotFound: text = QStringLiteral("在对应所需名称或序数的集合中，未找到项目。"); break;
    case adErrIllegalOperation: text = QStringLiteral("在此上下文中不允许操作。"); break;
    case adErrDataConversion: text = QStringLiteral("应用程序使用的值的类型与当前操作的值类型不符。"); break;
    case adErrObjectClosed: text = QStringLiteral("对象关闭时，不允许操作。"); break;
    case adErrObjectOpen: text = QStringLiteral("对象打开时，不允许操作。"); break;
    case adErrProviderNotFound: text = QStringLiteral("未找到提供者。该程序可能未正确安装。"); break;
    case adErrInTransaction: text = QStringLiteral("在事务中时不能显式关闭连接对象。"); break;
    case adErrCantChangeProvider: text = QStringLiteral("提供的提供者与已经在使用的不同。"); break;
    }
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + u')';
    return Error(0x800A0000u + unsigned(value), text, 0, QStringLiteral("ADODB"));
}

// Numbers not listed keep the HRESULT and SQLSTATE of a failed statement set at the top.
Error Error::fromServer(int number, const QString &text, const QString &source, int severity, int state)
{
    unsigned int hr = DB_E_ERRORSINCOMMAND;
    QString sqlState = QStringLiteral("42000");
    switch (number) {
    case 208:
    case 3701:
        hr = DB_E_NOTABLE;
        sqlState = QStringLiteral("42S02");
        break;
    case 515:
    case 547:
    case 2601:
    case 2627:
        hr = DB_E_INTEGRITYVIOLATION;
        sqlState = QStringLiteral("23000");
        break;
    case 8152:
        hr = DB_E_DATAOVERFLOW;
        sqlState = QStringLiteral("22001");
        break;
    case 18456:
        hr = DB_SEC_E_AUTH_FAILED;
        sqlState = QStringLiteral("28000");
        break;
    case 4060:
        // Only the HRESULT changes for this number; the SQLSTATE stays 42000.
        hr = E_FAIL_HR;
        break;
    default:
        break;
    }
    return Error(hr, text, number, source, sqlState, severity, state);
}

QString Error::errorMessage() const
{
    // The offset is printed in decimal: 0x80040E14 - 0x80040200 = 0xC14, so a failed statement
    // reads "IDispatch error #3092".
    if (m_hresult >= 0x80040200u && m_hresult <= 0x8004FFFFu)
        return QStringLiteral("IDispatch error #%1").arg(m_hresult - 0x80040200u);
    switch (m_hresult) {
    case E_FAIL_HR: return QStringLiteral("Unspecified error");
    case 0x80004001u: return QStringLiteral("Not implemented");
    case 0x8007000Eu: return QStringLiteral("Not enough storage is available to complete this operation.");
    default:
        // ADO's own errors end here, as they lie outside the range above: "Unknown error
        // 0x800A0BCD". Upper-casing applies to the digits alone, so the prefix keeps its small x.
        return QStringLiteral("Unknown error 0x")
            + QString::number(m_hresult, 16).toUpper().rightJustified(8, u'0');
    }
}

} // namespace ado
