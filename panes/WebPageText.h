#pragma once
// The texts of the web pane without a window: the page address with its parameters, the
// percent-decoding of what a page submits, the filling of the command template, and the file
// name of a page for its editor.
//
// The page parameters are a contract with the page authors (docs/web-pages.md): every value
// the program appends (star, end, time, tree, dset and the pd values) is percent-encoded in
// UTF-8, so that a "&", "=", "#" or "%" inside one cannot shift the others; htm and inport6
// are appended as the designer wrote them.

#include <QByteArray>
#include <QString>
#include <QStringList>

// A value as it goes into a page address: percent-encoded UTF-8.
QString PageParameterValue(const QString &value);

// The page address: htm, "?", the pd parameters and inport6 (when there are any), then star,
// end, time, tree and dset.
struct PageAddressParts
{
    QString htm;
    QString parameters; // m_pageParameters, already encoded
    QString dateFrom;   // star
    QString dateTo;     // end
    QString date;       // time
    QString treeFilter; // tree
    QString pageData;   // dset
};
QString BuildPageAddress(const PageAddressParts &parts);

// Percent-decoding of a submitted value: "+" is a blank, "%" with two hexadecimal digits the
// byte of that value; anything else, a "%" without two digits included, is kept. The bytes
// are read as UTF-8, or as code page 936 when they are no valid UTF-8. A byte 0 is dropped.
QString DecodeUrlText(const QString &text);

// The values of a submitted text in order: it is split on "&" and "=" first, each value is
// decoded after (DecodeUrlText). The value of a piece is what follows its first "="; a piece
// without "=" has none and is skipped; the text after the last "&" counts as a piece.
QStringList SubmittedValues(const QString &text);

// The command template with %sd1% .. %sd99% replaced by the submitted values in order, by
// the value rule (ReplaceSqlValue): a value stands as one SQL value wherever its placeholder
// is. Placeholders without a value stay. Values from the 100th on are ignored.
QString FillTemplateValues(const QString &templ, const QString &submitted);

// The file of a page for the editor: htm without its query (a "?" after the first
// character), and when it begins with webRoot (the value of %url%) or, failing that, with
// "http://127.0.0.1", that prefix replaced by local and every "/" made "\". An address of
// another host is returned unchanged.
QString PageFileName(const QString &htm, const QString &webRoot, const QString &local);

// True when both addresses have the same scheme, host and port (the port of the scheme when
// none is written).
bool SameOrigin(const QString &a, const QString &b);
