/*
 * Builds the T-SQL that creates the tables, views and triggers for staff records, piece work and
 * monthly wages, and runs it. The tables come first, then the views, then the triggers on
 * production, and inside the views each one follows those it reads. Staff data flows through
 * personview into most wage views; piece-work data flows from process through pr1 and precprudview
 * into the cost views and processview. The list is built once and shared by later calls. The table
 * floatdata, read by flper and fltotal, is not created by this list, so it has to exist before
 * those two views are run.
 */
#include "PersonnelSchema.h"

#include "SchemaRunner.h"

namespace {

// Callers write their own commas around the result, so the list must hold one entry per number,
// separated by commas, with none at either end. For example, "just%1 nvarchar(30) null" from 21 to
// 25 stands for the five columns just21 to just25. Both bounds are included.
QString n(const char *pattern, int first, int last)
{
    return NumberedList(QString::fromUtf8(pattern), first, last);
}

// The tables declare no foreign keys: rows belong together through equal values in idno, workno,
// wheelcord or the pair gustorder and nuber, and the joins decide what happens to a row without a
// partner. Named constraints such as ID_PK7 must stay unique within the database schema, so a new
// table needs a number not used yet. The changname and changtim columns have no default, so a row
// inserted without them holds null there.
QStringList buildTables()
{
    QStringList s;
    // idno is the key that the wage tables and most views use to find a person. workno is required
    // but not declared unique, which matters for the views that join on it. wheelcord holds the
    // strust.itemcord of the person's place in the structure.
    s << QStringLiteral(
        "CREATE TABLE persontable (card nvarchar(20) null, workno nvarchar(8) not null, "
        "name nvarchar(10) not null, sex nvarchar(2) not null, wheelcord nvarchar(30) not null, "
        "inday datetime not null, daty nvarchar(20) null, wagesort nvarchar(20) not null, "
        "address nvarchar(100) null, province nvarchar(20) null, "
        "idno nvarchar(40) not null primary key)");
    // The following ALTER statements need the table from the CREATE before them. Their columns are
    // nullable, so a person can be saved before these details are known. The stored age is not the
    // one the views show: personview works out its own from birthday.
    s << QStringLiteral(
        "ALTER TABLE persontable ADD degree nvarchar(8) null, school nvarchar(50) null, "
        "tel nvarchar(500) null, safety nvarchar(30) null, birthday datetime null, "
        "age decimal(5) null, photo image null, outday datetime null, "
        "settlement nvarchar(10) null, checkname nvarchar(20) null, "
        "changname nvarchar(20) null, changtim datetime null");
    s << QStringLiteral(
        "ALTER TABLE persontable ADD political nvarchar(2000) null, nation nvarchar(2000) null, "
        "health nvarchar(2000) null, household nvarchar(50) null, graduation nvarchar(50) null, "
        "profession nvarchar(50) null, poltime nvarchar(50) null, ismarried nvarchar(10) null, "
        "haschildren nvarchar(50) null, curaddress nvarchar(100) null, "
        "zipcode nvarchar(50) null, curzipcode nvarchar(50) null, interests nvarchar(100) null, "
        "title nvarchar(50) null, telpho nvarchar(50) null, isprv nvarchar(50) null, "
        "worknote image null");
    // just1 and just2 are numbers, while just21 to just25 are texts of up to 30 characters. The
    // two groups therefore cannot be treated alike in sums or comparisons, although their names
    // differ only by number.
    s << QStringLiteral("ALTER TABLE persontable ADD just1 decimal(18,6) null, "
                        "just2 decimal(18,6) null, ")
             + n("just%1 nvarchar(30) null", 21, 25);

    // One row describes one place in the structure, with cord1 to cord6 as its six texts.
    // personview joins it by itemcord, so removing a row that is still named in some wheelcord
    // makes those people vanish from personview and from each view that needs a match there.
    s << QStringLiteral("CREATE TABLE strust (itemcord nvarchar(50) not null primary key, "
                        "itemname nvarchar(50) not null, ")
             + n("cord%1 nvarchar(100) null", 1, 6)
             + QStringLiteral(", sourcord nvarchar(100) null, changname nvarchar(20) null, "
                              "changtim datetime null)");
    // An order line is identified by order number and product number together, so the same product
    // may occur in several orders. proamount is required because precprudview subtracts the steps'
    // deductions from it. finish has to be null, not an empty text, for the line to count as open
    // in intreeview.
    s << QStringLiteral(
             "CREATE TABLE production (prin nvarchar(5) null, nuber nvarchar(80) not null, "
             "proname nvarchar(80) null, pronet nvarchar(200) null, "
             "guestname nvarchar(80) null, gustorder nvarchar(80) not null, "
             "proamount decimal(18,6) not null, prounit nvarchar(10) null, "
             "cordamount int null, finish nvarchar(2) null, approval nvarchar(10) null, "
             "checked nvarchar(2) null, checkname nvarchar(20) null, "
             "changname nvarchar(20) null, changtim datetime null, ")
             + n("data%1 decimal(8,0) null", 1, 10) + QStringLiteral(", ")
             + n("otext%1 nvarchar(30) null", 1, 10)
             + QStringLiteral(", puddate1 datetime null, puddate2 datetime null, "
                              "puddate3 datetime null, "
                              "CONSTRAINT ID_PK7 PRIMARY KEY (gustorder, nuber))");
    // processnuber is part of the key and also sets the order of the steps: pr1 adds up pdata1
    // over the lower numbers. Gaps are harmless, but renumbering a step changes the quantities of
    // others. pdata1 and pdata2 keep whole numbers only, pdata3 and pdata4 are factors per piece
    // in processview, and pdata6 is a multiplier in precprudview.
    s << QStringLiteral(
             "CREATE TABLE process (prin nvarchar(5) null, nuber nvarchar(50) not null, "
             "gustorder nvarchar(20) not null, processnuber int not null, "
             "processname nvarchar(50) null, processunit nvarchar(30) null, "
             "price decimal(8,4) not null, changname nvarchar(20) null, "
             "changtim datetime null, pdata1 decimal(8,0) null, pdata2 decimal(8,0) null, "
             "pdata3 decimal(8,4) null, pdata4 decimal(8,4) null, pdata5 decimal(8,2) null, "
             "pdata6 int null, ")
             + n("pdata%1 decimal(8,0) null", 7, 10) + QStringLiteral(", ")
             + n("potext%1 nvarchar(30) null", 1, 10)
             + QStringLiteral(
                 ", CONSTRAINT ID_PK26 PRIMARY KEY (gustorder, nuber, processnuber))");
    // The generated number sort is the key, so one person may have several records for the same
    // step on the same day. pronuber corresponds to process.processnuber. A record is not forced
    // to match an existing step, which is why processview uses an outer join.
    s << QStringLiteral(
             "CREATE TABLE prodamount (idno nvarchar(30) not null, proddate datetime not null, "
             "amdate datetime null, cord nvarchar(50) null, nuber nvarchar(15) not null, "
             "pronuber int not null, sort decimal(18,0) identity(1,1) primary key, "
             "amount decimal(18,6) not null, pay nvarchar(2) null, "
             "gustorder nvarchar(20) null, mark nvarchar(10) null, "
             "changname nvarchar(20) null, changtim datetime null, ")
             + n("amdata%1 decimal(18,6) null", 1, 5) + QStringLiteral(", ")
             + n("amtex%1 nvarchar(30) null", 1, 5) + QStringLiteral(")");
    // One row per person without a month: these are the standing pay items, in contrast to the
    // monthly ones of flotherad and floattable.
    s << QStringLiteral("CREATE TABLE fixtable (idno nvarchar(20) not null primary key, "
                        "basepay decimal(18,6) null, ")
             + n("fixjust%1 decimal(18,6) null", 1, 7)
             + QStringLiteral(", fixjustother1 decimal(18,6) null, "
                              "fixjustother2 nvarchar(10) null, changname nvarchar(20) null, "
                              "changtim datetime null, checkname nvarchar(20) null)");
    s << QStringLiteral("CREATE TABLE taxdata (taxmonth nvarchar(10) not null, "
                        "idno nvarchar(40) not null, taxdata decimal(18,6) null, "
                        "changname nvarchar(20) null, changtim datetime null, "
                        "checkname nvarchar(20) null, "
                        "CONSTRAINT ID_PK10 PRIMARY KEY (taxmonth, idno))");
    // The key uses workno and card, while idno may be null. That is why paview finds the person by
    // workno and not by idno as the other wage views do.
    s << QStringLiteral("CREATE TABLE attendance (card nvarchar(20) not null, "
                        "attmonth nvarchar(10) not null, workno nvarchar(20) not null, "
                        "idno nvarchar(20) null, nortime decimal(18,6) null, "
                        "absent decimal(18,6) null, ")
             + n("ottime%1 decimal(18,6) null", 1, 3)
             + QStringLiteral(", attother1 nvarchar(10) null, attother2 decimal(18,6) null, "
                              "changname nvarchar(20) null, changtim datetime null, "
                              "checkname nvarchar(20) null, "
                              "CONSTRAINT ID_PK13 PRIMARY KEY (attmonth, workno, card))");
    s << QStringLiteral("CREATE TABLE flotherad (flmonth nvarchar(10) not null, "
                        "card nvarchar(20) not null, workno nvarchar(8) not null, ")
             + n("fljust%1 decimal(18,6) null", 1, 13)
             + QStringLiteral(", fljustother1 decimal(18,6) null, "
                              "fljustother2 decimal(18,6) null, changname nvarchar(20) null, "
                              "changtim datetime null, checkname nvarchar(20) null, "
                              "idno nvarchar(20) null, "
                              "CONSTRAINT ID_PK14 PRIMARY KEY (flmonth, workno, card))");
    // This table repeats the time columns of attendance, the tax column of taxdata and the fljust
    // columns of flotherad under a single key, month and idno. A column added to one of those
    // three has to be added here too if the monthly row is to carry it, and floatperview then has
    // to be created again to show it.
    s << QStringLiteral("CREATE TABLE floattable (flmonth nvarchar(10) not null, "
                        "idno nvarchar(20) not null, nortime decimal(18,6) null, "
                        "absent decimal(18,6) null, ")
             + n("ottime%1 decimal(18,6) null", 1, 3)
             + QStringLiteral(", attother1 nvarchar(10) null, attother2 decimal(18,6) null, "
                              "taxdata decimal(18,6) null, ")
             + n("fljust%1 decimal(18,6) null", 1, 13)
             + QStringLiteral(", fljustother1 decimal(18,6) null, "
                              "fljustother2 decimal(18,6) null, pay nvarchar(10) null, "
                              "changname nvarchar(20) null, changtim datetime null, "
                              "checkname nvarchar(20) null, "
                              "CONSTRAINT ID_PK16 PRIMARY KEY (flmonth, idno))");

    // keepwage and wagetry share their long middle run of pay columns.
    const QString payColumns =
        QStringLiteral("just21 nvarchar(20) null, just22 nvarchar(20) null, "
                       "just1 decimal(18,6) null, just2 decimal(18,6) null, "
                       "workage decimal(18,6) null, nortime decimal(18,6) null, "
                       "absent decimal(18,6) null, ")
        + n("ottime%1 decimal(18,6) null", 1, 3)
        + QStringLiteral(", ottime decimal(18,6) null, norwage decimal(18,6) null, "
                         "otwage decimal(18,6) null, absentwage decimal(18,6) null, "
                         "wagetotal decimal(18,6) null, ")
        + n("fljust%1 decimal(18,6) null", 1, 13)
        + QStringLiteral(", fljustother1 decimal(18,6) null, taxdata decimal(18,6) null, "
                         "basepay decimal(18,6) null, ")
        + n("fixjust%1 decimal(18,6) null", 1, 7);
    // The totals are kept apart from payColumns because wagetry places three more columns between
    // the two runs and keepwage does not. Neither string begins or ends with a comma, so the
    // statements below supply the separators. A change in either string alters both tables.
    const QString totalColumns =
        QStringLiteral("totaladd decimal(18,6) null, totaldec decimal(18,6) null, "
                       "shouldwage decimal(18,6) null, realwage decimal(18,6) null, "
                       "countwage decimal(18,6) null, monem1 decimal(18,6) null, "
                       "monem2 decimal(18,6) null");
    // Month and idno form the key, so a person has at most one row per month here. wagetry below
    // can hold several.
    s << QStringLiteral("CREATE TABLE keepwage (wagemonth nvarchar(20) not null, "
                        "daty nvarchar(20) null, idno nvarchar(20) not null, "
                        "wagesort nvarchar(20) null, ")
             + payColumns + QStringLiteral(", ") + totalColumns
             + QStringLiteral(", worktime decimal(18,6) null, changname nvarchar(20) null, "
                              "changtim datetime null, payed nvarchar(5) null, "
                              "checkname nvarchar(20) null, "
                              "CONSTRAINT ID_PK15 PRIMARY KEY (wagemonth, idno))");
    // sort joins month and idno in the key, so one person can be paid in several runs within a
    // month, for example under sort 1 and sort 2. wagetrytotal adds such runs up to one row. The
    // month column is called flmonth here and wagemonth in keepwage; wagetrytotal renames it to
    // match.
    s << QStringLiteral("CREATE TABLE wagetry (flmonth nvarchar(20) not null, "
                        "sort nvarchar(5) not null, daty nvarchar(20) null, "
                        "idno nvarchar(20) not null, wagesort nvarchar(20) null, ")
             + payColumns
             + QStringLiteral(", fixjustother1 decimal(18,6) null, "
                              "fixjustother2 nvarchar(20) null, "
                              "fljustother2 decimal(18,6) null, ")
             + totalColumns
             + QStringLiteral(", changname nvarchar(20) null, changtim datetime null, "
                              "pay nvarchar(5) null, checkname nvarchar(20) null, "
                              "usetext nvarchar(50) null, "
                              "CONSTRAINT ID_PK25 PRIMARY KEY (flmonth, idno, sort))");
    return s;
}

// The step number as three digits and the trimmed step name, two blanks between.
const char *const kStepText =
    "right('000'+ltrim(STR(processnuber)),3)+'  '+ltrim(rtrim(processname))";

// SQL Server checks the objects a view reads when the view is created, so a view must stay below
// those it selects from. Several views select another object's columns with a star. That column
// list is fixed at creation: a column added to the source later appears only after the view is
// refreshed or created again.
QStringList buildViews()
{
    QStringList s;
    // Age and length of service count month boundaries, divide by 12 and round to the nearest
    // whole year. From June 1990 to January 2020 that is 355 months, or 29.58, shown as 30; six
    // months of service already count as 1 year. A null date gives a null result. The inner join
    // leaves out a person whose wheelcord has no strust row, and such a person is then missing
    // from the views built on this one.
    s << QStringLiteral(
             "CREATE VIEW personview AS SELECT persontable.card, persontable.workno, "
             "persontable.name, persontable.sex, persontable.daty, ")
             + n("strust.cord%1", 1, 6)
             + QStringLiteral(
                 ", persontable.province, persontable.idno, persontable.birthday, "
                 "persontable.address, persontable.inday, persontable.wagesort, "
                 "round(cast(DATEDIFF(month, birthday, getdate()) as decimal(18,1))/12,0) "
                 "AS age, "
                 "round(cast(DATEDIFF(month, persontable.inday, GETDATE()) as decimal(18,6)) "
                 "/ 12 ,0) AS workage, "
                 "persontable.degree, persontable.school, persontable.safety, "
                 "persontable.outday, persontable.tel, persontable.wheelcord, "
                 "persontable.photo, persontable.changname, persontable.settlement, "
                 "persontable.checkname, persontable.changtim, persontable.just1, "
                 "persontable.just2, ")
             + n("persontable.just%1", 21, 25)
             + QStringLiteral(
                 ", persontable.political, persontable.nation, persontable.health, "
                 "persontable.household, persontable.graduation, persontable.profession, "
                 "persontable.poltime, persontable.ismarried, persontable.haschildren, "
                 "persontable.curaddress, persontable.zipcode, persontable.curzipcode, "
                 "persontable.interests, persontable.title, persontable.telpho, "
                 "persontable.isprv, persontable.worknote "
                 "FROM persontable INNER JOIN strust "
                 "ON persontable.wheelcord = strust.itemcord");
    // prato is the sum of pdata1 over the earlier steps of the same order line, leaving out the
    // step itself. With pdata1 of 5, 3 and 2 on steps 1 to 3, prato is null, 5 and 8. The first
    // step has nothing to sum and gets null rather than 0, so readers must wrap it in isnull.
    s << QStringLiteral("CREATE VIEW pr1 AS SELECT D0.prin, D0.nuber, D0.gustorder, "
                        "D0.processnuber, D0.processname, D0.processunit, D0.price, ")
             + n("D0.pdata%1", 1, 10) + QStringLiteral(", ") + n("D0.potext%1", 1, 10)
             + QStringLiteral(
                 ", (SELECT SUM(pdata1) FROM process as D1 WHERE D1.gustorder = D0.gustorder "
                 "and   D1.nuber = D0.nuber and  D1.processnuber < D0.processnuber) AS prato "
                 "FROM process AS D0");
    // proamountpr is the quantity entering a step and proamount1 the quantity leaving it. For an
    // order of 100 and the deductions 5, 3 and 2, the steps receive 100, 95 and 92 and pass on 95,
    // 92 and 90. cost multiplies the incoming quantity by price and pdata6: step 2 with price 0.5
    // and pdata6 2 costs 95, for 190 units in proamountpr1. A null pdata6 counts as 1, but a
    // stored 0 makes the cost 0. Steps without an order line stay, with null quantities.
    s << QStringLiteral(
             "CREATE VIEW precprudview AS SELECT pr1.*, production.proname, "
             "production.pronet, production.guestname, production.proamount, "
             "production.proamount-isnull(pr1.prato,0) AS proamountpr, "
             "production.proamount-isnull(pr1.prato,0)-isnull(pr1.pdata1,0) AS proamount1, "
             "production.prounit, production.finish, production.approval, "
             "production.checked, "
             "pr1.price*(production.proamount-isnull(pr1.prato,0))*isnull(pr1.pdata6,1) "
             "AS cost, "
             "(production.proamount-isnull(pr1.prato,0))*isnull(pr1.pdata6,1) "
             "AS proamountpr1, ")
             + n("production.data%1", 1, 7) + QStringLiteral(", ")
             + n("production.otext%1", 1, 7)
             + QStringLiteral(
                 ", production.data8, production.data9, production.data10, "
                 "production.puddate1, production.puddate2, production.puddate3 "
                 "FROM pr1 LEFT OUTER JOIN production ON production.nuber = pr1.nuber "
                 "AND production.gustorder = pr1.gustorder");
    // pronuber is a text here, not the number of the same name in prodamount: step 7 called cut
    // becomes "007  cut". The padding makes texts sort in step order up to 999; from 1000 on only
    // the last three digits remain, so use processnuber to identify the step. A null step name
    // makes the whole text null. Steps without an order line pass the filter too, because their
    // finish is null.
    s << QStringLiteral("CREATE VIEW intreeview AS SELECT gustorder, nuber, ")
             + QString::fromUtf8(kStepText)
             + QStringLiteral(" AS pronuber, processnuber, potext1 FROM precprudview "
                              "WHERE finish IS NULL");
    // Unlike intreeview, this keeps finished lines as well. nullif turns an empty or blank otext1
    // into null first, so missing and empty texts end up under the same label.
    s << QStringLiteral("CREATE VIEW seltreeview AS SELECT gustorder, nuber, ")
             + QString::fromUtf8(kStepText)
             + QStringLiteral(" AS pronuber, processnuber, approval, "
                              "isnull(nullif(otext1,''),'空') AS otext1 FROM precprudview");
    // A narrower selection of precprudview, still with one row per step. pucost sums these rows
    // and prover looks up single steps in them, so a column needed by either has to be passed on
    // here.
    s << QStringLiteral(
        "CREATE VIEW prcost AS SELECT gustorder, guestname, nuber, proname, pronet, "
        "processnuber, processname, processunit, otext1, proamount, pdata1, proamount1, "
        "proamountpr, proamountpr1, price, cost FROM precprudview");
    // proamount belongs to the order line and is repeated on each of its steps, hence the average:
    // three steps of an order of 100 give 100, where a sum would give 300. pdata1 and cost differ
    // by step and are summed.
    s << QStringLiteral(
        "CREATE VIEW pucost AS SELECT gustorder, guestname, nuber, proname, pronet, otext1, "
        "avg(proamount) AS proamount, sum(pdata1) AS pdata1, sum(cost) AS cost FROM prcost "
        "GROUP BY gustorder, guestname, nuber, proname, pronet, otext1");
    // Adds up the products of an order. It carries no quantity, since that would mix pieces of
    // different products. otext1 is part of the grouping, so an order whose lines differ in it
    // yields several rows.
    s << QStringLiteral(
        "CREATE VIEW gucost AS SELECT gustorder, guestname, otext1, sum(pdata1) AS pdata1, "
        "sum(cost) AS cost FROM pucost GROUP BY gustorder, guestname, otext1");
    // Sums the recorded pieces of a step over all people and dates, whatever the pay column says.
    s << QStringLiteral(
        "CREATE VIEW prsum AS SELECT gustorder, nuber, pronuber, sum(amount) AS amount "
        "FROM prodamount GROUP BY gustorder, nuber, pronuber");
    // proamount is the step's quantity after deductions and multiplier here, not the order
    // quantity. overdata is positive when more was recorded than planned: 200 recorded against 190
    // gives 10, and 150 gives -40. Steps without any record do not appear, and records without a
    // matching step show a null overdata.
    s << QStringLiteral(
        "CREATE VIEW prover AS SELECT prsum.gustorder, prsum.nuber, prsum.pronuber, "
        "prsum.amount, prcost.guestname, prcost.proname, prcost.pronet, prcost.processname, "
        "prcost.processunit, prcost.proamountpr1 AS proamount, "
        "amount-proamountpr1 AS overdata "
        "FROM prsum LEFT OUTER JOIN prcost ON prsum.gustorder = prcost.gustorder "
        "AND prsum.nuber = prcost.nuber AND prsum.pronuber = prcost.processnuber");
    // The value of a record is worked out from the price the step has now, so changing
    // process.price also changes the amounts shown for older records. The month is the first seven
    // characters of the date text, 2024-03 for 15 March 2024. A record without a matching step
    // stays in the view with a null gustorder, price and monemamount, while monem1 and monem2
    // become 0 through isnull.
    s << QStringLiteral(
             "CREATE VIEW processview AS SELECT "
             "CONVERT(nvarchar(7), prodamount.proddate, 120) AS month, prodamount.proddate, "
             "prodamount.idno, precprudview.gustorder, precprudview.proname, "
             "precprudview.pronet, precprudview.processname, precprudview.processunit, "
             "prodamount.nuber, prodamount.pronuber, prodamount.sort, prodamount.cord, "
             "precprudview.prounit, prodamount.amount, precprudview.price, "
             "prodamount.amount * precprudview.price AS monemamount, "
             "prodamount.amount * isnull(precprudview.pdata3,0) AS monem1, "
             "prodamount.amount *isnull(precprudview.pdata4,0) AS monem2, "
             "prodamount.pay, prodamount.changname, prodamount.changtim, prodamount.mark, "
             "precprudview.approval, precprudview.guestname, ")
             + n("prodamount.amdata%1", 1, 5) + QStringLiteral(", ")
             + n("prodamount.amtex%1", 1, 5) + QStringLiteral(", prodamount.amdate, ")
             + n("precprudview.pdata%1", 1, 10) + QStringLiteral(", ")
             + n("precprudview.potext%1", 1, 10)
             + QStringLiteral(
                 ", precprudview.otext1 FROM prodamount LEFT OUTER JOIN precprudview "
                 "ON prodamount.gustorder = precprudview.gustorder "
                 "AND prodamount.nuber = precprudview.nuber "
                 "AND prodamount.pronuber = precprudview.processnuber");
    // The outer join keeps wage rows of people who are not in personview, with workno and
    // wheelcord null. A filter on either of these two columns leaves such rows out.
    s << QStringLiteral(
        "CREATE VIEW wagetrylockview AS SELECT wagetry.flmonth, wagetry.idno, "
        "personview.workno, personview.wheelcord, wagetry.sort, wagetry.pay "
        "FROM wagetry LEFT OUTER JOIN personview ON wagetry.idno = personview.idno");
    // fixtable.* already brings idno, changname, changtim and checkname, so the personview columns
    // of those names are not listed. A view cannot have two columns of one name, and adding them
    // without an alias would make the CREATE fail.
    s << QStringLiteral("CREATE VIEW fixperview AS SELECT fixtable.*, personview.card, "
                        "personview.workno, personview.name, personview.sex, personview.daty, ")
             + n("personview.cord%1", 1, 6)
             + QStringLiteral(
                 ", personview.wagesort, personview.outday, personview.wheelcord, "
                 "personview.just1, personview.just2, personview.just21, personview.just22, "
                 "personview.just25, personview.workage, personview.settlement "
                 "FROM fixtable LEFT OUTER JOIN personview ON fixtable.idno = personview.idno");
    // One row per month and person, as in floattable, with the personal data as it stands now.
    // flwagetryview is built on this view and needs its cord, fljust and time columns.
    s << QStringLiteral(
             "CREATE VIEW floatperview AS SELECT floattable.*, personview.workno, "
             "personview.name, personview.sex, personview.daty, personview.wagesort, "
             "personview.workage, personview.outday, personview.card, personview.province, "
             "personview.birthday, personview.inday, personview.age, personview.degree, "
             "personview.school, personview.safety, personview.settlement, personview.tel, "
             "personview.wheelcord, personview.just1, personview.just2, personview.just21, "
             "personview.just22, ")
             + n("personview.cord%1", 1, 6)
             + QStringLiteral(" FROM floattable LEFT OUTER JOIN personview "
                              "ON floattable.idno = personview.idno");
    // daty, wagesort, just1 and just2 come from keepwage, so they show what was stored with that
    // month's wage. The name, workno, cord columns and outday come from personview and follow
    // later changes to the person.
    s << QStringLiteral(
        "CREATE VIEW keeppersonview AS SELECT keepwage.*, personview.workno, personview.name, "
        "personview.sex, personview.cord1, personview.cord2, personview.cord3, "
        "personview.cord4, personview.cord6, personview.cord5, personview.wheelcord, "
        "personview.tel, personview.outday "
        "FROM keepwage LEFT OUTER JOIN personview ON keepwage.idno = personview.idno");
    // Starts from the people, so someone without attendance still gets a row, with attmonth null;
    // a filter on attmonth removes it again. The join uses workno alone: two people with the same
    // workno would both receive the attendance rows stored under it.
    s << QStringLiteral("CREATE VIEW paview AS SELECT personview.card, personview.workno, "
                        "personview.name, personview.sex, personview.daty, ")
             + n("personview.cord%1", 1, 6)
             + QStringLiteral(", personview.idno, personview.birthday, personview.inday, "
                              "personview.wagesort, personview.outday, personview.wheelcord, "
                              "personview.settlement, personview.just1, personview.just2, ")
             + n("personview.just%1", 21, 25)
             + QStringLiteral(
                 ", attendance.nortime, attendance.absent, attendance.attmonth, "
                 "attendance.ottime1, attendance.ottime2, attendance.ottime3, "
                 "attendance.attother1, attendance.attother2 "
                 "FROM personview LEFT OUTER JOIN attendance "
                 "ON personview.workno = attendance.workno");
    // The inner join leaves out piece-work records whose idno is not in personview, although
    // processview still shows them. Totals taken from the two views can therefore differ.
    s << QStringLiteral(
        "CREATE VIEW proceperview AS SELECT processview.*, personview.workno, personview.card, "
        "personview.name, personview.sex, personview.daty, personview.cord2, "
        "personview.cord1, personview.cord3, personview.cord4, personview.cord5, "
        "personview.cord6, personview.wagesort, personview.outday, personview.wheelcord "
        "FROM processview INNER JOIN personview ON processview.idno = personview.idno");
    // In contrast to wagetrylockview, a monthly row without a person in personview does not appear
    // here.
    s << QStringLiteral(
        "CREATE VIEW floatlockview AS SELECT floattable.flmonth, floattable.idno, "
        "floattable.checkname, personview.workno, personview.outday, personview.wheelcord, "
        "floattable.pay "
        "FROM floattable INNER JOIN personview ON floattable.idno = personview.idno");
    // Reads prodamount directly, since neither price nor step is needed, and returns one row per
    // record rather than one per month. Records without a known person are left out.
    s << QStringLiteral(
        "CREATE VIEW countlockview AS SELECT "
        "CONVERT(nvarchar(7), prodamount.proddate, 120) AS month, prodamount.proddate, "
        "prodamount.cord, prodamount.idno, prodamount.mark, personview.workno, "
        "personview.wheelcord, prodamount.pay, personview.outday "
        "FROM prodamount INNER JOIN personview ON prodamount.idno = personview.idno");

    // Each name in the list must be a numeric column of wagetry, because it is used both inside
    // the sum and as the name of the result. just1, just2 and workage are numeric as well but are
    // not summed. isnull makes a column that is null in all runs come out as 0. Two counted runs
    // of one month with a realwage of 3000 and 500 give 3500. A pay column added to wagetry needs
    // an entry here to reach the totals.
    QStringList sums;
    for (const char *column :
         {"basepay", "nortime", "absent", "norwage", "absentwage", "countwage", "monem1",
          "monem2", "ottime1", "ottime2", "ottime3", "ottime", "otwage", "wagetotal",
          "fixjust1", "fixjust2", "fixjust3", "fljust1", "fljust2", "fljust3", "fljust4",
          "fljust5", "fljust6", "fljust7", "totaladd", "shouldwage", "taxdata", "fixjust4",
          "fixjust5", "fixjust6", "fixjust7", "fljust8", "fljust9", "fljust10", "fljust11",
          "fljust12", "fljust13", "totaldec", "realwage", "fljustother1", "fljustother2",
          "fixjustother1"})
        sums << QStringLiteral("sum( isnull(%1,0) ) as %1").arg(QString::fromUtf8(column));
    // Only runs paid with the lower-case letter l count.
    s << QStringLiteral("CREATE VIEW wagetrytotal AS SELECT idno, flmonth AS wagemonth, ")
             + sums.join(QStringLiteral(", "))
             + QStringLiteral(" FROM wagetry WHERE pay = 'l' GROUP BY idno, flmonth");
    // wagetrytotal has no columns for worktime, timeavg, pay, checkname, changname and changtim,
    // so they are supplied as 0 or an empty text. The casts fix their types, which makes changtim
    // a text here instead of a date. idno and wagemonth come in through wagetrytotal.*.
    s << QStringLiteral(
             "CREATE VIEW wagetrytotalper AS SELECT personview.workno, personview.name, "
             "personview.sex, personview.daty, personview.wagesort, personview.just1, "
             "personview.just2, personview.tel, personview.just21, personview.just22, "
             "personview.workage, cast(0 as decimal(8,2)) AS worktime, "
             "cast(0 as decimal(8,2)) AS timeavg, cast('' as nvarchar(10) ) AS pay, "
             "cast('' as nvarchar(100) ) AS checkname, "
             "cast('' as nvarchar(100) ) AS changname, "
             "cast('' as nvarchar(100) ) AS changtim, ")
             + n("personview.cord%1", 1, 6)
             + QStringLiteral(", wagetrytotal.*, personview.wheelcord "
                              "FROM wagetrytotal LEFT OUTER JOIN personview "
                              "ON wagetrytotal.idno = personview.idno");
    // Reads the two tables directly because no deducted quantities are needed, and drops steps
    // without an order line. Here isnull protects the combined texts: step 7 without a name gives
    // "007" followed by two blanks instead of null. finish is passed on but not filtered, so
    // finished lines are included.
    s << QStringLiteral(
        "CREATE VIEW inputview AS SELECT production.gustorder, production.guestname, "
        "production.nuber, production.proname, production.pronet, production.prounit, "
        "production.finish, production.otext1, production.otext2, production.otext3, "
        "process.processnuber, process.processname, "
        "right('000'+ltrim(STR(processnuber)),3)+'  '+ltrim(rtrim(isnull(processname,''))) "
        "AS procn, "
        "rtrim(ltrim(production.nuber))+'  '+ltrim(rtrim(isnull(production.proname,''))) "
        "AS pronu, "
        "process.processunit, process.price, process.potext1, process.potext2, "
        "process.potext9 FROM process INNER JOIN production "
        "ON process.nuber = production.nuber AND process.gustorder = production.gustorder");
    // A monthly row is repeated for each of the person's wage runs, and appears once with a null
    // sort and usetext when there is none. Summing its time or fljust columns would count them
    // once per run. pay comes from floattable, not from the run.
    s << QStringLiteral("CREATE VIEW flwagetryview AS SELECT floatperview.flmonth AS month, "
                        "floatperview.workno, floatperview.name, floatperview.sex, "
                        "floatperview.daty, ")
             + n("floatperview.cord%1", 1, 6)
             + QStringLiteral(", floatperview.wagesort, floatperview.nortime, "
                              "floatperview.absent, floatperview.ottime1, "
                              "floatperview.ottime2, floatperview.ottime3, ")
             + n("floatperview.fljust%1", 1, 13)
             + QStringLiteral(
                 ", floatperview.taxdata, floatperview.fljustother1, floatperview.wheelcord, "
                 "floatperview.idno, floatperview.pay, wagetry.usetext, wagetry.sort "
                 "FROM floatperview LEFT OUTER JOIN wagetry "
                 "ON floatperview.flmonth = wagetry.flmonth "
                 "AND floatperview.idno = wagetry.idno");
    // fd12 is compared with workno, not with idno, and rows without a matching person are dropped.
    // The month is cut from the date fd1 in the same way as in processview.
    s << QStringLiteral(
             "CREATE VIEW flper AS SELECT floatdata.*, "
             "CONVERT(nvarchar(7), floatdata.fd1, 120) AS flmonth, personview.workno, "
             "personview.name, personview.sex, personview.daty, personview.wagesort, "
             "personview.workage, personview.outday, personview.card, personview.province, "
             "personview.birthday, personview.inday, personview.age, personview.degree, "
             "personview.school, personview.safety, personview.settlement, personview.tel, "
             "personview.wheelcord, personview.just1, personview.just2, personview.just21, "
             "personview.just22, ")
             + n("personview.cord%1", 1, 6)
             + QStringLiteral(" FROM floatdata INNER JOIN personview "
                              "ON floatdata.fd12 = personview.workno");
    // Gives one row per month and fd12, with nulls counted as 0. personview is not involved, so
    // values of fd12 without a person remain. The pattern uses its number twice, so that fd21 is
    // summed under its own name. GROUP BY repeats the month expression because T-SQL does not
    // accept the alias there.
    s << QStringLiteral("CREATE VIEW fltotal AS SELECT CONVERT(nvarchar(7), fd1, 120) AS flmonth, "
                        "fd12, ")
             + n("sum(isnull(fd%1,0)) as fd%1", 21, 59)
             + QStringLiteral(" FROM floatdata GROUP BY CONVERT(nvarchar(7), fd1, 120), fd12");
    return s;
}

// chang1 takes the short branch for one line; with no line the variables are null and the
// comparison does nothing. For several lines, #gone holds the old keys that disappeared and #born
// the new ones. Renaming order A to B with products 1 and 2 pairs (A,1) with (B,1) and (A,2) with
// (B,2) by product number. Renumbering 1 to 7 in order A and 2 to 8 in order C finds no pair there
// and is matched by order number. The refusal rolls back the caller's whole transaction, not just
// the update.
QStringList buildTriggers()
{
    // CREATE TRIGGER has to be the first statement of its batch, so each trigger is one list entry
    // and must not be joined with another.
    QStringList s;
    // A changed order or product number takes the line's process steps along. The numbers
    // are carried in 50-character variables, and process.gustorder holds 20: a longer new
    // order number fails the update of process, and with it the update of production.
    //
    // One line per statement is what the screens do. For a statement that changes several
    // lines at once, each old line is matched with its new line by the number the statement
    // left alone (an order renamed: the product number, which then names one changed line on
    // each side; a product renumbered: the order number, likewise). Changed lines that cannot
    // be matched that way while they have steps make the trigger refuse the statement, so that
    // no step is left behind under a number that no longer exists.
    s << QStringLiteral(
        "CREATE TRIGGER chang1 ON production AFTER UPDATE AS\n"
        "BEGIN\n"
        "    DECLARE @neworder nvarchar(50), @newnuber nvarchar(50), "
        "@oldorder nvarchar(50), @oldnuber nvarchar(50)\n"
        "    IF (SELECT COUNT(*) FROM inserted) < 2\n"
        "    BEGIN\n"
        "        SELECT @neworder = gustorder, @newnuber = nuber FROM inserted\n"
        "        SELECT @oldorder = gustorder, @oldnuber = nuber FROM deleted\n"
        "        IF @neworder <> @oldorder OR @newnuber <> @oldnuber\n"
        "            UPDATE process SET gustorder = @neworder, nuber = @newnuber\n"
        "                WHERE gustorder = @oldorder AND nuber = @oldnuber\n"
        "        RETURN\n"
        "    END\n"
        "    SELECT d.gustorder AS oldorder, d.nuber AS oldnuber, "
        "CAST(NULL AS nvarchar(50)) AS neworder, CAST(NULL AS nvarchar(50)) AS newnuber\n"
        "        INTO #gone FROM deleted d\n"
        "        WHERE NOT EXISTS (SELECT * FROM inserted i "
        "WHERE i.gustorder = d.gustorder AND i.nuber = d.nuber)\n"
        "    SELECT i.gustorder, i.nuber INTO #born FROM inserted i\n"
        "        WHERE NOT EXISTS (SELECT * FROM deleted d "
        "WHERE d.gustorder = i.gustorder AND d.nuber = i.nuber)\n"
        "    UPDATE g SET neworder = b.gustorder, newnuber = b.nuber FROM #gone g "
        "JOIN #born b ON b.nuber = g.oldnuber\n"
        "        WHERE (SELECT COUNT(*) FROM #born x WHERE x.nuber = g.oldnuber) = 1\n"
        "          AND (SELECT COUNT(*) FROM #gone x WHERE x.oldnuber = g.oldnuber) = 1\n"
        "    UPDATE g SET neworder = b.gustorder, newnuber = b.nuber FROM #gone g "
        "JOIN #born b ON b.gustorder = g.oldorder\n"
        "        WHERE g.neworder IS NULL\n"
        "          AND (SELECT COUNT(*) FROM #born x WHERE x.gustorder = g.oldorder) = 1\n"
        "          AND (SELECT COUNT(*) FROM #gone x WHERE x.oldorder = g.oldorder) = 1\n"
        "          AND NOT EXISTS (SELECT * FROM #gone t "
        "WHERE t.neworder = b.gustorder AND t.newnuber = b.nuber)\n"
        "    IF EXISTS (SELECT * FROM #gone g JOIN process p "
        "ON p.gustorder = g.oldorder AND p.nuber = g.oldnuber WHERE g.neworder IS NULL)\n"
        "    BEGIN\n"
        "        DROP TABLE #gone\n"
        "        DROP TABLE #born\n"
        "        RAISERROR(N'生产单的单号或编号一次改了多行，无法对应其工序。', 16, 1)\n"
        "        ROLLBACK TRANSACTION\n"
        "        RETURN\n"
        "    END\n"
        "    UPDATE p SET gustorder = g.neworder, nuber = g.newnuber FROM process p "
        "JOIN #gone g ON p.gustorder = g.oldorder AND p.nuber = g.oldnuber\n"
        "    DROP TABLE #gone\n"
        "    DROP TABLE #born\n"
        "END");
    // Removes the steps and piece-work records of every deleted order line.
    s << QStringLiteral(
        "CREATE TRIGGER dele1 ON production AFTER DELETE AS\n"
        "BEGIN\n"
        "    DELETE FROM process WHERE EXISTS (SELECT * FROM deleted d "
        "WHERE d.gustorder = process.gustorder AND d.nuber = process.nuber)\n"
        "    DELETE FROM prodamount WHERE EXISTS (SELECT * FROM deleted d "
        "WHERE d.gustorder = prodamount.gustorder AND d.nuber = prodamount.nuber)\n"
        "END");
    return s;
}

} // namespace

// The list is put together on the first call and then kept for the life of the program, so the
// returned reference stays valid. Tables, views and triggers must be joined in this order, since
// views and triggers need their tables to exist.
const QStringList &PersonnelSchemaStatements()
{
    static const QStringList statements = buildTables() + buildViews() + buildTriggers();
    return statements;
}

// The statements neither test for existing objects nor drop them, so they suit a database that has
// none of these yet. On a second run the first CREATE TABLE already fails, because persontable
// exists.
bool CreatePersonnelSchema()
{
    return RunSchemaStatements(PersonnelSchemaStatements());
}
