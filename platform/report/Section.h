#pragma once
// A section of a report: a band printed once (report header and footer), on every page (page
// header and footer), at group changes (group headers and footers) or per record (details).
// Objects are owned by the section and keep their addresses while it lives.

#include "ReportObject.h"

#include <QString>

#include <memory>
#include <vector>

namespace report {

enum class SectionKind { ReportHeader, PageHeader, GroupHeader, Details, GroupFooter,
                         ReportFooter, PageFooter };

class Section
{
public:
    Section(const QString &name, SectionKind kind, int group = 0)
        : m_name(name), m_kind(kind), m_group(group) {}

    const QString &name() const { return m_name; }
    SectionKind kind() const { return m_kind; }
    int group() const { return m_group; } // 1-based group number of a group section, else 0

    int height = 300;
    bool suppress = false;
    bool newPageBefore = false;    // starts a new page, unless nothing has been printed there
    bool newPageAfter = false;     // the next band starts a new page, unless it is the last
    bool repeatOnEachPage = false; // group headers: printed again at the top of each page

    const std::vector<std::unique_ptr<ReportObject>> &objects() const { return m_objects; }

    // Looks up an object by its exact name; throws report::Error when there is none.
    ReportObject &object(const QString &name) const;
    ReportObject *findObject(const QString &name) const;

    // Run-time additions, as the report builders make them. Each gets a new unique name.
    ReportObject &addTextObject(const QString &text, int left, int top);
    ReportObject &addFieldObject(const QString &field, int left, int top);
    ReportObject &addLineObject(int left, int top, int right, int bottom);
    ReportObject &addBoxObject(int left, int top, int right, int bottom);
    ReportObject &addSummaryField(const QString &field, SummaryKind kind, int left, int top);
    ReportObject &addPictureObject(const QString &file, int left, int top, int right, int bottom);

    // Adds an object read from a template; throws when the name is taken.
    ReportObject &adopt(std::unique_ptr<ReportObject> object);

private:
    QString uniqueName(const QString &prefix) const;

    QString m_name;
    SectionKind m_kind;
    int m_group;
    const class Report *m_report = nullptr; // object names are unique in the whole report
    std::vector<std::unique_ptr<ReportObject>> m_objects;
    friend class Report;
};

QString sectionKindName(SectionKind kind);
bool sectionKindFromName(const QString &name, SectionKind *kind);

} // namespace report
