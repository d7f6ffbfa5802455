#pragma once
// Reading and writing report templates (.rpt files in the project's XML format; the format is
// described at the top of TemplateFile.cpp).

#include "Report.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace report {

// Opens a template; throws report::Error naming the file and what is wrong with it.
std::unique_ptr<Report> openReport(const QString &path);
std::unique_ptr<Report> parseTemplate(const QByteArray &xml, const QString &fileName);

// Writes a template (the bound rows and the log-on password are not part of it); throws
// report::Error when the file cannot be written.
void saveReport(const Report &report, const QString &path);
QByteArray templateXml(const Report &report);

} // namespace report
