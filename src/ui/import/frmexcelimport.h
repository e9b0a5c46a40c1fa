#pragma once

#include "import/importmapping.h"
#include "import/importservice.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class TaskRunner;
class ImportRowsModel;
class QWidget;
class TFrmDeptGl;
class WorkbookReader;

// "Excel 数据导入": the four-page wizard that reads one sheet of a workbook, maps
// its columns by the stored mapping (changes hold for this import only), lets
// the operator correct the rows, and then imports suppliers, clients or goods
// with their opening stock, or hands the rows to an entry window as lines.
class TfrmExcelImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExcelImport(int targetType, QWidget* parent = nullptr);
    ~TfrmExcelImport() override;

    // Document lines go to this window (target types 10 to 31).
    void setEntryWindow(TFrmDeptGl* window);

    int targetType() const { return m_target->type; }
    int step() const { return m_step; }
    // "下一步" / "完成" and "上一步".
    void nextClick();
    void priorClick();

    // The sample workbook of the target type beside the program.
    QString samplePath() const;
    // Where the samples are looked for instead of the program's folder (tests); empty restores it.
    static void setSampleFolder(const QString& folder);

    // The preview's popup: "批量修改当前所选列" on a column, "删除当前指定所选行".
    void N1Click(int column);
    void N2Click();
    // The rows of the preview grid as they stand.
    ImportPreview previewRows() const;
    const ImportSheet& sheet() const { return m_sheet; }

    // Opens the wizard modally; true when it closed confirmed.
    static bool run(int targetType, QWidget* parent, TFrmDeptGl* entry = nullptr);
    // Actions 106, 107 and 110 and the entry windows' "Excel导入".
    static void registerAll();

    static QString noFileText() { return QStringLiteral("请选择要导入的excel源文件！"); }
    static QString noSampleText() { return QStringLiteral("例子Excel文件不存在，请检查！"); }
    static QString notEditingText() { return QStringLiteral("请先新增或修改单据，再导入Excel数据！"); }

public slots:
    // "取  消": closes cancelled; while a long step runs it stops that step first.
    void reject() override;

private:
    void buildUi();
    QWidget* buildPrepare();
    QWidget* buildSource();
    QWidget* buildMapping();
    QWidget* buildPreview();
    void showStep();
    void showPage(int page);
    bool openWorkbook();
    void readSheet(int index);
    // Runs work on a worker thread; false with *error (empty when the operator gave up).
    bool runReader(const std::function<bool(QString*)>& work, QString* error);
    void loadMapping();
    ImportMapping mappingFromGrid() const;
    void buildPreviewRows();
    void finish();
    // A read, the preview or the import is running.
    bool busy() const;
    void openSample();
    void chooseFile();

    const ImportTarget* m_target;
    int m_step = 0;
    QPointer<TFrmDeptGl> m_entry;
    QString m_path;
    QStringList m_sheetNames;
    ImportSheet m_sheet;
    QString m_sheetError; // why the chosen sheet has no rows to import
    ImportMapping m_mapping;
    std::shared_ptr<WorkbookReader> m_reader;
    bool m_busy = false; // the workbook is being read

    QTabWidget* PageControl1 = nullptr;
    QLineEdit* edtSample = nullptr;
    QPushButton* btnOpenSample = nullptr;
    QLineEdit* edtFileName = nullptr;
    QPushButton* btnOpenFile = nullptr;
    QComboBox* cbbSheet = nullptr;
    QTableView* gridSheet = nullptr;
    QTableWidget* gridMapping = nullptr;
    QWidget* pnlDepot = nullptr;
    QComboBox* cbbDepot = nullptr;
    QTableView* gridPreview = nullptr;
    ImportRowsModel* m_sheetRows = nullptr;
    ImportRowsModel* m_previewRows = nullptr;
    // The preview and the import run on its worker; 取  消 and closing stop them.
    TaskRunner* m_runner = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnPrior = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancel = nullptr;
};
