#pragma once
// Card documents for the tests, written and read with libzip directly, and the first table of
// a document read by a reader of its own (QXmlStreamReader), not by the card document that
// wrote it.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

namespace cardtest {

inline const char *const kWordNs =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A package of the given parts; false when it could not be written.
inline bool writePackage(const QString &path, const QMap<QString, QByteArray> &parts)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    QList<QByteArray> names;
    bool ok = true;
    for (auto it = parts.begin(); ok && it != parts.end(); ++it) {
        names << it.key().toUtf8();
        zip_source_t *src =
            zip_source_buffer(zip, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        ok = src && zip_file_add(zip, names.last().constData(), src, ZIP_FL_OVERWRITE) >= 0;
    }
    if (!ok || zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    return true;
}

// A minimal word-processing package whose main part has the body given (with prefix w).
inline bool writeDocument(const QString &path, const QString &body)
{
    const QByteArray document =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<w:document xmlns:w=\"%1\"><w:body>%2</w:body></w:document>")
            .arg(QLatin1String(kWordNs), body)
            .toUtf8();
    return writePackage(
        path,
        {{QStringLiteral("[Content_Types].xml"),
          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
          "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Default Extension=\"rels\" ContentType=\"application/"
          "vnd.openxmlformats-package.relationships+xml\"/><Override "
          "PartName=\"/word/document.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
         {QStringLiteral("_rels/.rels"),
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
          "package/2006/relationships\"><Relationship Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
         {QStringLiteral("word/document.xml"), document}});
}

// One part of a package; a null array when there is none.
inline QByteArray readPart(const QString &path, const char *name)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip)
        return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(zip, name, 0, &st) == 0) {
        out.resize(qsizetype(st.size));
        zip_file_t *f = zip_fopen(zip, name, 0);
        if (!f || zip_fread(f, out.data(), st.size) != zip_int64_t(st.size))
            out = QByteArray();
        if (f)
            zip_fclose(f);
    }
    zip_discard(zip);
    return out;
}

// The first table of the main part: rows of cells, each cell its paragraphs' texts.
using Table = QList<QList<QStringList>>;

inline Table firstTable(const QByteArray &documentXml)
{
    Table table;
    QXmlStreamReader xml(documentXml);
    int depth = 0; // table nesting
    while (!xml.atEnd()) {
        xml.readNext();
        const auto name = xml.name();
        if (xml.isStartElement()) {
            if (name == u"tbl" && ++depth > 1)
                continue;
            if (depth != 1)
                continue;
            if (name == u"tr")
                table.append(QList<QStringList>());
            else if (name == u"tc" && !table.isEmpty())
                table.last().append(QStringList());
            else if (name == u"p" && !table.isEmpty() && !table.last().isEmpty())
                table.last().last().append(QString());
            else if (name == u"t" && !table.isEmpty() && !table.last().isEmpty()
                     && !table.last().last().isEmpty())
                table.last().last().last() += xml.readElementText();
            else if (name == u"tab" && !table.isEmpty() && !table.last().isEmpty()
                     && !table.last().last().isEmpty())
                table.last().last().last() += u'\t';
        } else if (xml.isEndElement() && name == u"tbl") {
            if (--depth == 0)
                break;
        }
    }
    return table;
}

} // namespace cardtest
