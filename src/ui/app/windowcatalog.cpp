#include "windowcatalog.h"

#include "app/appcontext.h"
#include "app/messenger.h"
#include "dispformpos.h"
#include "dlgconnection.h"
#include "documents/entrywindowbase.h"
#include "documents/entrywindows.h"
#include "frmmain.h"
#include "frmmodpass.h"
#include "frmopergl.h"
#include "frmsysinfogl.h"
#include "frmuserinfo.h"
#include "import/frmexcelimport.h"
#include "log/frmoperlog.h"
#include "maintenance/backupservice.h"
#include "maintenance/carryforward.h"
#include "maintenance/clearing.h"
#include "maintenance/frmaccountbeg.h"
#include "maintenance/frmdataback.h"
#include "maintenance/frmdataclear.h"
#include "masterdata/frmcltman.h"
#include "masterdata/frmcodeman.h"
#include "masterdata/frmempman.h"
#include "masterdata/frmgoodgl.h"
#include "masterdata/frmtreecodeman.h"
#include "reports/reportwindows.h"
#include "windowregistry.h"

namespace {
// Modal windows: created, placed, shown and destroyed.
template <class T> void runModalWindow()
{
    T window(TFrmMain::instance());
    DispFormPos(&window, 1);
    window.exec();
}
} // namespace

QString unsavedDocumentQuestion()
{
    return QStringLiteral("当前单据还没有保存，关闭窗口将放弃所做的修改。确定要关闭吗？");
}

void registerProgramWindows()
{
    WindowRegistry::registerHandler(101, [] { runModalWindow<TFrmUserInfo>(); });
    WindowRegistry::registerHandler(102, [] { runModalWindow<TfrmModPass>(); });
    WindowRegistry::registerHandler(103, [] { runModalWindow<TFrmOperGl>(); });
    WindowRegistry::registerHandler(109, [] { runModalWindow<TfrmSysInfoGl>(); });
    // The operation log, an MDI child like the report windows.
    WindowRegistry::registerWindow(113, QStringLiteral("TFrmOperLog"), [] { return new TFrmOperLog; });
    // Backup and restore, and the backup the main window offers at exit.
    WindowRegistry::registerHandler(104, [] { runModalWindow<TFrmDataBack>(); });
    TFrmMain::setExitBackup(
        [](QWidget*) { BackupService::exitBackup(AppContext::current(), &TFrmDataBack::hourglass); });
    // Maintenance: clearing, carry-forward (every child window closed first) and shrink.
    WindowRegistry::registerHandler(105, [] { runModalWindow<TFrmDataClear>(); });
    WindowRegistry::registerHandler(108, [] {
        TFrmMain* main = TFrmMain::instance();
        if (main && !main->closeAllChildren()) {
            // A window kept open (unsaved work): no carry-forward under it.
            ShowMess(CarryForward::windowsOpenText(), Messenger::Warning);
            return;
        }
        runModalWindow<TFrmAccountBeg>();
    });
    WindowRegistry::registerHandler(111, [] { DataClearing(AppContext::current()).shrink(); });
    // The connection settings apply from the next start: after saving them the program ends.
    WindowRegistry::registerHandler(112, [] {
        TFrmMain* main = TFrmMain::instance();
        if (TDlgConnection::run(main) && main)
            main->endProgram();
    });

    // Master data. The list windows report their row count in the third status panel.
    auto showCount = [](const QString& text) {
        if (TFrmMain* m = TFrmMain::instance())
            m->setStatusPanelText(2, text);
    };
    // Employees.
    WindowRegistry::registerWindow(201, QStringLiteral("TfrmEmpMan"), [showCount] {
        auto* w = new TfrmEmpMan;
        QObject::connect(w, &TfrmEmpMan::countChanged, w, showCount);
        return w;
    });

    WindowRegistry::registerWindow(203, QStringLiteral("TFrmGoodGl"), [showCount] {
        auto* w = new TFrmGoodGl;
        QObject::connect(w, &TFrmGoodGl::countChanged, w, showCount);
        return w;
    });
    WindowRegistry::registerHandler(204, [] { TFrmCodeMan::execute(TFrmMain::instance()); });
    WindowRegistry::registerHandler(205, [] { TFrmTreeCodeMan::showMaintenance(TFrmMain::instance()); });
    // Suppliers and clients share one window, switched to the kind of the action.
    auto partners = [showCount](int kind) {
        auto* w
            = qobject_cast<TfrmCltMan*>(TFrmMain::instance()->openOrRaise(QStringLiteral("TfrmCltMan"), [showCount] {
                  auto* created = new TfrmCltMan;
                  QObject::connect(created, &TfrmCltMan::countChanged, created, showCount);
                  return created;
              }));
        if (w)
            w->setKind(kind);
    };
    WindowRegistry::registerHandler(
        202, [partners] { partners(PartnerService::Supplier); }, QStringLiteral("TfrmCltMan"));
    WindowRegistry::registerHandler(
        206, [partners] { partners(PartnerService::Client); }, QStringLiteral("TfrmCltMan"));

    // Document entry: the eleven ordinary kinds.
    registerEntryWindows();
    // A document being entered or edited is not dropped unasked when its window
    // closes (its 退出 is off then, but the frame's close box, 窗体 → 关闭 and the
    // closing of every child are not).
    TFrmMain::setChildCloseCheck([](QWidget* window) {
        const auto* entry = qobject_cast<TEntryWindowBase*>(window);
        return !entry || entry->isBrowsing()
            || ShowMess(unsavedDocumentQuestion(), Messenger::Question) == Messenger::Yes;
    });

    // Import from Excel: goods (106), clients (107), suppliers (110) and the entry windows' "Excel导入".
    TfrmExcelImport::registerAll();

    // Reports and document queries: one frame, configured by their catalog rows.
    ReportWindows::registerAll();
}
