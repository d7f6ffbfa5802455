#pragma once
// A server value as the database tests compare it: NULL, digits, the decimal with its scale,
// the datetime's text, the text itself, binary as hex.

#include "sqlserver/SqlServer.h"

#include <QString>

#include <variant>

inline QString ValueText(const sqlserver::Value &value)
{
    struct Visitor
    {
        QString operator()(std::monostate) const { return QStringLiteral("NULL"); }
        QString operator()(qint64 v) const { return QString::number(v); }
        QString operator()(const sqlserver::Decimal &v) const { return v.toString(); }
        QString operator()(double v) const { return QString::number(v, 'g', 15); }
        QString operator()(const sqlserver::DateTime &v) const { return v.toString(); }
        QString operator()(const QString &v) const { return v; }
        QString operator()(const QByteArray &v) const { return QString::fromLatin1(v.toHex()); }
    };
    return std::visit(Visitor(), value.data);
}
