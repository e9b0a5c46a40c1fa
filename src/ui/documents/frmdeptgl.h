#pragma once

#include "entrywindowbase.h"

struct EntryKind;
class QComboBox;
class QFrame;
class QLineEdit;
class QToolButton;

// The document entry window of the eleven ordinary kinds: one design, configured
// by the kind's row of the entry table. Shows the documents of its kind entered
// on one day, one at a time, and creates, edits, deletes, audits, un-audits and
// prints them. objectName is the kind's window class.
class TFrmDeptGl : public TEntryWindowBase
{
    Q_OBJECT
public:
    explicit TFrmDeptGl(int kind, QWidget* parent = nullptr);
    ~TFrmDeptGl() override;

    const EntryKind& entryKind() const { return *m_kind; }

    // The shown document: header fields as the window holds them and its lines.
    Document shownDocument() const;

    void printTemplate(int index) override;

    // Line editing.
    void addLineButton() override; // an empty line or the picker, by kind
    void barcodeEnter(); // Enter in the barcode field
    void saveGridLayout(); // F12
    void showColumnChooser(); // F11

    // Lines from outside (Excel import): appended, stamped with the current code, not saved.
    void appendImportedLines(const QList<DocumentLine>& lines);

protected:
    void buildHeader(QGroupBox* box) override;
    void buildAboveGrid(QVBoxLayout* root) override;
    void buildFooterButtons(QFrame* footer, QHBoxLayout* layout) override;
    void extendGridMenu(QMenu* menu) override;
    QList<GridColumnDef> designedColumns() const override;
    void applyWindowSettings() override;
    void SetBrowseMode(bool browse) override;
    bool readList(QList<Document>& list) override;
    void showDocumentFields(int index) override;
    void showBlankFields() override;
    void clearForNew() override;
    Document headerFromFields() const override;
    bool validateForSave() override;
    Document documentToSave() const override;
    QString templateName(int index) const override;
    bool printData(ReportDataSet& header, ReportDataSet& lines) const override;
    bool readyToPick() override;
    int entryColumn() const override;
    bool enterInControl(QWidget* w) override;

private:
    void fillLists();
    bool readBarcodeQuantity(double* quantity);
    void focusCounterpart();
    QString counterpartText() const;
    void setCounterpartText(const QString& text);
    void pickClient();

    const EntryKind* m_kind;

    QLineEdit* cbeClient = nullptr; // partner field with a button
    QToolButton* m_clientButton = nullptr;
    QComboBox* cbbClient = nullptr; // departments or depots
    QComboBox* cbbEmpName = nullptr;
    QLineEdit* edtOldCode = nullptr;
    QFrame* m_barcodePanel = nullptr;
    QLineEdit* edtTM = nullptr;
    QLineEdit* edtTMAmount = nullptr;
    QToolButton* sbTM = nullptr;
    QToolButton* sbExcel = nullptr;
};
