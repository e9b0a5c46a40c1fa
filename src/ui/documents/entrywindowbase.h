#pragma once

#include "data/rowset.h"

#include "documents/document.h"
#include "goodpickertarget.h"

#include <QDate>
#include <QList>
#include <QMenu>
#include <QWidget>

struct DocumentKind;
struct GridColumnDef;
class DataGrid;
class QAction;
class QBoxLayout;
class QComboBox;
class QDateEdit;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ReportDataSet;

// What sets one entry window design apart from the other: fixed when the window is made.
struct EntryWindowTraits
{
    bool doubleClickEdits = true; // a double-click on the line grid is "修改"
    bool roundedNegative = true; // a line is drawn as negative when its quantity rounds below 0
    bool gridFooter = true; // the line grid has a footer row
    bool footerFollowsState = true; // the footer panel is enabled only while editing
    bool countCells = true; // the book and counted quantities recalculate a line
    bool codeColumnPicks = false; // the goods-code column opens the picker too
    bool missingCodeShowsFirst = false; // a code no longer listed leaves the first document shown
    int positionAfterAudit = 2; // the list position after (un)audit: 1 first, 2 the audited code
    QString lineNoun = QStringLiteral("货品"); // in the question before a line is removed
};

// The design the document entry windows share: tool bar, title row, header
// group, line grid, footer, the list of one entry date with its navigation,
// browse and edit states, the life cycle and the keys. A window supplies its
// header, its list and what it writes through the hooks below. objectName is
// the kind's window class.
class TEntryWindowBase : public QWidget, public GoodPickerTarget
{
    Q_OBJECT
public:
    ~TEntryWindowBase() override;

    const DocumentKind& documentKind() const { return *m_docKind; }
    int kind() const;

    // Set by whoever opens the window: the code to position on when the list is first opened.
    QString LocateCode;
    void setListDate(const QDate& date);
    QDate listDate() const { return m_listDate; }

    bool isBrowsing() const { return m_browse; }
    bool isEditingExisting() const { return m_editFlag; }
    QString currentCode() const { return m_curCode; }
    // The documents of the list (headers), and the one shown (-1 none).
    const QList<Document>& billList() const { return m_list; }
    int currentIndex() const { return m_cur; }
    // The line grid (DBGridEh1) and the lines it holds, in grid order.
    DataGrid* lineGrid() const { return m_grid; }
    int lineCount() const;
    DocumentLine line(int row) const;
    QList<DocumentLine> lines() const;

    // The print and design entries' captions.
    QString printCaption(int i) const;
    QString designCaption(int i) const;

    // Life cycle (the tool bar's buttons run these).
    void tbNewClick();
    void tbEditClick();
    void tbDelClick();
    void tbSaveClick();
    void tbCancelClick();
    void tbCheckClick();
    void tbFcheckClick();
    void tbFirstClick();
    void tbPriorClick();
    void tbNextClick();
    void tbLastClick();
    virtual void printTemplate(int index) = 0;
    void designTemplate(int index);

    // Line editing.
    void addLine(); // F9: an empty line
    virtual void addLineButton() = 0; // "增行"
    void deleteLine(); // F10 and "删行"
    void openGoodPicker(); // component mode
    void gridEnter(); // Enter in the line grid

    // GoodPickerTarget
    Document pickerDocument() const override;
    bool addPickedGood(const QString& goodsCode) override;

protected:
    TEntryWindowBase(const DocumentKind& kind, const EntryWindowTraits& traits, QWidget* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Builds the window; the subclass's constructor calls it, so the hooks reach the subclass.
    void buildUi();
    // The header's grid with the code field, document date and depot drop-down, made first in every header.
    QGridLayout* buildCommonHeaderFields(QGroupBox* box);
    struct HeaderCell
    {
        QString caption;
        QWidget* field;
    };
    // Captioned fields in the header's grid from row `row` on, three to a row.
    static void addHeaderRows(QGridLayout* g, int row, const QList<HeaderCell>& cells);
    // The remark in row `row` over `memoSpan` columns, and the buttons that add and
    // remove lines in `buttons`, which the caller places.
    void buildRemark(QGridLayout* g, QGroupBox* box, int row, int memoSpan, int memoHeight, QBoxLayout* buttons,
        const QString& addCaption, const QString& delCaption);
    // Adds an entry to the grid's popup menu, enabled in edit state only, with its shortcut.
    template <typename Slot> QAction* addGridAction(const QString& caption, Qt::Key key, const char* name, Slot slot)
    {
        return setUpGridAction(m_gridMenu->addAction(caption, this, slot), key, name);
    }
    // A text field with a trailing "…" button named after it (name + "Button").
    static QWidget* editWithButton(QWidget* parent, const QString& name, QLineEdit*& edit, QToolButton*& button);
    static void setReadOnlyColour(QLineEdit* e, bool readOnly = true);

    virtual void SetBrowseMode(bool browse);
    void OpenBillList(int positionMode, const QString& code = {}, qint64 id = 0);
    void ShowCurrentBill();
    void setGridEditable(bool editable);
    void setLines(const QList<DocumentLine>& lines);
    virtual int appendLine(const DocumentLine& line = DocumentLine());
    // Writes the fields of a line that differ from what the row holds.
    void updateLine(int row, const DocumentLine& line);
    // The header fields every window writes alike.
    Document commonHeader() const;
    QString operName() const;
    // The depots the operator may use, for the depot drop-downs.
    static QStringList permittedDepots();
    // Checks before saving, each showing its message and focusing the field it refuses.
    bool depotChosen();
    bool entryDateReadable();

    // Hooks.
    virtual void buildHeader(QGroupBox* box) = 0;
    virtual void buildAboveGrid(QVBoxLayout*) { }
    virtual void buildFooterButtons(QFrame*, QHBoxLayout*) { }
    virtual void extendGridMenu(QMenu*) { }
    virtual QList<GridColumnDef> designedColumns() const = 0;
    virtual void applyWindowSettings() { } // when first shown, after the grid's formats
    // The list of the list date (false on a database error: the previous list stays).
    virtual bool readList(QList<Document>& list) = 0;
    // The window's own header fields for list document `index`, or blank.
    virtual void showDocumentFields(int index) = 0;
    virtual void showBlankFields() = 0;
    virtual void clearForNew() { } // a new document's header, before it is shown blank
    virtual Document headerFromFields() const = 0;
    virtual bool validateForSave() = 0;
    virtual Document documentToSave() const = 0;
    virtual QString templateName(int index) const = 0;
    virtual bool printData(ReportDataSet& header, ReportDataSet& lines) const = 0;
    // The print rows a core service read, as the report engine takes them.
    static ReportDataSet dataSet(const RowSet& rows);
    virtual void preparePickedLine(DocumentLine&) const { }
    virtual bool readyToPick() { return true; }
    // The column a line is begun in and returned to.
    virtual int entryColumn() const = 0;
    // Enter in a control the window handles itself; true when handled.
    virtual bool enterInControl(QWidget*) { return false; }

    const DocumentKind* m_docKind;
    const EntryWindowTraits m_traits;
    bool m_browse = true;
    bool m_editFlag = false;
    bool m_shown = false;
    QString m_curCode;
    QDate m_listDate;
    QList<Document> m_list;
    int m_cur = -1;
    QString m_codeBeforeNew; // the document shown when "新增" was pressed; "取消" goes back to it

    DataGrid* m_grid = nullptr;
    QWidget* m_toolBar = nullptr;
    QToolButton *tbNew = nullptr, *tbEdit = nullptr, *tbDel = nullptr, *tbFirst = nullptr, *tbPrior = nullptr,
                *tbNext = nullptr, *tbLast = nullptr, *tbSave = nullptr, *tbCancel = nullptr, *tbCheck = nullptr,
                *tbFcheck = nullptr, *tbPrint = nullptr, *tbSet = nullptr, *tbExit = nullptr;
    QList<QAction*> m_printEntries, m_designEntries;
    int m_printDefault = 0;

    QLabel* m_title = nullptr;
    QDateEdit* m_dtpDate = nullptr;
    QLabel* m_lblCheck = nullptr;
    QGroupBox* m_header = nullptr;
    QLineEdit* edtCode = nullptr;
    QDateEdit* dtpMakeDate = nullptr;
    QComboBox* cbbDepot = nullptr;
    QPlainTextEdit* Mem = nullptr;
    QPushButton* m_btnAddLine = nullptr;
    QPushButton* m_btnDelLine = nullptr;
    QFrame* m_footerPanel = nullptr;
    QLineEdit* edtMaker = nullptr;
    QLineEdit* edtAuditer = nullptr;
    QLineEdit* edtDate = nullptr;
    QMenu* m_gridMenu = nullptr;
    QList<QAction*> m_gridActions;
    int m_acceptedRow = -1;
    DocumentLine m_acceptedLine;

private:
    void buildToolBar(QWidget* bar);
    void applyShowSettings();
    void lineCellEdited(int row, const QString& field);
    // The current line as last accepted: an edit the value rule refuses puts
    // the cell back to what it held here.
    void rememberLine(int row);
    void refreshAfterAudit(int result, const QString& code);
    // True, with the message shown, when the shown document is audited.
    bool refusedAsAudited(const QString& text) const;
    void enableBack(bool enabled);
    void enableOn(bool enabled);
    QAction* setUpGridAction(QAction* a, Qt::Key key, const char* name);
};
