#include "entrywindows.h"

#include "app/dispformpos.h"
#include "app/sysoptions.h"
#include "app/windowregistry.h"
#include "data/datamodule.h"
#include "data/dates.h"
#include "documents/documentkinds.h"
#include "documents/entrykinds.h"
#include "entryhooks.h"
#include "frmassemblygl.h"
#include "frmdeptgl.h"
#include "masterdata/dlgcltxz.h"
#include "masterdata/frmgoodedit.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QSqlQuery>

void registerEntryWindows()
{
    EntryHooks::setClientPicker([](QWidget* parent, int mode, const QString& current) -> std::optional<QString> {
        return TDlgCltXz::pickPartner(parent, mode, current);
    });
    EntryHooks::setGoodsEditor([](QWidget* parent, const QString& autoCode) {
        TFrmGoodEdit edit(TFrmGoodEdit::NewFromPicker, nullptr, parent);
        if (!autoCode.isEmpty() || SysOptions::current().autoGoodsCode) {
            QLineEdit* code = edit.codeBox();
            if (!autoCode.isEmpty())
                code->setText(autoCode);
            QPalette p = code->palette();
            p.setColor(QPalette::Base, QColor(0xA3, 0x95, 0xF2));
            code->setPalette(p);
            code->setReadOnly(true);
        }
        DispFormPos(&edit, 1);
        edit.exec();
    });
    for (const EntryKind& k : EntryKinds::all()) {
        const int kind = k.kind;
        WindowRegistry::registerWindow(k.base().actionCode, k.windowClass(), [kind] { return new TFrmDeptGl(kind); });
    }
    for (int kind : {12, 13}) {
        const DocumentKind* k = DocumentKinds::find(kind);
        WindowRegistry::registerWindow(k->actionCode, k->windowClass, [kind] { return new TFrmAssemblyGl(kind); });
    }
}

bool showEntryDocumentModal(const QString& code, QWidget* parent)
{
    const DocumentKind* dk = DocumentKinds::forCode(code);
    if (!dk || (!EntryKinds::find(dk->kind) && !TFrmAssemblyGl::handles(dk->kind)))
        return false;
    QSqlQuery q(dm().db());
    if (!dm().OpenQry(q, QStringLiteral("select F_Date from DepotM where F_Code = :code"),
            {{QStringLiteral("code"), code.trimmed()}})
        || !q.next())
        return false;
    const QDate listDate = Dates::toDate(q.value(0));
    q.finish();
    QPointer<QWidget> w;
    if (TFrmAssemblyGl::handles(dk->kind)) {
        auto* a = new TFrmAssemblyGl(dk->kind, parent);
        a->LocateCode = code.trimmed();
        a->setListDate(listDate);
        w = a;
    } else {
        auto* e = new TFrmDeptGl(dk->kind, parent);
        e->LocateCode = code.trimmed();
        e->setListDate(listDate);
        w = e;
    }
    w->setWindowFlag(Qt::Window);
    w->setWindowModality(Qt::ApplicationModal);
    // Centred over the window that opened it and whole on the screen.
    DispFormPos(w, 1);
    w->show();
    QEventLoop loop;
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}
