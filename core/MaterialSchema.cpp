/*
 * Builds the SQL Server schema of the materials database as one ordered list of statements and
 * hands it to the shared runner. Tables come first, then views over them, then the costing
 * procedure with its triggers, and last the views that read earlier views; each CREATE VIEW needs
 * its sources to exist already. Stock lines in inventory are the centre: invenview keeps the valid
 * ones, the running-stock views add up over it, and setprice writes unit costs back through it.
 * The triggers on inventory call setprice, so an insert, a delete or a cancellation in that table
 * recomputes costs inside the same statement.
 */
#include "MaterialSchema.h"

#include "SchemaRunner.h"

namespace {

// Expands a numbered run of columns, so "mptext%1 nvarchar(50) null" from 1 to 10 stands for the
// definitions of mptext1 to mptext10. The callers write the commas before and after the run
// themselves.
QString n(const char *pattern, int first, int last)
{
    return NumberedList(QString::fromUtf8(pattern), first, last);
}

// The tables declare no foreign keys. Links such as inventory.mcoding to material.mcoding exist
// only in the joins of the views, so a line may carry a code that material lacks, which is why
// those joins are mostly outer ones.
QStringList buildTables()
{
    // In C++ + binds tighter than <<, so each s << below appends one complete statement however
    // many pieces it is joined from. The split matters: CREATE VIEW, CREATE PROCEDURE and CREATE
    // TRIGGER must each open their own batch.
    QStringList s;
    // clino is the key that the suppliers columns of matprice, morder and inventory are joined to.
    // Being unique, it cannot multiply the rows of a view that joins this table.
    s << QStringLiteral("CREATE TABLE mclitable (clino nvarchar(50) not null primary key, "
                        "clisort nvarchar(30) null, mlname nvarchar(50) null, "
                        "maname nvarchar(50) null, mtelno nvarchar(50) null, "
                        "mfaxno nvarchar(50) null, maddres nvarchar(250) null, "
                        "mperson nvarchar(50) null, ")
             + n("mptext%1 nvarchar(50) null", 1, 10)
             + QStringLiteral(", sele nvarchar(50) null, ")
             + n("mpdata%1 decimal(18,6) null", 1, 5)
             + QStringLiteral(", changname nvarchar(50) null, changtime datetime null)");
    // mcoding is the primary key, so a join to material adds names and units to a line without
    // ever repeating the line.
    s << QStringLiteral("CREATE TABLE material (mcoding nvarchar(50) not null primary key, "
                        "matsort nvarchar(30) null, mcategory nvarchar(50) null, "
                        "matname nvarchar(50) null, matnet nvarchar(50) null, "
                        "mstyle nvarchar(50) null, matcolor nvarchar(50) null, "
                        "msize nvarchar(50) null, matunit nvarchar(50) null, "
                        "sele nvarchar(50) null, ")
             + n("mattext%1 nvarchar(50) null", 1, 10) + QStringLiteral(", ")
             + n("matdata%1 decimal(18,6) null", 1, 5)
             + QStringLiteral(", changname nvarchar(50) null, changtime datetime null, ")
             + n("picture%1 image null", 1, 3) + QStringLiteral(")");
    // One material may have many prices, by supplier and by style, colour and size, so the key is
    // the identity column pridata6 and not mcoding. Nothing here stops the same combination from
    // being entered twice.
    s << QStringLiteral("CREATE TABLE matprice (mcoding nvarchar(50) not null, "
                        "mstyle nvarchar(50) null, matcolor nvarchar(50) null, "
                        "msize nvarchar(50) null, matprice decimal(18,6) null, "
                        "sele nvarchar(50) null, ")
             + n("pritext%1 nvarchar(50) null", 1, 6)
             + QStringLiteral(", suppliers nvarchar(50) not null, ")
             + n("pridata%1 decimal(18,6) null", 1, 3)
             + QStringLiteral(", changname nvarchar(50) null, changtime datetime null, ")
             + n("pripicture%1 image null", 1, 3)
             + QStringLiteral(", pridata6 int identity(1,1) not null primary key)");
    // An order number spans several lines, one for each material ordered, so morderno is not
    // unique and the identity orddata6 is the key. The server fills it, and an INSERT must leave
    // it out.
    s << QStringLiteral("CREATE TABLE morder (morderno nvarchar(50) not null, "
                        "morderday datetime null, mdeliveryday datetime null, "
                        "mcoding nvarchar(50) not null, mstyle nvarchar(50) null, "
                        "matcolor nvarchar(50) null, msize nvarchar(50) null, "
                        "quantity decimal(18,6) null, matprice decimal(18,6) null, "
                        "mmoney decimal(18,6) null, sele nvarchar(20) null, ")
             + n("ordtext%1 nvarchar(50) null", 1, 10) + QStringLiteral(", ")
             + n("orddata%1 decimal(18,6) null", 1, 5)
             + QStringLiteral(", suppliers nvarchar(50) null, condition nvarchar(800) null, "
                              "changtime datetime null, changname nvarchar(20) null, "
                              "orddata6 decimal(18,0) identity(1,1) not null primary key)");
    // matname, matnet and matunit are stored here as well as in material. The views over this
    // table show the values of material, so a change to the copies here does not appear in them.
    s << QStringLiteral("CREATE TABLE bomtable (proudno nvarchar(50) not null, "
                        "materno nvarchar(50) not null, usedata decimal(18,6) null, ")
             + n("bomdata%1 decimal(18,6) null", 1, 5)
             + QStringLiteral(", bomdata10 int identity(1,1) not null primary key, ")
             + n("bomtext%1 varchar(50) null", 1, 5)
             + QStringLiteral(", matname nvarchar(50) null, matnet nvarchar(50) null, "
                              "mstyle nvarchar(50) null, matcolor nvarchar(50) null, "
                              "msize nvarchar(50) null, matunit nvarchar(50) null, "
                              "changname nvarchar(20) null, changtime datetime null)");
    // The numbered runs are cut wherever a type changes: matintext6 is wider than its neighbours,
    // and matindata7, 8, 10, 11, 13 and 14 keep 18 decimals where the others keep 6. To change one
    // column, split its run in the same way. The identity ctrdata6 also pairs the old and new row
    // in the update trigger and forms the end of docctr, so it has to stay unique.
    s << QStringLiteral("CREATE TABLE inventory (bussort nvarchar(30) null, "
                        "documno nvarchar(30) not null, mcoding nvarchar(50) not null, "
                        "mstyle nvarchar(50) null, matcolor nvarchar(50) null, "
                        "msize nvarchar(50) null, quantity decimal(18,6) null, "
                        "matprice decimal(38,18) null, mmoney decimal(18,6) null, "
                        "suppliers nvarchar(50) null, morder nvarchar(50) null, "
                        "mdelivery nvarchar(30) null, sele nvarchar(30) null, "
                        "pecoding nvarchar(30) null, ")
             + n("matintext%1 nvarchar(30) null", 1, 5)
             + QStringLiteral(", matintext6 nvarchar(50) null, ")
             + n("matintext%1 nvarchar(30) null", 7, 25) + QStringLiteral(", ")
             + n("matindata%1 decimal(18,6) null", 1, 6) + QStringLiteral(", ")
             + n("matindata%1 decimal(38,18) null", 7, 8)
             + QStringLiteral(", matindata9 decimal(18,6) null, ")
             + n("matindata%1 decimal(38,18) null", 10, 11)
             + QStringLiteral(", matindata12 decimal(18,6) null, ")
             + n("matindata%1 decimal(38,18) null", 13, 14) + QStringLiteral(", ")
             + n("matindata%1 decimal(18,6) null", 15, 18)
             + QStringLiteral(", busday datetime null, mdateday1 datetime null, "
                              "mdateday2 datetime null, changtime datetime null, "
                              "changname nvarchar(20) null, checkname nvarchar(30) null, "
                              "note nvarchar(50) null, ")
             + n("picture%1 image null", 1, 3)
             + QStringLiteral(", ctrdata6 decimal(38,0) identity(1,1) not null primary key)");
    // The key is spelled alrdata10, unlike the alertdata columns beside it, and queries must use
    // that spelling. alerttext1, alerttext2 and alerttext3 are matched with style, colour and size
    // by the view alertreview.
    s << QStringLiteral("CREATE TABLE alert (materno nvarchar(50) not null, "
                        "alertdata decimal(18,6) null, ")
             + n("alertdata%1 decimal(18,6) null", 1, 5) + QStringLiteral(", ")
             + n("alerttext%1 varchar(50) null", 1, 5)
             + QStringLiteral(", alrdata10 int identity(1,1) not null primary key, "
                              "changname nvarchar(20) null, changtime datetime null)");
    // prodnuber links to inventory.matintext2 in the costing views. It may be null and is not
    // declared unique; the key is the identity proddata6.
    s << QStringLiteral("CREATE TABLE prodnub (materno nvarchar(50) null, "
                        "prodnuber nvarchar(50) null, mstyle nvarchar(50) null, "
                        "matcolor nvarchar(50) null, msize nvarchar(50) null, ")
             + n("prodtext%1 nvarchar(50) null", 1, 5) + QStringLiteral(", ")
             + n("proddata%1 decimal(18,6) null", 1, 5) + QStringLiteral(", ")
             + n("prodtime%1 datetime null", 1, 3)
             + QStringLiteral(", proddata6 int identity(1,1) not null primary key, "
                              "changname nvarchar(20) null, changtime datetime null)");
    return s;
}

// The running stock quantity over the lines d of invenview that belong to the same stock item
// as the outer row and satisfy "order".
QString runningSum(const QString &sameItem, const char *order, const char *name)
{
    // The result is a subselect for a column list, run once for each outer row. With lines of
    // quantity 10, then matindata1 4, then quantity 5, the rows show 10, 6 and 11. The inner
    // isnull calls let a line fill only one of the two columns, and the outer one turns a sum over
    // no lines into 0.
    return QStringLiteral("(SELECT isnull(sum(isnull(quantity,0)-isnull(matindata1,0) ),0) "
                          "FROM invenview AS d WHERE ")
           + sameItem + QStringLiteral(" AND ") + QString::fromUtf8(order)
           + QStringLiteral(") AS ") + QString::fromUtf8(name);
}

// Adds two running totals to each valid line. laquantity follows docctr, while laquantity1 follows
// busday, where lines of the same day count each other: 10 on day one, then 5 in and 3 out on day
// two give 10, 12 and 12. A line without busday satisfies no comparison, so it counts in no
// laquantity1 and shows 0 there.
QString laquantView(const char *view, const QString &sameItem)
{
    // The condition texts name the outer row invenview and the inner one d, so the FROM here must
    // stay without an alias.
    return QStringLiteral("CREATE VIEW %1 AS SELECT invenview.*, ").arg(QString::fromUtf8(view))
           + runningSum(sameItem, "d.docctr <= invenview.docctr", "laquantity")
           + QStringLiteral(", ")
           + runningSum(sameItem, "d.busday <= invenview.busday", "laquantity1")
           + QStringLiteral(" FROM invenview");
}

// Puts the material's names on a running-stock view. The left join keeps stock lines whose code is
// missing from material, with those columns null.
QString laqView(const char *view, const char *source)
{
    const QString src = QString::fromUtf8(source);
    // The two texts go into one arg call, which fills %1 and %2 in a single pass; %2 stands at
    // each place where the source view is named.
    return QStringLiteral("CREATE VIEW %1 AS SELECT %2.*, material.matsort, material.mcategory, "
                          "material.matname, material.matnet, material.matunit, "
                          "material.mattext2, material.mattext3, material.mattext5, "
                          "material.mattext6 FROM %2 LEFT OUTER JOIN material "
                          "ON %2.mcoding = material.mcoding")
        .arg(QString::fromUtf8(view), src);
}

// The columns that the stock-line views take from material.
const char *const kStockMaterialColumns =
    "material.matsort, material.mcategory, material.mattext1, material.mattext2, "
    "material.mattext3, material.mattext5, material.mattext6, material.matname, "
    "material.matnet, material.matunit";

// Needs both inventory and material in the FROM clause of the view that uses it. Joining with +
// gives null as soon as one part is null, so a material without matnet has no conane at all.
const char *const kConane = "ltrim(rtrim(inventory.mcoding)) +' '+ ltrim(rtrim(material.matname)) "
                            "+' '+ ltrim(rtrim(material.matnet))";

// Takes the code from material and not from the stock line, since the costing views may join
// material on a column other than the line's own mcoding. A code without a match gives null.
const char *const kPconane = "rtrim(ltrim(material.mcoding ))+' '+rtrim(ltrim(material.matname ))"
                             "+' '+rtrim(ltrim(material.matnet))";

// The columns are listed instead of bomtable.* because bomtable has its own matname, matnet and
// matunit. The views select those names from material, and a view cannot have two columns of the
// same name.
const char *const kBomColumns =
    "bomtable.proudno, bomtable.materno, bomtable.usedata, bomtable.bomdata1, "
    "bomtable.bomdata2, bomtable.bomdata3, bomtable.bomdata4, bomtable.bomdata5, "
    "bomtable.bomdata10, bomtable.bomtext1, bomtable.bomtext2, bomtable.bomtext3, "
    "bomtable.bomtext4, bomtable.bomtext5, bomtable.mstyle, bomtable.matcolor, "
    "bomtable.msize, bomtable.changname, bomtable.changtime";

// The names carry no table prefix: proudno comes from bomtable, pmatname and pmatnet from
// proudview. Both must be joined, and no other joined table may have columns so named.
const char *const kBomNamnet =
    "rtrim(ltrim(proudno))+' '+rtrim(ltrim(pmatname))+' '+rtrim(ltrim(pmatnet))";

// The order inside the list counts too: proudview precedes the two views that join it, invenview
// precedes the laquant views, and invmatcliview precedes repayview. SQL Server fixes the columns
// behind a * when the view is created, so a column added to a table later appears only after the
// view is refreshed or created again.
QStringList buildFirstViews()
{
    QStringList s;
    // Both joins are left joins on primary keys, so the view has exactly one row for each order
    // line, even when its material or supplier is unknown.
    s << QStringLiteral("CREATE VIEW ordmatsupp AS SELECT morder.*, material.matsort, "
                        "material.mcategory, material.matname, material.matnet, "
                        "material.matunit, ")
             + n("material.mattext%1", 1, 10) + QStringLiteral(", ")
             + n("material.matdata%1", 1, 5)
             + QStringLiteral(", mclitable.clino, mclitable.clisort, mclitable.mlname, "
                              "mclitable.maname, mclitable.mtelno, mclitable.mfaxno, "
                              "mclitable.maddres, mclitable.mperson, ")
             + n("mclitable.mptext%1", 1, 10) + QStringLiteral(", ")
             + n("mclitable.mpdata%1", 1, 5)
             + QStringLiteral(" FROM morder LEFT OUTER JOIN material "
                              "ON morder.mcoding = material.mcoding "
                              "LEFT OUTER JOIN mclitable ON morder.suppliers = mclitable.clino");
    // The right join keeps every row of mclitable, so a supplier without prices appears once with
    // the price columns null, while a price whose supplier is not in mclitable is left out. That
    // is why suppliers and clino are both shown.
    s << QStringLiteral("CREATE VIEW clipriceview AS SELECT matprice.mcoding, material.matname, "
                        "material.matnet, material.matunit, material.mattext7, "
                        "material.mattext9, material.mattext10, material.matdata1, "
                        "material.matdata2, material.matdata3, matprice.mstyle, "
                        "matprice.matcolor, matprice.msize, matprice.matprice, matprice.sele, ")
             + n("matprice.pritext%1", 1, 6) + QStringLiteral(", matprice.suppliers, ")
             + n("matprice.pridata%1", 1, 3) + QStringLiteral(", ")
             + n("matprice.pripicture%1", 1, 3)
             + QStringLiteral(
                 ", matprice.pridata6, mclitable.clino, mclitable.clisort, mclitable.mlname, "
                 "mclitable.maname, mclitable.mptext2, mclitable.mptext3, mclitable.mptext4, "
                 "mclitable.mpdata1, mclitable.mpdata2, mclitable.mpdata3, matprice.changname, "
                 "matprice.changtime FROM matprice RIGHT OUTER JOIN mclitable "
                 "ON matprice.suppliers = mclitable.clino LEFT OUTER JOIN material "
                 "ON matprice.mcoding = material.mcoding");
    s << QStringLiteral("CREATE VIEW bomview AS SELECT ") + QString::fromUtf8(kBomColumns)
             + QStringLiteral(", material.matname, material.matnet, material.matunit, "
                              "material.mattext1, material.mattext4 FROM bomtable "
                              "LEFT OUTER JOIN material ON bomtable.materno = material.mcoding");
    // Only codes that begin with P count as products here. The columns get a p prefix so that a
    // view can show a product beside the material it uses without a clash of names.
    s << QStringLiteral(
        "CREATE VIEW proudview AS SELECT mcoding AS proudcord, matsort AS pmatsort, "
        "mcategory AS pmcategory, mattext2 AS pmattext2, mattext3 AS pmattext3, "
        "mattext5 AS pmattext5, mattext6 AS pmattext6, matname AS pmatname, "
        "matnet AS pmatnet, matunit AS pmatunit, mstyle AS pmstyle, matcolor AS pmatcolor, "
        "msize AS pmsize, "
        "rtrim(ltrim(mcoding))+' '+rtrim(ltrim(matname))+' '+rtrim(ltrim(matnet)) AS namnet "
        "FROM material WHERE left(mcoding,1)='P'");
    // Reaches material twice, through proudview for the product in proudno and directly for the
    // component in materno. A proudno that does not begin with P keeps its row, but its product
    // columns and namnet are null.
    s << QStringLiteral("CREATE VIEW bomproudview AS SELECT ") + QString::fromUtf8(kBomColumns)
             + QStringLiteral(
                 ", proudview.pmatsort, proudview.pmcategory, proudview.pmattext2, "
                 "proudview.pmattext3, proudview.pmattext5, proudview.pmattext6, "
                 "proudview.pmatname, proudview.pmatnet, proudview.pmatunit, "
                 "proudview.pmstyle, proudview.pmatcolor, proudview.pmsize, material.matname, "
                 "material.matnet, material.matunit, material.mattext1, material.mattext4, ")
             + QString::fromUtf8(kBomNamnet)
             + QStringLiteral(" AS namnet FROM bomtable LEFT OUTER JOIN proudview "
                              "ON bomtable.proudno = proudview.proudcord "
                              "LEFT OUTER JOIN material ON bomtable.materno = material.mcoding");
    // There is no DISTINCT, so a product with five lines in bomtable appears five times.
    s << QStringLiteral(
             "CREATE VIEW bomproudview1 AS SELECT bomtable.proudno, proudview.pmatsort, "
             "proudview.pmcategory, proudview.pmattext2, proudview.pmattext3, "
             "proudview.pmattext5, proudview.pmattext6, proudview.pmatname, "
             "proudview.pmatnet, proudview.pmatunit, ")
             + QString::fromUtf8(kBomNamnet)
             + QStringLiteral(" AS namnet FROM bomtable LEFT OUTER JOIN proudview "
                              "ON bomtable.proudno = proudview.proudcord");
    // Valid stock lines: a line with any cancellation mark is left out. docctr is compared
    // as text.
    s << QStringLiteral(
        "CREATE VIEW invenview AS SELECT inventory.*, "
        "CONVERT(nvarchar(7), busday, 120) AS mmonth, "
        "ltrim(rtrim(isnull(nullif(documno,''),'00')))+ltrim(rtrim(str(ctrdata6))) AS docctr "
        "FROM inventory WHERE matintext3 IS NULL");
    // DISTINCT folds the lines of a document into one row, unless they differ in matintext3,
    // matintext5 or suppliers. The columns are listed because DISTINCT does not accept the image
    // columns that inventory.* would bring in.
    s << QStringLiteral(
        "CREATE VIEW invcliview AS SELECT DISTINCT inventory.documno, inventory.matintext3, "
        "inventory.matintext5, inventory.suppliers, mclitable.clisort, mclitable.mlname, "
        "mclitable.maname, mclitable.mtelno, mclitable.mfaxno, mclitable.maddres, "
        "mclitable.mperson, mclitable.mptext1 FROM inventory LEFT OUTER JOIN mclitable "
        "ON inventory.suppliers = mclitable.clino");
    // Unlike invenview this view keeps cancelled lines, so the views built on it test matintext3
    // themselves. Style 120 writes the date year first, and seven characters of it give a month
    // such as 2024-05, which sorts as text in date order.
    s << QStringLiteral("CREATE VIEW invmatcliview AS SELECT "
                        "CONVERT(nvarchar(7), inventory.busday, 120) AS mmonth, inventory.*, ")
             + QString::fromUtf8(kStockMaterialColumns)
             + QStringLiteral(", mclitable.clisort, mclitable.mlname, mclitable.maname, "
                              "mclitable.mtelno, mclitable.mfaxno, mclitable.maddres, "
                              "mclitable.mperson, ")
             + n("mclitable.mptext%1", 1, 6) + QStringLiteral(", ")
             + n("mclitable.mpdata%1", 1, 3) + QStringLiteral(", ")
             + QString::fromUtf8(kConane)
             + QStringLiteral(" AS conane FROM inventory LEFT OUTER JOIN material "
                              "ON inventory.mcoding = material.mcoding "
                              "LEFT OUTER JOIN mclitable ON inventory.suppliers = mclitable.clino");
    // alert.* has no mcoding, so material.mcoding can stand beside materno; it is null when the
    // alert names an unknown material.
    s << QStringLiteral(
        "CREATE VIEW almatview AS SELECT alert.*, material.mcoding, material.matsort, "
        "material.mcategory, material.mattext2, material.mattext3, material.mattext5, "
        "material.mattext6, material.matname, material.matnet, material.matunit "
        "FROM alert LEFT OUTER JOIN material ON alert.materno = material.mcoding");
    // By kind (matindata5), 2 and 8 pass while 0, 4 and 7 do not, and a null kind fails both
    // ranges.
    s << QStringLiteral(
        "CREATE VIEW repayview AS SELECT * FROM invmatcliview WHERE mdateday1 is null "
        "and matintext3 is null and matintext10 is null "
        "and ( (matindata5<4 and matindata5>0 ) or matindata5>7)");

    // The three conditions build on each other, from material to variant to batch. Plain equality
    // is enough here because mcoding is declared not null.
    const QString sameMaterial = QStringLiteral("d.mcoding = invenview.mcoding");
    // A null and an empty text count as the same style, colour or size. Without isnull a line with
    // a null in one of them would not even match itself, and its running total would be 0.
    const QString sameVariant =
        sameMaterial
        + QStringLiteral(" AND isnull(d.mstyle,'')=isnull(invenview.mstyle,'') "
                         "AND isnull(d.matcolor,'')=isnull(invenview.matcolor,'') "
                         "AND isnull(d.msize,'')=isnull(invenview.msize,'')");
    const QString sameBatch =
        sameVariant
        + QStringLiteral(" AND isnull(d.matintext4,'')=isnull(invenview.matintext4,'')");
    // The digit gives the fineness: 2 counts stock by variant and matintext4, 1 by variant, 0 by
    // material alone. The laq views read the laquant views and so come after them.
    s << laquantView("laquant2", sameBatch);
    s << laquantView("laquant1", sameVariant);
    s << laquantView("laquant0", sameMaterial);
    s << laqView("laq0", "laquant0");
    s << laqView("laq1", "laquant1");
    s << laqView("laq2", "laquant2");
    return s;
}

// setprice divides the money left by the quantity left. With 10 bought for 50, 10 bought for 70
// and 5 issued at unit cost 6, it gives (120 - 30) / (20 - 5) = 6. When the quantities cancel out,
// nullif makes the divisor null and the cost becomes null instead of raising an error. @mon is
// padded with blanks to 20 characters, which SQL Server ignores when it compares it with mmonth.
QStringList buildCosting()
{
    QStringList s;
    // The average unit cost of every open valid line from month @mon on, from the lines of
    // the same material before it (earlier months; its own month below kind 4; kind 7 of any
    // month). All values come from the table as it was before this one UPDATE.
    s << QStringLiteral(
        "CREATE PROCEDURE setprice @mon nchar(20) AS\n"
        "UPDATE invenview SET matindata4 = (SELECT "
        "( sum(isnull(mmoney,0))-sum(isnull(matindata1,0)*isnull(matindata4,0)) )"
        "/nullif(  sum(isnull(quantity,0)-isnull(matindata1,0))   ,0   ) "
        "FROM invenview AS d WHERE d.mcoding = invenview.mcoding "
        "AND ( d.mmonth<invenview.mmonth  or (d.mmonth=invenview.mmonth  and  matindata5<4 "
        "or matindata5=7) ) "
        "AND (isnull(mmoney,0)>0 or isnull(matindata1,0)>0)) "
        "WHERE matintext5 IS NULL AND mmonth >= @mon");

    // The three triggers recompute from the earliest month of all the lines the statement
    // touched (the month end inserts and deletes many lines in one statement); for one line
    // that is the line's own month. A null busday gives no month and nothing is recomputed.
    s << QStringLiteral(
        "CREATE TRIGGER dele ON inventory AFTER DELETE AS\n"
        "BEGIN\n"
        "    DECLARE @mon nvarchar(50)\n"
        "    SELECT @mon = min(CONVERT(nvarchar(7), busday, 120)) FROM deleted\n"
        "    EXEC setprice @mon\n"
        "END");
    // The new lines fall in the recomputed range themselves, so a matindata4 sent with the INSERT
    // is overwritten on valid lines whose matintext5 is null. A line that must keep its own unit
    // cost needs matintext5 filled.
    s << QStringLiteral(
        "CREATE TRIGGER inst ON inventory AFTER INSERT AS\n"
        "BEGIN\n"
        "    DECLARE @mon nvarchar(50)\n"
        "    SELECT @mon = min(CONVERT(nvarchar(7), busday, 120)) FROM inserted\n"
        "    EXEC setprice @mon\n"
        "END");
    // Recomputes when a line is cancelled, or when the price of a line of kind 7 or 0
    // changes after rounding both prices to six places (nulls as 0); from the earliest old
    // month of those lines. The update that setprice makes changes only unit costs and so
    // does not come back here.
    s << QStringLiteral(
        "CREATE TRIGGER upda ON inventory AFTER UPDATE AS\n"
        "BEGIN\n"
        "    DECLARE @mon nvarchar(50)\n"
        "    SELECT @mon = min(CONVERT(nvarchar(7), d.busday, 120))\n"
        "        FROM inserted i JOIN deleted d ON i.ctrdata6 = d.ctrdata6\n"
        "        WHERE i.matintext3 = N'作废'\n"
        "           OR (i.matindata5 IN (7, 0)\n"
        "               AND CAST(isnull(i.matprice,0) AS decimal(18,6))\n"
        "                   <> CAST(isnull(d.matprice,0) AS decimal(18,6)))\n"
        "    IF @mon IS NOT NULL\n"
        "        EXEC setprice @mon\n"
        "END");
    return s;
}

// These views can rely on everything created before them. Within the list prodmatview must precede
// costviewprod and costview1prod, and ordreve must precede ordreve1.
QStringList buildSecondViews()
{
    QStringList s;
    // The stock figure is null both when no line matches and when the sum is exactly 0, as with 10
    // in and 10 out. Code that compares it with a limit has to treat null as zero. The variant of
    // an alert sits in alerttext1 to alerttext3, and null matches empty there.
    s << QStringLiteral(
        "CREATE VIEW alertreview AS SELECT almatview.*, "
        "(select nullif(sum(isnull(quantity,0)-isnull(matindata1,0)),0) from inventory as d1 "
        "where d1.mcoding=almatview.materno "
        "and isnull(d1.mstyle,'')=isnull(almatview.alerttext1,'') "
        "and isnull(d1.matcolor,'')=isnull(almatview.alerttext2,'') "
        "and isnull(d1.msize,'')=isnull(almatview.alerttext3,'') ) AS quantity FROM almatview");
    // A null materno is compared as an empty text, so it finds no names unless material holds an
    // empty code; the row itself stays.
    s << QStringLiteral(
        "CREATE VIEW prodmatview AS SELECT prodnub.*, material.mcategory, material.matname, "
        "material.matnet, material.matunit, material.mattext2, material.mattext3, "
        "material.mattext5, material.mattext6, material.mattext7, material.mattext9 "
        "FROM prodnub LEFT OUTER JOIN material ON isnull(prodnub.materno,'')=material.mcoding");
    // Here material is the one named by matintext1, while the columns from invmatcliview describe
    // the line's own material; the p prefix keeps the two apart. nullif turns an empty matintext1
    // into null, so one test drops both empty and null.
    s << QStringLiteral(
             "CREATE VIEW costview AS SELECT invmatcliview.*, material.mcoding AS pmcoding, "
             "material.matsort AS pmatsort, material.mcategory AS pmcategory, "
             "material.matname AS pmatname, material.matnet AS pmatnet, "
             "material.matunit AS pmatunit, material.mattext2 AS pmattext2, "
             "material.mattext3 AS pmattext3, material.mattext5 AS pmattext5, "
             "material.mattext6 AS pmattext6, material.mattext7 AS pmattext7, ")
             + QString::fromUtf8(kPconane)
             + QStringLiteral(
                 " AS pconane FROM invmatcliview LEFT OUTER JOIN material "
                 "ON invmatcliview.matintext1 = material.mcoding "
                 "WHERE nullif(invmatcliview.matintext1 ,'') is not null and matintext3 is null");
    // Finds the product through the number in matintext2 instead of a material code. A number
    // entered twice in prodnub gives the stock line twice. The test matindata5<>7 leaves out lines
    // of kind 7 and also lines whose kind is null.
    s << QStringLiteral(
        "CREATE VIEW costviewprod AS SELECT invmatcliview.*, prodmatview.materno AS pmcoding, "
        "prodmatview.mcategory AS pmcategory, prodmatview.matname AS pmatname, "
        "prodmatview.matnet AS pmatnet, prodmatview.matunit AS pmatunit, "
        "prodmatview.mstyle AS pmstyle, prodmatview.matcolor AS pmatcolor, "
        "prodmatview.msize AS pmsize, prodmatview.mattext2 AS pmattext2, "
        "prodmatview.mattext3 AS pmattext3, prodmatview.mattext5 AS pmattext5, "
        "prodmatview.mattext6 AS pmattext6, prodmatview.mattext7 AS pmattext7, "
        "prodmatview.proddata1 FROM invmatcliview LEFT OUTER JOIN prodmatview "
        "ON invmatcliview.matintext2 = prodmatview.prodnuber "
        "WHERE nullif(invmatcliview.matintext2 ,'') is not null and matintext3 is null "
        "and matindata5<>7");
    // The join uses the line's own mcoding, so on these lines of kind 7 the p columns repeat the
    // material of the line. They carry the same names as in costview. Lines with matintext5 filled
    // are left out.
    s << QStringLiteral(
             "CREATE VIEW costview1 AS SELECT invmatcliview.*, material.mcoding AS pmcoding, "
             "material.matsort AS pmatsort, material.mcategory AS pmcategory, "
             "material.matname AS pmatname, material.matnet AS pmatnet, "
             "material.matunit AS pmatunit, material.mattext2 AS pmattext2, "
             "material.mattext3 AS pmattext3, material.mattext5 AS pmattext5, "
             "material.mattext6 AS pmattext6, ")
             + QString::fromUtf8(kPconane)
             + QStringLiteral(" AS pconane FROM invmatcliview LEFT OUTER JOIN material "
                              "ON invmatcliview.mcoding = material.mcoding "
                              "WHERE matindata5=7 and matintext3 is null and matintext5 is null");
    // Gives one row for each row of prodnub, with the quantity of all valid lines of kind 7 that
    // carry its number: lines of 30 and 20 give 50. A number without such lines shows null and not
    // 0.
    s << QStringLiteral(
        "CREATE VIEW costview1prod AS SELECT prodnuber, materno AS pmcoding, "
        "mcategory AS pmcategory, matname AS pmatname, matnet AS pmatnet, "
        "matunit AS pmatunit, mstyle AS pmstyle, matcolor AS pmatcolor, msize AS pmsize, "
        "(select sum(isnull(quantity,0)) from inventory as d where d.matindata5=7 and "
        "d.matintext3 is null and d.matintext2=prodmatview.prodnuber ) AS quantity, "
        "mattext2 AS pmattext2, mattext3 AS pmattext3, mattext5 AS pmattext5, "
        "mattext6 AS pmattext6, mattext7 AS pmattext7, proddata1, proddata2, proddata3 "
        "FROM prodmatview");
    // No condition is set, so cancelled lines are included and the reader has to filter on
    // matintext3.
    s << QStringLiteral("CREATE VIEW start AS SELECT inventory.*, ")
             + QString::fromUtf8(kStockMaterialColumns)
             + QStringLiteral(" FROM inventory LEFT OUTER JOIN material "
                              "ON inventory.mcoding = material.mcoding");
    // An order line appears once for each valid stock line with its order number and material, or
    // once with null stock columns when there is none. Style, colour and size play no part in the
    // join. Quantity and price of the stock line are renamed because ordmatsupp already has
    // columns of those names.
    s << QStringLiteral(
        "CREATE VIEW ordreve AS SELECT ordmatsupp.*, invenview.quantity AS requantity, "
        "invenview.matprice AS rematprice, invenview.matindata1, invenview.matindata2, "
        "invenview.mdelivery, invenview.busday, invenview.documno, "
        "isnull(ordmatsupp.mstyle,'')+isnull(ordmatsupp.matcolor,'')+isnull(ordmatsupp.msize,'') "
        "AS ssc FROM ordmatsupp LEFT OUTER JOIN invenview "
        "ON ordmatsupp.morderno = invenview.morder AND ordmatsupp.mcoding = invenview.mcoding");
    // okrate is the ordered amount divided by the received amount, so 200 ordered and 160 received
    // give 1.25. nullif on the divisor prevents a division by zero, and a zero on either side
    // gives null.
    s << QStringLiteral(
        "CREATE VIEW ordreve1 AS SELECT mlname, morderno, morderday, mdeliveryday, ordtext10, "
        "sum(quantity*matprice) AS ormoney, sum(requantity*rematprice) AS remoney, "
        "nullif(sum(quantity*matprice),0) /nullif(sum(requantity*rematprice),0) AS okrate "
        "FROM ordreve GROUP BY mlname, morderno, morderday, mdeliveryday, ordtext10");
    // Joins no supplier table, so only the suppliers code is present. Cancelled lines are included
    // here as well.
    s << QStringLiteral("CREATE VIEW invenctrl AS SELECT "
                        "CONVERT(nvarchar(7), inventory.busday, 120) AS mmonth, inventory.*, ")
             + QString::fromUtf8(kStockMaterialColumns) + QStringLiteral(", ")
             + QString::fromUtf8(kConane)
             + QStringLiteral(" AS conane FROM inventory LEFT OUTER JOIN material "
                              "ON inventory.mcoding = material.mcoding");
    return s;
}

} // namespace

// Returns a reference to a list that lives until the program ends, so callers may keep it without
// a copy.
const QStringList &MaterialSchemaStatements()
{
    // Built at the first call only, and the order of the four parts is the order of execution. The
    // costing part has to follow the first views because setprice updates inventory through
    // invenview, which also keeps cancelled lines out of the recomputation.
    static const QStringList statements =
        buildTables() + buildFirstViews() + buildCosting() + buildSecondViews();
    return statements;
}

// Meant for a database without these objects: the statements are plain CREATEs with no test for
// existence, so the server refuses each one whose name is already taken. The result is the
// runner's own.
bool CreateMaterialSchema()
{
    return RunSchemaStatements(MaterialSchemaStatements());
}
