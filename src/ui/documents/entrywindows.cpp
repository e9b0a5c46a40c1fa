/*
 * Connects the document entry windows to the rest of the application. One function installs the
 * partner-picker and goods-editor hooks and registers a factory for each entry kind: TFrmDeptGl
 * for every EntryKinds kind, and TFrmAssemblyGl for kinds 12 and 13. The other function opens the
 * window that fits one document's code and does not return until that window object is destroyed.
 */
#include "entrywindows.h"

#include "app/appcontext.h"
#include "app/dispformpos.h"
#include "app/messenger.h"
#include "app/sysoptions.h"
#include "app/windowregistry.h"
#include "data/dates.h"
#include "data/querycursor.h"
#include "documents/documentkinds.h"
#include "documents/documentstore.h"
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

void registerEntryWindows()
{
    EntryHooks::setClientPicker([](QWidget* parent, int mode, const QString& current) -> std::optional<QString> {
        return TDlgCltXz::pickPartner(parent, mode, current);
    });
    // The editor opens in its new-from-picker mode. A given code, or the automatic-code option,
    // locks the code box and gives it a distinct background, but the box's text is filled only
    // when a code is given.
    EntryHooks::setGoodsEditor([](QWidget* parent, const QString& autoCode) {
        TFrmGoodEdit edit(TFrmGoodEdit::NewFromPicker, nullptr, parent);
        if (!autoCode.isEmpty() || AppContext::current().opts().autoGoodsCode) {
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
    // These two kinds are the ones TFrmAssemblyGl handles. Their DocumentKind entries are looked
    // up directly, since they are not taken from EntryKinds::all().
    for (int kind : {12, 13}) {
        const DocumentKind* k = DocumentKinds::find(kind);
        WindowRegistry::registerWindow(k->actionCode, k->windowClass, [kind] { return new TFrmAssemblyGl(kind); });
    }
}

bool showEntryDocumentModal(const QString& code, QWidget* parent)
{
    const DocumentKind* dk = DocumentKinds::forCode(code);
    // A code is accepted only when its kind has an EntryKinds entry or is one of the assembly
    // window's kinds.
    if (!dk || (!EntryKinds::find(dk->kind) && !TFrmAssemblyGl::handles(dk->kind)))
        return false;
    DocumentStore store(AppContext::current());
    QDate listDate;
    // The document's entry date becomes the window's list date, so the list opened on first show
    // holds the document and LocateCode can position on it.
    const DocumentStore::Result r = store.listDate(code, listDate);
    if (r == DocumentStore::Failed)
        ShowMess(QueryCursor::openFailText() + QLatin1Char('\n') + store.errorString(), Messenger::Error);
    if (r != DocumentStore::Done)
        return false; // a refusal has been shown
    QPointer<QWidget> w;
    // This check comes first, so the assembly window's kinds never open in TFrmDeptGl.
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
    // Qt::Window makes the widget a top-level window even though it has a parent, and application
    // modality blocks input to every other window while it is open.
    w->setWindowFlag(Qt::Window);
    w->setWindowModality(Qt::ApplicationModal);
    // Centred over the window that opened it and whole on the screen.
    DispFormPos(w, 1);
    w->show();
    // The local loop quits only on QObject::destroyed. Closing the window ends this call only if
    // closing also deletes the widget.
    QEventLoop loop;
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}
