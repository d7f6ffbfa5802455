#pragma once
// The row insert dialog (dialog 372): the candidates of a configured list in a grid on the
// left, filtered by the group tree on the right; the user marks rows by clicking their first
// cell ("√", and the running number of the click in the field sel) and adds the marked rows
// to the owner's records with "添加", which runs the configured insert text and tells the
// owner with FA_ROWS_INSERTED. Every text, caption and column setting comes from section
// insert of the owner's form settings file.
//
// The owner's values (%pr0% .. %pr10%) and the search text enter the SQL texts only as
// values; the tree condition and the table names (%where%, %inwhere%, %tabl%, %arrange%) are
// configuration and go in as built.
//
// Controls carry their dialog ids as object names: grid "1006", data control "1363", tree
// "1001", search box "1091", "搜" "1008", "添加" "1385", "放弃" "1007", "退出" "2".

#include <QDialog>
#include <QString>

#include <array>
#include <memory>

class InsertGroupTree;
class QLineEdit;
class QPushButton;

namespace ado {
class Recordset;
}

namespace datagrid {
class AdoDataControl;
class DataGrid;
} // namespace datagrid

class insertdata : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 372;
    enum ControlId {
        IDC_CANCEL = 2,
        IDC_TREE = 1001,
        IDC_GRID = 1006,
        IDC_DISCARD = 1007,
        IDC_SEARCH = 1008,
        IDC_SEARCH_TEXT = 1091,
        IDC_DATA_CONTROL = 1363,
        IDC_ADD = 1385,
    };
    static constexpr int OWNER_VALUE_COUNT = 20;
    static constexpr int COLUMN_COUNT = 100;

    struct Column
    {
        QString caption;
        QString fieldName;
        double width = 80;
        bool shown = true;
    };

    explicit insertdata(QWidget *parent = nullptr);
    ~insertdata() override;

    // Set by the owner before the run.
    QString m_settingsName;                                     // without ".ini"
    const std::array<QString, OWNER_VALUE_COUNT> *m_ownerValues = nullptr;
    QObject *m_owner = nullptr;                                 // receives FA_ROWS_INSERTED

    QString m_filter; // the tree condition: %where% and %inwhere%
    std::array<Column, COLUMN_COUNT> m_columns;
    int m_markCounter = 0;
    QString m_sortDirection = QStringLiteral("asc");
    std::shared_ptr<ado::Recordset> m_gridRecordset;

    // OnInitDialog, then the modal run.
    int DoModal();
    void OnInitDialog();

    void LoadCandidateGrid();
    void FormatCandidateGrid();
    // The click on the first cell of a row: "√" or empty, sel := the next number, saved.
    void ToggleRowMark(int x);
    void OnAddRows();     // "添加"
    void OnDiscardMarks(); // "放弃"
    void OnSearchRows();  // "搜"
    void OnHeadClick(int col);
    void OnColResize(int col);

    datagrid::DataGrid *grid() const { return m_grid; }
    datagrid::AdoDataControl *dataControl() const { return m_dataControl; }
    InsertGroupTree *tree() const { return m_tree; }
    QLineEdit *searchBox() const { return m_searchText; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *discardButton() const { return m_discard; }
    QPushButton *searchButton() const { return m_search; }

    // The owner value list with the placeholders of the text: in insert %pr0% .. %pr10%,
    // in mattable and addfil %pr0% .. %pr5%; then %tabl% and %arrange%.
    QString ExpandOwnerValues(const QString &text, int lastValue) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString readSql(const QString &key) const;
    QString ownerValue(int i) const;
    QString candidateSelect() const;
    void requeryAtBookmark();
    bool gridInput(QWidget *target, QEvent *event);
    void showAllColumns();
    void layOut();

    datagrid::AdoDataControl *m_dataControl;
    datagrid::DataGrid *m_grid;
    InsertGroupTree *m_tree;
    QLineEdit *m_searchText;
    QPushButton *m_search;
    QPushButton *m_add;
    QPushButton *m_discard;
    QPushButton *m_exit;
    bool m_hasTree = true;
    bool m_headerAlt = false; // Alt held on the last header click
};
