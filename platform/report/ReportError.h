#pragma once
// The report runtime reports every failure (a missing section, object or formula, a damaged
// template, a formula that does not parse, no printer) as one exception type, as the report
// engine the program was designed for raised COM errors.

#include <QString>

#include <stdexcept>

namespace report {

class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace report
