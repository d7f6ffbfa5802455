#pragma once
// Paints and edits the cells of a DataGrid: text under the column's format and alignment,
// check marks ("√") centred, pictures (image bytes of binary fields) as a small picture. The
// editor is a line edit; the grid sees its keys first (DataGrid::editorInput) and writes what
// was typed through DataGrid::commitCell.
//
// A screen of a grid is hundreds of cells, and the style's item painting shapes each cell's
// text several times over: a plain text cell is drawn here, shaped once, from its elided text
// and width, which are kept (by text, cell width and weight, for the grid's font); the width
// of a Latin or CJK text is the sum of its characters' advances, so a new text is not shaped
// to be measured. Pictures, texts of several lines and the current cell (its focus frame) go
// through the style.

#include "text/Advances.h"

#include <QCache>
#include <QFont>
#include <QStyledItemDelegate>

#include <optional>

namespace datagrid {

class DataGrid;

class CellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CellDelegate(DataGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void paintThroughStyle(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const;
    struct ShownText
    {
        QString text; // elided to the cell's width
        qreal width = 0;
    };
    // `gridFont` is the grid's font; `bold` draws in its bold form.
    const ShownText &shownText(const QString &text, const QFont &gridFont, bool bold, int width) const;

    struct TextKey
    {
        QString text;
        int width;
        bool bold;
        bool operator==(const TextKey &o) const { return width == o.width && bold == o.bold && text == o.text; }
        friend size_t qHash(const TextKey &k, size_t seed) { return qHashMulti(seed, k.text, k.width, k.bold); }
    };

    DataGrid *m_grid;
    mutable QCache<TextKey, ShownText> m_texts;
    mutable std::optional<text::Advances> m_advances[2]; // in the font, regular and bold
    mutable QFont m_textsFont; // the font the kept texts were laid out in
};

} // namespace datagrid
