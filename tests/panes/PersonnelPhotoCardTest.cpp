// The personnel forms' photo (its size limit, decoding by content, what a save stores) and the
// registration card (its cells read back from the saved document, the picture, the opener,
// lock files and a template with too few cells).

#include "PersonnelFixture.h"

#include "CommandIds.h"
#include "office/CardDocument.h"

#include "CardPackage.h"

namespace {

class PersonnelPhoto : public PersonnelTest
{
};

TEST_F(PersonnelPhoto, SizeLimitAndDecoding)
{
    personin *f = openForm(8);
    ASSERT_TRUE(f);
    struct Case
    {
        const char *file;
        const char *format;
        qint64 size;
        bool shown;
        QStringList messages;
    };
    const Case cases[] = {
        {"limit.jpg", "JPG", 10000, true, {}},
        {"over.jpg", "JPG", 10001, false, {QStringLiteral("相片太大，请使用适当尺寸的图片")}},
        {"bitmap.jpg", "BMP", 0, true, {}}, // a BMP under a .jpg name
        {"PHOTO.BMP", "BMP", 0, true, {}},
    };
    for (const Case &c : cases) {
        f->ClearPersonForm();
        pictureToChoose = pictureFile(c.file, c.format, c.size);
        command(f, ID_FORM_INSERT);
        EXPECT_EQ(messages, c.messages) << c.file;
        EXPECT_EQ(!f->m_photo.isNullOrEmpty(), c.shown) << c.file;
        EXPECT_EQ(!f->m_picture.isNull(), c.shown) << c.file;
        // The working picture holds the bytes as chosen.
        EXPECT_EQ(QFile::exists(f->picturePath()), c.shown) << c.file;
        if (c.shown)
            EXPECT_EQ(testsupport::readFile(f->picturePath()),
                      testsupport::readFile(pictureToChoose));
    }
    EXPECT_TRUE(f->picturePath().endsWith(QStringLiteral("/curpic32773.jpg")));

    // A file that is no picture: no photo, no message.
    f->ClearPersonForm();
    pictureToChoose = dir.filePath(QStringLiteral("text.jpg"));
    testsupport::writeFile(pictureToChoose, "not a picture");
    command(f, ID_FORM_INSERT);
    EXPECT_EQ(messages, QStringList());
    EXPECT_TRUE(f->m_photo.isNullOrEmpty());

    // Cancel keeps the photo there was.
    pictureToChoose = pictureFile("keep.jpg", "JPG");
    command(f, ID_FORM_INSERT);
    pictureToChoose.clear();
    command(f, ID_FORM_INSERT);
    EXPECT_FALSE(f->m_photo.isNullOrEmpty());
}

TEST_F(PersonnelPhoto, NewEmployeeStoresThePhoto)
{
    personin *f = openForm(8);
    ASSERT_TRUE(f);
    fillRequired(f, QStringLiteral("2001"), QStringLiteral("ID2001"));
    pictureToChoose = pictureFile("p.jpg", "JPG");
    command(f, ID_FORM_INSERT);
    command(f, ID_FORM_SAVE);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(photoOf(QStringLiteral("ID2001")), testsupport::readFile(pictureToChoose));
    // The working picture goes with the clearing.
    EXPECT_FALSE(QFile::exists(f->picturePath()));
    EXPECT_TRUE(f->m_photo.isNullOrEmpty());
}

TEST_F(PersonnelPhoto, ChangeFormStoresOnlyAChosenPhoto)
{
    // A stored photo too large to show survives a text-only save.
    const QByteArray large(20000, 'x');
    g_command->setCommandText(QStringLiteral("update persontable set photo=? where idno='ID1001'"));
    g_command->Execute(nullptr, {ado::Variant(large)});
    perchang *f = qobject_cast<perchang *>(openForm(9));
    ASSERT_TRUE(f);
    showListRow(0);
    EXPECT_TRUE(f->m_picture.isNull());
    command(f, ID_FORM_SAVE);
    // Only the list's requery, which loads the row again, tells that the photo is too large.
    EXPECT_EQ(messages, QStringList{"相片太大，请使用适当尺寸的图片"});
    EXPECT_EQ(photoOf(QStringLiteral("ID1001")), large);

    // A refused choice, then a save: no photo.
    showListRow(0);
    pictureToChoose = pictureFile("over.jpg", "JPG", 10001);
    command(f, ID_FORM_INSERT);
    EXPECT_EQ(messages, QStringList{"相片太大，请使用适当尺寸的图片"});
    command(f, ID_FORM_SAVE);
    EXPECT_EQ(messages, QStringList());
    EXPECT_TRUE(photoOf(QStringLiteral("ID1001")).isNull());

    // The photo goes to the form's employee though the list has moved on meanwhile.
    showListRow(1);
    pictureToChoose = pictureFile("li.jpg", "JPG");
    command(f, ID_FORM_INSERT);
    pane(2)->m_recordset->MoveFirst(); // the list shows the other employee now
    command(f, ID_FORM_SAVE);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(photoOf(QStringLiteral("ID1002")), testsupport::readFile(pictureToChoose));
    EXPECT_TRUE(photoOf(QStringLiteral("ID1001")).isNull());
    EXPECT_TRUE(f->picturePath().endsWith(QStringLiteral("/chcurpic32773.jpg")));

    // Loaded with the row, the stored photo shows.
    showListRow(1);
    EXPECT_FALSE(f->m_picture.isNull());
    f->grab().save(QStringLiteral("/tmp/personnel-perchang-photo.png"));
}

TEST_F(PersonnelPhoto, FieldsBeyondThe35thAreIgnored)
{
    exec(QStringLiteral("update persontable set photo=0x") + QString::fromLatin1(
             testsupport::readFile(pictureFile("p.jpg", "JPG")).toHex())
         + QStringLiteral(" where idno='ID1001'"));
    perchang *f = qobject_cast<perchang *>(openForm(9));
    ASSERT_TRUE(f);
    // The photo as the 36th field is not read; as the 35th it is.
    QString query = QLatin1String(kListQuery);
    query.replace(QStringLiteral(", photo from"), QStringLiteral(", 'x' as pad, photo from"));
    for (const auto &[sql, shown] : {std::pair{query, false},
                                     std::pair{QString::fromLatin1(kListQuery), true}}) {
        bind(pane(2), sql);
        pane(2)->NotifyRowChanged();
        settle();
        EXPECT_EQ(f->edit(personin::IDC_NAME)->text(), QStringLiteral("张三"));
        EXPECT_EQ(!f->m_photo.isNullOrEmpty(), shown);
        EXPECT_EQ(!f->m_picture.isNull(), shown);
    }
}

class PersonnelCard : public PersonnelTest
{
protected:
    cardtest::Table cardTable(personin *f) const
    {
        return cardtest::firstTable(
            cardtest::readPart(f->wordDocumentPath(), "word/document.xml"));
    }
};

TEST_F(PersonnelCard, CellsOfTheCard)
{
    perchang *f = qobject_cast<perchang *>(openForm(9));
    ASSERT_TRUE(f);
    showListRow(1);
    f->edit(personin::IDC_ADDRESS)->setText(QStringLiteral("A&B<路>"));
    f->edit(personin::IDC_DATY)->setText(QStringLiteral("组长\x01"));
    f->edit(personin::IDC_PROVINCE)->setText(QStringLiteral("湖南"));
    f->edit(personin::IDC_SAFETY)->setText(QStringLiteral("S1"));
    f->edit(personin::IDC_SCHOOL)->setText(QStringLiteral("一中"));
    choose(f, personin::IDC_DEGREE, QStringLiteral("高中"));
    f->multiLine(personin::IDC_POLITICAL)->setPlainText(QStringLiteral("本科\r\n培训"));
    f->multiLine(personin::IDC_NATION)->setPlainText(QStringLiteral("工厂"));
    command(f, ID_FORM_PREVIEW);
    EXPECT_EQ(messages, QStringList());
    ASSERT_EQ(opened, QStringList{f->wordDocumentPath()});
    EXPECT_TRUE(f->wordDocumentPath().endsWith(QStringLiteral("/changword32773.docx")));

    const cardtest::Table t = cardTable(f);
    ASSERT_GE(t.size(), 9);
    auto cell = [&t](int row, int column) { return t[row - 1][column - 1]; };
    // The department without its trailing blanks.
    EXPECT_EQ(cell(1, 1), QStringList{"部门：生产部 一车间"});
    EXPECT_EQ(cell(2, 3), QStringList{"1002"});
    EXPECT_EQ(cell(2, 5), QStringList{"李四"});
    EXPECT_EQ(cell(2, 7), QStringList{"女"});
    EXPECT_EQ(cell(2, 9), QStringList{"组长"}); // the control character dropped
    EXPECT_EQ(cell(2, 11), QStringList{"计时"});
    EXPECT_EQ(cell(3, 3), QStringList{"湖南"});
    EXPECT_EQ(cell(3, 5), QStringList{"A&B<路>"});
    EXPECT_EQ(cell(4, 3), QStringList{"高中"});
    EXPECT_EQ(cell(4, 5), QStringList{"一中"});
    EXPECT_EQ(cell(4, 7), QStringList{"ID1002"});
    EXPECT_EQ(cell(5, 3), QStringList{"S1"});
    EXPECT_EQ(cell(5, 5), QStringList{"2011-02-03"});
    EXPECT_EQ(cell(5, 7), QStringList{"1990-05-06"});
    EXPECT_EQ(cell(8, 1), (QStringList{"教育/培训：", " 本科", "培训"}));
    EXPECT_EQ(cell(9, 1), (QStringList{"工作经历：", " 工厂"}));
    // No photo, no picture.
    EXPECT_FALSE(cardtest::readPart(f->wordDocumentPath(), "word/document.xml")
                     .contains("drawing"));

    // A missing check stops the card.
    opened.clear();
    f->edit(personin::IDC_NAME)->clear();
    command(f, ID_FORM_PREVIEW);
    EXPECT_EQ(messages, QStringList{"姓名不可为空."});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PersonnelCard, PhotoOnTheCard)
{
    // pl from the settings, the others by their defaults.
    settings(QStringLiteral("[system]\npl=2\n[per]\nwagesort1=计件\n"));
    personin *f = openForm(8);
    ASSERT_TRUE(f);
    fillRequired(f, QStringLiteral("2001"), QStringLiteral("ID2001"));
    f->edit(personin::IDC_DATY)->setText(QStringLiteral("组长"));
    f->edit(personin::IDC_ADDRESS)->setText(QStringLiteral("河西路3号"));
    f->datePicker(personin::IDC_BIRTHDAY)->setText(QStringLiteral("1995-07-08"));
    f->multiLine(personin::IDC_POLITICAL)->setPlainText(QStringLiteral("2013-2017 本科"));
    f->multiLine(personin::IDC_NATION)->setPlainText(QStringLiteral("2017-2020 工厂"));
    pictureToChoose = pictureFile("p.jpg", "JPG");
    command(f, ID_FORM_INSERT);
    command(f, ID_FORM_PREVIEW);
    EXPECT_EQ(messages, QStringList());
    const QString doc = f->wordDocumentPath();
    EXPECT_EQ(cardtest::readPart(doc, "word/media/cardphoto1.jpeg"),
              testsupport::readFile(pictureToChoose));
    const QByteArray xml = cardtest::readPart(doc, "word/document.xml");
    EXPECT_TRUE(xml.contains("<wp:positionH relativeFrom=\"column\"><wp:posOffset>25400<"));
    EXPECT_TRUE(xml.contains("<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>635000<"));
    EXPECT_TRUE(xml.contains("<wp:extent cx=\"850900\" cy=\"1054100\"/>"));
    EXPECT_TRUE(cardtest::readPart(doc, "word/_rels/document.xml.rels").contains("cardphoto1"));

    // Kept for a look at it in an office program.
    QFile::remove(QStringLiteral("/tmp/personnel-card.docx"));
    QFile::copy(doc, QStringLiteral("/tmp/personnel-card.docx"));

    // Clearing puts the clean template back.
    f->ClearPersonForm();
    EXPECT_FALSE(cardtest::readPart(doc, "word/document.xml").contains("drawing"));
}

TEST_F(PersonnelCard, OpenerAndTemplateFailures)
{
    personin *f = openForm(8);
    ASSERT_TRUE(f);
    fillRequired(f, QStringLiteral("2001"), QStringLiteral("ID2001"));
    openerWorks = false;
    command(f, ID_FORM_PREVIEW);
    EXPECT_EQ(messages, QStringList{"无法启动word服务器"});
    openerWorks = true;

    // A template with too few cells: others are told the file is wrong, the designer where.
    ASSERT_TRUE(cardtest::writeDocument(
        f->wordDocumentPath(), QStringLiteral("<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>")));
    command(f, ID_FORM_PREVIEW);
    EXPECT_EQ(messages, QStringList{"word文件异常，请退出重试"});
    g_userName = DESIGNER_ACCOUNT;
    g_loggedInUser = DESIGNER_ACCOUNT;
    command(f, ID_FORM_PREVIEW);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("第2行第3列"))) << messages[0].toStdString();
    EXPECT_TRUE(m_frame->isVisible());
}

TEST_F(PersonnelCard, LockFileClosesTheScreen)
{
    personin *f = openForm(8);
    ASSERT_TRUE(f);
    ASSERT_TRUE(m_frame->isVisible());
    const QString lock = dir.filePath(QStringLiteral(".~lock.curword32773.docx#"));
    ASSERT_TRUE(testsupport::writeFile(lock, "user"));
    fillRequired(f, QStringLiteral("2001"), QStringLiteral("ID2001"));
    command(f, ID_FORM_SAVE); // saved, then the clearing finds the document open
    EXPECT_EQ(messages, QStringList{"word文件正在编辑，请先关闭"});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from persontable where idno='ID2001'")),
              QStringList{"1"});
    settle();
    EXPECT_FALSE(m_frame->isVisible());
}

TEST_F(PersonnelCard, MissingTemplateClosesTheScreen)
{
    QFile::remove(dir.filePath(QStringLiteral("report/word.docx")));
    personin *f = openForm(8);
    ASSERT_TRUE(f);
    EXPECT_EQ(messages, QStringList{"word文件异常，请退出重试"});
    settle();
    EXPECT_FALSE(m_frame->isVisible());
}

} // namespace
