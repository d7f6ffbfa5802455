/*
 * Creates, names and finds the objects of a section, and translates section kinds to and from
 * their template names. The add functions build an object, fill in its position and hand it to
 * adopt(), the one place that stores it. For names, adopt() and uniqueName() search the whole
 * report when the section belongs to one, otherwise just the section.
 */
#include "Section.h"

#include "Report.h"
#include "ReportError.h"

namespace report {

ReportObject &Section::object(const QString &name) const
{
    if (ReportObject *o = findObject(name))
        return *o;
    throw Error(QStringLiteral("节 %1 中没有报表对象 %2。").arg(m_name, name));
}

ReportObject *Section::findObject(const QString &name) const
{
    for (const auto &o : m_objects)
        if (o->name() == name)
            return o.get();
    return nullptr;
}

// Takes the first free number: with Text1 and Text3 present, the prefix "Text" gives Text2.
QString Section::uniqueName(const QString &prefix) const
{
    for (int i = 1;; ++i) {
        const QString name = prefix + QString::number(i);
        if (m_report ? !m_report->findObject(name) : !findObject(name))
            return name;
    }
}

// On a duplicate name the exception destroys the object, which the parameter owns. On success the
// returned reference stays valid as more objects are added, because the vector moves its pointers
// and not the objects.
ReportObject &Section::adopt(std::unique_ptr<ReportObject> object)
{
    if (m_report ? m_report->findObject(object->name()) : findObject(object->name()))
        throw Error(QStringLiteral("报表对象名 %1 重复。").arg(object->name()));
    m_objects.push_back(std::move(object));
    return *m_objects.back();
}

// The size stays at the object's defaults, 1440 by 225 twips.
ReportObject &Section::addTextObject(const QString &text, int left, int top)
{
    auto o = std::make_unique<ReportObject>(ObjectKind::Text, uniqueName(QStringLiteral("Text")));
    o->text = text;
    o->left = left;
    o->top = top;
    return adopt(std::move(o));
}

ReportObject &Section::addFieldObject(const QString &field, int left, int top)
{
    auto o = std::make_unique<ReportObject>(ObjectKind::Field, uniqueName(QStringLiteral("Field")));
    o->field = field;
    o->left = left;
    o->top = top;
    return adopt(std::move(o));
}

ReportObject &Section::addLineObject(int left, int top, int right, int bottom)
{
    auto o = std::make_unique<ReportObject>(ObjectKind::Line, uniqueName(QStringLiteral("Line")));
    o->left = left;
    o->top = top;
    // The end point becomes an extent, which may be negative: a line from 1000 to 200 gets width
    // -800, and right() still gives 200.
    o->width = right - left;
    o->height = bottom - top;
    return adopt(std::move(o));
}

ReportObject &Section::addBoxObject(int left, int top, int right, int bottom)
{
    auto o = std::make_unique<ReportObject>(ObjectKind::Box, uniqueName(QStringLiteral("Box")));
    o->left = left;
    o->top = top;
    o->width = right - left;
    o->height = bottom - top;
    return adopt(std::move(o));
}

ReportObject &Section::addSummaryField(const QString &field, SummaryKind kind, int left, int top)
{
    auto o = std::make_unique<ReportObject>(ObjectKind::Summary,
                                            uniqueName(QStringLiteral("Summary")));
    o->field = field;
    o->summaryKind = kind;
    o->left = left;
    o->top = top;
    return adopt(std::move(o));
}

ReportObject &Section::addPictureObject(const QString &file, int left, int top, int right,
                                       int bottom)
{
    auto o = std::make_unique<ReportObject>(ObjectKind::Picture,
                                            uniqueName(QStringLiteral("Picture")));
    o->text = file;
    o->left = left;
    o->top = top;
    o->width = right - left;
    o->height = bottom - top;
    return adopt(std::move(o));
}

// These names are the values of the kind attribute in template files, so changing one makes
// existing templates unreadable.
static const struct
{
    SectionKind kind;
    const char *name;
} kSectionKinds[] = {
    {SectionKind::ReportHeader, "reportHeader"}, {SectionKind::PageHeader, "pageHeader"},
    {SectionKind::GroupHeader, "groupHeader"},   {SectionKind::Details, "details"},
    {SectionKind::GroupFooter, "groupFooter"},   {SectionKind::ReportFooter, "reportFooter"},
    {SectionKind::PageFooter, "pageFooter"},
};

QString sectionKindName(SectionKind kind)
{
    for (const auto &k : kSectionKinds)
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    return QString();
}

// The match is case-sensitive. Without a match *kind keeps its old value, so callers must test the
// result first.
bool sectionKindFromName(const QString &name, SectionKind *kind)
{
    for (const auto &k : kSectionKinds)
        if (name == QLatin1String(k.name)) {
            *kind = k.kind;
            return true;
        }
    return false;
}

} // namespace report
