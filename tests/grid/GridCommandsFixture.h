#pragma once
// A grid pane showing the rows of table gcm through its show step (form settings file
// mf3277301), with captions for its fields in the field dictionary, for the grid commands and
// their dialogs.
//
//   col 0 k int, 1 name nvarchar, 2 flag, 3 mark (check marks), 4 owner (the dotclik field),
//   5 qty int, 6 amount numeric, 7 day datetime, 8 cord2 nvarchar

#include "GridInputFixture.h"

#include "CommandIds.h"
#include "QuestionBox.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

class GridCommandsTest : public GridInputTest
{
protected:
    void SetUp() override
    {
        GridInputTest::SetUp();
        exec(QStringLiteral("if object_id('gcm') is not null drop table gcm"));
        exec(QStringLiteral(
            "create table gcm(k int not null primary key, name nvarchar(20) null, "
            "flag nvarchar(2) null, mark nvarchar(2) null, owner nvarchar(10) null, qty int null, "
            "amount numeric(10,2) null, day datetime null, cord2 nvarchar(20) null)"));
        exec(QStringLiteral(
            "insert gcm values(1, N'A', null, null, N'o1', 5, 1.50, '2024-01-02', N'D1') "
            "insert gcm values(2, N'B', null, null, null, 10, 2.00, null, N'D2') "
            "insert gcm values(3, N'C', null, null, N'o3', 15, 3.25, null, N'D1') "
            "insert gcm values(4, N'O''Brien', null, null, N'o4', 10, 4.00, null, null) "
            "insert gcm values(5, N'b ', null, null, N'o5', 5, 5.00, null, N'D2')"));
        m_savedNames = g_fieldNames;
        m_savedCaptions = g_fieldCaptions;
        // After the delivered entries (the last match wins), or over the last ones.
        size_t free = 0;
        while (free < g_fieldNames.size() && !g_fieldNames[free].isEmpty())
            ++free;
        free = std::min(free, g_fieldNames.size() - 9);
        const char *const dictionary[][2] = {
            {"k", "序号"},     {"name", "姓名"},   {"flag", "选择"},   {"mark", "标记"},
            {"owner", "经手人"}, {"qty", "数量"},    {"amount", "金额"}, {"day", "日期"},
            {"cord2", "部门"},
        };
        for (const auto &entry : dictionary) {
            g_fieldNames[free] = QLatin1String(entry[0]);
            g_fieldCaptions[free] = QString::fromUtf8(entry[1]);
            ++free;
        }
    }

    void TearDown() override
    {
        SetQuestionBoxHook(nullptr);
        g_fieldNames = m_savedNames;
        g_fieldCaptions = m_savedCaptions;
        g_userName = ADMIN_ACCOUNT;
        GridInputTest::TearDown();
        exec(QStringLiteral("if object_id('gcm') is not null drop table gcm"));
    }

    // The settings lines, then the show step over gcm.
    void showRows(const QString &lines = QString(),
                  const QString &query = QStringLiteral("select * from gcm order by k"))
    {
        settings(lines);
        show(query);
    }

    CommandState stateOf(int id, GridFormPane *target = nullptr)
    {
        CommandState state;
        (target ? target : p)->updateCommand(id, state);
        return state;
    }

    void selectColumns(int first, int last)
    {
        grid->setSelStartCol(first);
        grid->setSelEndCol(last);
    }

    QString formKey(const QString &section, const QString &name) const
    {
        return GetIniString(kForm, section, name, QString());
    }

    // Runs `answer` on the modal dialog of type T as soon as it is shown, then the command.
    template <typename T>
    void withDialog(int command, const std::function<void(T *)> &answer)
    {
        bool answered = false;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || answered)
                return;
            answered = true;
            answer(dialog);
        });
        timer.start();
        EXPECT_TRUE(p->onCommand(command));
        timer.stop();
        EXPECT_TRUE(answered) << "no dialog came up";
        settle();
    }

    QStringList column(int col) const
    {
        QStringList list;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            list << cellText(r, col);
        return list;
    }

    std::array<QString, FIELD_DICTIONARY_SIZE> m_savedNames;
    std::array<QString, FIELD_DICTIONARY_SIZE> m_savedCaptions;
};
