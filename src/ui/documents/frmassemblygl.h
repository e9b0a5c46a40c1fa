#pragma once

#include "documents/document.h"
#include "goodpickertarget.h"

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QWidget>
#include <optional>

struct DocumentKind;
class DataGrid;
class NumberEdit;
class QAction;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class ReportDataSet;
class ReportEngine;

// The assembly (kind 12) and dismantling (kind 13) entry window: one design,
// configured by the kind. The product is entered in the header and saved as the
// document's product line; the components are the line grid. Shows the
// documents of its kind entered on one day, one at a time. objectName is the
// kind's window class.
class TFrmAssemblyGl : public QWidget, public GoodPickerTarget
{
    Q_OBJECT
public:
    explicit TFrmAssemblyGl(int kind, QWidget* parent = nullptr);
    ~TFrmAssemblyGl() override;

    static bool handles(int kind) { return kind == 12 || kind == 13; }

    int kind() const { return m_kindCode; }
    const DocumentKind& documentKind() const { return *m_kind; }
    bool isDismantling() const { return m_kindCode == 13; }

    // Set by whoever opens the window: the code to position on when the list is first opened.
    QString LocateCode;
    void setListDate(const QDate& date);
    QDate listDate() const { return m_listDate; }

    bool isBrowsing() const { return m_browse; }
    bool isEditingExisting() const { return m_editFlag; }
    QString currentCode() const { return m_curCode; }
    // The codes of the documents in the list, and the one shown (-1 none).
    QStringList listCodes() const;
    int currentIndex() const { return m_cur; }

    // The product as the header holds it now; nullopt when a number field holds text that is not a number.
    std::optional<DocumentLine> headerProduct() const;
    DataGrid* lineGrid() const { return m_grid; }
    int lineCount() const;
    DocumentLine line(int row) const;
    QList<DocumentLine> lines() const;

    // Template i (0, 1, 2) of the kind, and the print and design entries' captions.
    QString templateName(int i) const;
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
    void printTemplate(int index);
    void designTemplate(int index);
    // The engine a print entry would preview, without showing it. False when
    // there is nothing to print or the template cannot be loaded.
    bool printEngine(int index, ReportEngine& engine);

    // Line editing.
    void addLine(); // F9: an empty line
    void addLineButton(); // "增行"
    void deleteLine(); // F10 and "删行"
    void openGoodPicker(); // component mode
    void openProductPicker(); // product mode
    void gridEnter(); // Enter in the line grid

    // GoodPickerTarget
    Document pickerDocument() const override;
    bool addPickedGood(const QString& goodsCode) override;
    void setPickedProduct(const QSqlRecord& good) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildUi();
    void buildToolBar(QWidget* bar);
    void buildHeader(QGroupBox* box);
    void fillDepots();
    void applyShowSettings();
    void SetBrowseMode(bool browse);
    QString listSql(bool oneDocument) const;
    void OpenBillList(int positionMode, const QString& code = {}, qint64 id = 0);
    void ShowCurrentBill();
    void showBlankProduct();
    void loadLines(const QString& code);
    void setGridEditable(bool editable);
    int appendLine(const DocumentLine& line = DocumentLine());
    void updateLine(int row, const DocumentLine& line);
    void lineCellEdited(int row, const QString& field);
    void productNumberEdited();
    Document headerFromFields() const;
    void setDepotText(QComboBox* box, const QString& text);
    bool printData(ReportDataSet& header, ReportDataSet& lines) const;
    QString operName() const;

    int m_kindCode;
    const DocumentKind* m_kind;
    bool m_browse = true;
    bool m_editFlag = false;
    bool m_shown = false;
    QString m_curCode;
    QDate m_listDate;
    QList<QSqlRecord> m_list; // the documents of the list date with their product line
    int m_cur = -1;
    QString m_codeBeforeNew;
    QString m_productOrigin; // F_Address of the product line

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
    QComboBox* cbbDepot = nullptr; // product depot
    QComboBox* cbbDept = nullptr; // components depot
    QLineEdit* cbeGoodCode = nullptr;
    QToolButton* m_goodCodeButton = nullptr;
    QLineEdit* edtGoodName = nullptr;
    QLineEdit* edtspec = nullptr;
    QLineEdit* edtUnit = nullptr;
    QLineEdit* edttype = nullptr;
    NumberEdit* cePrice = nullptr;
    NumberEdit* rceAmount = nullptr;
    NumberEdit* ceTotalPrice = nullptr;
    QPlainTextEdit* Mem = nullptr;
    QPushButton* m_btnAddLine = nullptr;
    QPushButton* m_btnDelLine = nullptr;
    QLineEdit* edtMaker = nullptr;
    QLineEdit* edtAuditer = nullptr;
    QLineEdit* edtDate = nullptr;
    QMenu* m_gridMenu = nullptr;
    QAction *m_actAddLine = nullptr, *m_actDelLine = nullptr;
};
