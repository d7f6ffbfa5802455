#pragma once
// The card document: an OOXML word-processing file (.docx) whose first body table is filled
// cell by cell, with a picture floating over it, and saved. It stands in for the few calls of
// Word's automation that the personnel card makes (Tables(1).Cell(r, c).Range.Text and
// Shapes.AddPicture), so its numbering and its text rules are Word's:
//
// - cell (row, column) counts from 1: the column-th w:tc of the row-th w:tr of the table, so a
//   cell spanning several grid columns (gridSpan) counts once and a vertically merged cell
//   still counts in every row it stands in;
// - a text replaces the cell's content and keeps the format of its first paragraph and of that
//   paragraph's first run; CR LF (also a lone CR or LF) starts a new paragraph, a tab stays a
//   tab, and characters that XML cannot hold (other control characters, lone surrogates) are
//   dropped.
//
// The whole package is held in memory while a document is open (a card is a few kilobytes; the
// unpacked size is capped). Errors travel as results: a false result and errorText().

#include <QByteArray>
#include <QString>

#include <memory>

namespace office {

class CardDocument
{
public:
    CardDocument();
    ~CardDocument();
    CardDocument(const CardDocument &) = delete;
    CardDocument &operator=(const CardDocument &) = delete;

    // Reads the package at path (a native path). False for a missing file, a file that is no
    // zip package or has no word-processing main part, or one too large.
    bool open(const QString &path);

    // True when the main part has a table in its body.
    bool hasTable() const;
    // True when the first body table has the cell.
    bool hasCell(int row, int column) const;

    // Sets the text of a cell of the first body table. False (errorText says which) when there
    // is no table or no such cell; nothing changes then.
    bool setCellText(int row, int column, const QString &text);
    // The text of a cell as Word's Range.Text gives it without the cell mark: its paragraphs
    // joined by CR LF. Empty for a missing cell.
    QString cellText(int row, int column) const;

    // Adds a picture floating in front of the text, anchored in the body's first paragraph, at
    // left and top points from the column and that paragraph, width by height points (one point
    // is 12700 EMU). The picture goes in as its own media part: JPEG bytes as they are, any
    // other picture format decoded and stored as PNG. False for bytes that are no picture.
    bool addPicture(const QByteArray &bytes, double left, double top, double width,
                    double height);

    // Writes the package to path (a native path), replacing the file in one step. False when
    // the file cannot be written (errorText says so).
    bool save(const QString &path);

    QString errorText() const;

    // True when an office program holds the document at path open: its lock file stands
    // beside it (".~lock.<name>#" of LibreOffice, "~$<name>" of Word).
    static bool isOpenInEditor(const QString &path);

private:
    struct Package;
    std::unique_ptr<Package> m;
};

} // namespace office
