#pragma once
// The personnel forms' tests: after the real login of the grid pane tests (database of
// edition 110), a two-level organisation and two employees, the delivered card template in
// the test's application folder, a recording opener and helpers that fill the form and read
// persontable back.

#include "GridPaneFixture.h"

#include "DbHelpers.h"
#include "DropdownCombo.h"
#include "SqlText.h"
#include "grid/ActionChooser.h"
#include "panes/perchang.h"
#include "panes/personorg.h"

#include "ado/Variant.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>

class PersonnelTest : public GridPaneTest, public ActionChooser
{
protected:
    // The list record of the change form in the positions it reads, the photo last.
    static constexpr const char *kListQuery =
        "select workno, name, sex, daty, wagesort, cord1, cord2, cord3, cord4, cord5, cord6, "
        "inday, safety, degree, school, province, address, outday, birthday, tel, just1, "
        "just2, just21, just22, idno, card, wheelcord, changname, changtim, checkname, "
        "settlement, political, nation, health, photo from personview order by workno";

    void SetUp() override
    {
        GridPaneTest::SetUp();
        if (HasFatalFailure())
            return;
        g_userName = ADMIN_ACCOUNT;
        g_loggedInUser = ADMIN_ACCOUNT;
        g_branchCode.clear();
        g_branchFilter.clear();
        for (const char *table : {"persontable", "strust"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
        exec(QStringLiteral("insert into strust (itemcord, itemname, cord1) values "
                            "('0001', '生产部', '生产部')"));
        exec(QStringLiteral("insert into strust (itemcord, itemname, cord1, cord2) values "
                            "('000101', '一车间', '生产部', '一车间')"));
        exec(QStringLiteral("insert into persontable (workno, name, sex, wheelcord, inday, "
                            "wagesort, idno, just1) values ('1001', '张三', '男', '000101', "
                            "'2010-01-01', '计件', 'ID1001', 1.234567)"));
        exec(QStringLiteral("insert into persontable (workno, name, sex, wheelcord, inday, "
                            "wagesort, idno, birthday) values ('1002', '李四', '女', '000101', "
                            "'2011-02-03', '计时', 'ID1002', '1990-05-06')"));
        settings(QStringLiteral("[system]\nwarning=提示\n[per]\nwagesort1=计件\nwagesort2=\n"
                                "wagesort3=计时\n"));
        ini(QStringLiteral("mf3277301"), QStringLiteral("[format]\nstartmsg=0\n"));
        ini(QStringLiteral("ms3277301"),
            QStringLiteral("[format]\nstartmsg=0\n[message]\nsemsg=1\n"));
        QDir(dir.path()).mkpath(QStringLiteral("report"));
        ASSERT_TRUE(QFile::copy(testsupport::sourceDir()
                                    + QStringLiteral("/appdir/report/word.docx"),
                                dir.filePath(QStringLiteral("report/word.docx"))));
        shell::setOpener([this](const QString &target) {
            opened << target;
            return openerWorks;
        });
        SetActionChooser(this);
        SetOrganisationEditorRun([this](QWidget *) { ++editorRuns; });
    }

    void TearDown() override
    {
        SetOrganisationEditorRun(nullptr);
        SetActionChooser(nullptr);
        shell::setOpener(nullptr);
        GridPaneTest::TearDown();
    }

    // The chooser: the picture file a test has set.
    QString chooseFile(QWidget *, const QString &) override { return QString(); }
    bool chooseMonth(QWidget *, const QString &, const QString &, QString *) override
    {
        return false;
    }
    QString choosePicture(QWidget *) override { return pictureToChoose; }

    // Opens layout 8 (new employee) or 9 (change) and gives pane 1.
    personin *openForm(int layout)
    {
        if (!open(layout))
            return nullptr;
        settle();
        return qobject_cast<personin *>(m_frame->m_pane1);
    }

    // Chooses text in a drop list as the user does: the list drops down (and is filled), the
    // entry is picked.
    static void choose(personin *f, int id, const QString &text)
    {
        DropdownCombo *c = f->dropList(id);
        c->showPopup();
        c->setCurrentIndex(c->findText(text));
        c->hidePopup();
    }

    // Types the required fields of an employee and picks the department code.
    static void fillRequired(personin *f, const QString &workno, const QString &idno)
    {
        f->edit(personin::IDC_WORKNO)->setText(workno);
        f->edit(personin::IDC_NAME)->setText(QStringLiteral("王五"));
        choose(f, personin::IDC_SEX, QStringLiteral("男"));
        f->edit(personin::IDC_IDNO)->setText(idno);
        choose(f, personin::IDC_WAGESORT, QStringLiteral("计件"));
        f->edit(personin::IDC_WHEELCORD)->setText(QStringLiteral("000101"));
        f->edit(personin::IDC_DEPARTMENT)->setText(QStringLiteral("生产部 一车间"));
    }

    void command(personin *f, int id)
    {
        messages.clear();
        PostCommand(f, id);
        settle();
    }

    // Every row of a select, its fields as VariantToText gives them joined by '|'.
    static QStringList rows(const QString &sql)
    {
        QStringList out;
        auto rs = g_connection->Execute(sql);
        while (rs->State() == ado::adStateOpen && !rs->EndOfFile()) {
            QStringList fields;
            for (int i = 0; i < rs->Fields().Count(); ++i)
                fields << VariantToText(rs->Fields().Item(i).Value());
            out << fields.join(u'|');
            rs->MoveNext();
        }
        return out;
    }

    // The stored photo of an employee (null when none).
    static QByteArray photoOf(const QString &idno)
    {
        auto rs = g_connection->Execute(QStringLiteral("select photo from persontable where "
                                                       "idno=")
                                        + SqlTextLiteral(idno));
        if (rs->EndOfFile())
            return {};
        const ado::Variant v = rs->Fields().Item(0).Value();
        return v.isNullOrEmpty() ? QByteArray() : v.toBytes();
    }

    // A picture file of exactly size bytes (a JPEG or BMP padded after its end, which every
    // decoder ignores), written under name in the application folder.
    QString pictureFile(const char *name, const char *format, qint64 size = 0)
    {
        QImage image(40, 50, QImage::Format_RGB32);
        image.fill(QColor(200, 80, 40));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format, 50);
        if (size > bytes.size())
            bytes.append(QByteArray(size - bytes.size(), '\0'));
        const QString path = dir.filePath(QLatin1String(name));
        testsupport::writeFile(path, bytes);
        return path;
    }

    // Binds the list pane of layout 9 to the employees and announces its current row.
    void showListRow(int row)
    {
        GridFormPane *list = pane(2);
        bind(list, QLatin1String(kListQuery));
        list->m_recordset->MoveFirst();
        if (row > 0)
            list->m_recordset->Move(row);
        list->NotifyRowChanged();
        settle();
    }

    QStringList opened;
    bool openerWorks = true;
    QString pictureToChoose;
    int editorRuns = 0;
};
