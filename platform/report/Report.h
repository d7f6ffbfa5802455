#pragma once
// A report: opened from a template file, changed at run time by a report builder (formula
// texts, added objects, sort fields, data source), then laid out into pages.

#include "ReportError.h"
#include "RowSource.h"
#include "Section.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace report {

struct FormulaField
{
    QString name;
    QString text;
};

// A record sort field: a field reference ("{Command.F}" or "{@name}") and its direction.
struct SortField
{
    QString field;
    int direction = 0; // 0 ascending, 1 descending
};

// A group on a field or formula ("{@fu1}"); groups nest in their order, group 1 outermost.
struct Group
{
    QString condition;
    int direction = 0; // 0 ascending, 1 descending
};

enum class Orientation { Portrait, Landscape };

struct PageSettings
{
    QString paperName = QStringLiteral("A4");
    int paperWidth = 11906;  // portrait width, twips
    int paperHeight = 16838; // portrait height, twips
    Orientation orientation = Orientation::Portrait;
    int leftMargin = 360;
    int topMargin = 360;
    int rightMargin = 360;
    int bottomMargin = 360;

    int pageWidth() const { return orientation == Orientation::Portrait ? paperWidth : paperHeight; }
    int pageHeight() const { return orientation == Orientation::Portrait ? paperHeight : paperWidth; }
    bool operator==(const PageSettings &) const = default;
};

// Log-on data of a table. The password is kept in memory only: a template never stores it.
struct LogOnInfo
{
    QString server;
    QString database;
    QString user;
    QString password;
};

// A database table of the report. Its fields are those the template declares until a data
// source is bound; then they are the columns of the bound rows.
struct Table
{
    QString name = QStringLiteral("Command");
    QList<Column> fields;
    LogOnInfo logOn;

    // "{Command.F}" for a field of the table (name compared without regard to case, the
    // table's spelling kept); throws report::Error when the table has no such field.
    QString fieldReference(const QString &field) const;
    void setLogOnInfo(const QString &server, const QString &database, const QString &user,
                      const QString &password)
    {
        logOn = {server, database, user, password};
    }
};

class Report
{
public:
    static constexpr int MaxSortFields = 6;

    Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // Sections in printing order within their kind.
    const std::vector<std::unique_ptr<Section>> &sections() const { return m_sections; }
    Section &section(const QString &name) const; // throws report::Error when missing
    Section *findSection(const QString &name) const;
    Section &addSection(const QString &name, SectionKind kind, int group = 0);

    // Every object of every section, looked up by name.
    ReportObject *findObject(const QString &name) const;

    // Formula fields by exact name; formula() throws when missing.
    const QList<FormulaField> &formulaFields() const { return m_formulas; }
    FormulaField &formula(const QString &name);
    const FormulaField *findFormula(const QString &name) const;
    void setFormulaText(const QString &name, const QString &text) { formula(name).text = text; }
    FormulaField &addFormula(const QString &name, const QString &text); // replaces an existing one

    QList<Group> groups;
    QString recordSelectionFormula;
    PageSettings page;
    QString sqlQueryString;
    QString folder; // of the template file it was opened from; pictures are found from it

    // Record sort fields: at most six; the seventh is refused with report::Error.
    const QList<SortField> &recordSortFields() const { return m_sortFields; }
    void addSortField(const QString &fieldReference, int direction);
    void clearSortFields() { m_sortFields.clear(); }

    // The first table (the template's "Command").
    Table &table() { return m_table; }
    const Table &table() const { return m_table; }

    // Binds a snapshot of the rows: later changes of the caller's record set do not reach
    // the report. The table's fields become the snapshot's columns.
    void setDataSource(const RowSource &rows);
    const RowSource &data() const { return m_data; }

private:
    std::vector<std::unique_ptr<Section>> m_sections;
    QList<FormulaField> m_formulas;
    QList<SortField> m_sortFields;
    Table m_table;
    RowSource m_data;
};

} // namespace report
