#pragma once

#include "entrywindowbase.h"

#include <QSqlRecord>
#include <optional>

class NumberEdit;
class QComboBox;
class QLineEdit;
class QToolButton;
class ReportEngine;

// The assembly (kind 12) and dismantling (kind 13) entry window: one design,
// configured by the kind. The product is entered in the header and saved as the
// document's product line; the components are the line grid. Shows the
// documents of its kind entered on one day, one at a time. objectName is the
// kind's window class.
class TFrmAssemblyGl : public TEntryWindowBase
{
    Q_OBJECT
public:
    explicit TFrmAssemblyGl(int kind, QWidget* parent = nullptr);
    ~TFrmAssemblyGl() override;

    static bool handles(int kind) { return kind == 12 || kind == 13; }

    bool isDismantling() const { return kind() == 13; }

    // The codes of the documents in the list.
    QStringList listCodes() const;

    // The product as the header holds it now; nullopt when a number field holds text that is not a number.
    std::optional<DocumentLine> headerProduct() const;

    // Template i (0, 1, 2) of the kind.
    QString templateName(int i) const override;

    void printTemplate(int index) override;
    // The engine a print entry would preview, without showing it. False when
    // there is nothing to print or the template cannot be loaded.
    bool printEngine(int index, ReportEngine& engine);

    void addLineButton() override;
    void openProductPicker(); // product mode

    // GoodPickerTarget
    Document pickerDocument() const override;
    void setPickedProduct(const QSqlRecord& good) override;

protected:
    void buildHeader(QGroupBox* box) override;
    QList<GridColumnDef> designedColumns() const override;
    bool readList(QList<Document>& list) override;
    void showDocumentFields(int index) override;
    void showBlankFields() override;
    Document headerFromFields() const override;
    bool validateForSave() override;
    Document documentToSave() const override;
    bool printData(ReportDataSet& header, ReportDataSet& lines) const override;
    int appendLine(const DocumentLine& line = DocumentLine()) override;
    void preparePickedLine(DocumentLine& line) const override;
    int entryColumn() const override;

private:
    void fillDepots();
    void productNumberEdited();
    // The product's good: code and name under the record's field names, type, specification, unit and origin.
    void showProductGood(const QSqlRecord& r, const char* codeField, const char* nameField);
    void setDepotText(QComboBox* box, const QString& text);

    QList<QSqlRecord> m_records; // the documents of the list with their product line, as m_list
    QString m_productOrigin; // F_Address of the product line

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
};
