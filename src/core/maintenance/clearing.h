#pragma once

#include "app/servicecontext.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Data clearing, the stock zeroing and the database shrink. Each of them either
// happens whole or not at all: clearing and zeroing run in one transaction that
// holds the stock lock (document saves wait for it), and a failing statement
// rolls everything back. Questions and results go through ShowMess.
class DataClearing
{
public:
    // One check box of the clearing window, in the order the boxes are processed.
    struct Box
    {
        QString name; // CheckBox1 ... CheckBox19
        QString caption;
        bool document; // true: the documents of `kind`; false: master data
        int kind; // document kind (document boxes)
        QStringList statements; // what a master-data box deletes
    };
    static const QList<Box>& boxes();
    // Index of a box by its caption or its name; -1 when none.
    static int boxIndex(const QString& captionOrName);

    explicit DataClearing(const ServiceContext& ctx);

    // "确定": asks, then deletes what the ticked boxes (indexes into boxes())
    // name, in one transaction. A document box deletes the headers of its kind and
    // the lines of exactly those headers; lines left without a header are deleted
    // too. With a valid `before`, only documents dated before that day go.
    // Done (success shown), Refused (the question was answered no), Failed
    // (rolled back, failText() shown with the database's reason under it),
    // Forbidden (no right to action 105, refusal shown; nothing asked).
    ServiceResult clear(const QList<int>& ticked, const QDate& before = QDate());
    // clear() in two parts, for a window that clears on a worker thread (which
    // cannot ask): the right and the question on the window's thread (Done: go
    // ahead; otherwise as clear() answers), then the deletion, unasked.
    ServiceResult askClear();
    ServiceResult clearAsked(const QList<int>& ticked, const QDate& before = QDate());

    // "一键库存清零" (action 105): checks the operator's password (AdminConfirm), asks, then
    // deletes every opening stock and document and sets every good's opening
    // quantity to 0 in one transaction. progress gets 2, 6, 8 and 10 as the
    // statements are done. Done (no message), Forbidden (no right to action
    // 105: refusal shown), Refused (wrong password: refusal shown; or the
    // question answered no), Failed (rolled back, the database's message shown).
    ServiceResult zeroStock(const QString& password, const std::function<void(int)>& progress = {});
    // zeroStock() in two parts, as clear(): the right, the password and the
    // question first (Done: go ahead), then the zeroing, unasked.
    ServiceResult askZeroStock(const QString& password);
    ServiceResult zeroStockAsked(const std::function<void(int)>& progress = {});

    // Action 111: VACUUM. Done ("数据压缩成功！") or Failed ("数据压缩失败！" with
    // the database's reason under it); Forbidden without the right to action 111.
    ServiceResult shrink();

    QString errorString() const { return m_error; }
    // Asked between the steps of clear() and zeroStock() while nothing is
    // committed (a run on a worker thread): true rolls everything back, and the
    // answer is Refused with cancelledText(). Without one a run on a worker
    // asks its own run; a worker's cancel always counts until the commit.
    void setCancelCheck(const std::function<bool()>& cancelled) { m_cancelled = cancelled; }
    static QString cancelledText() { return QStringLiteral("操作已取消，数据未作任何改动。"); }

    static QString confirmText();
    static QString successText() { return QStringLiteral("数据清理成功！"); }
    static QString failText() { return QStringLiteral("操作失败，请检查连接..."); }
    static QString zeroTitle();
    static QString zeroPrompt();
    static QString zeroRefusedText();
    static QString zeroConfirmText();
    static QString shrinkDoneText() { return QStringLiteral("数据压缩成功！"); }
    static QString shrinkFailText() { return QStringLiteral("数据压缩失败！"); }
    // A fixed failure text with the database's reason on the line under it.
    static QString withReason(const QString& fixed, const QString& reason);
    static QString note()
    {
        return QStringLiteral("    清理掉不需要的数据，及测试数据，数据被清理将不能恢复，请做好备份");
    }

private:
    bool run(const QString& sql, const QVariantMap& params = {}, int* rows = nullptr);
    // Logs every document the headers clause selects (on DepotM) as deleted,
    // with its full state, before the statements delete it; *count gets how many.
    bool logDocuments(const QString& which, const QVariantMap& params, const QString& how, int* count);

    // False (and the run marked cancelled) once the cancel check says so.
    bool goOn();
    // The last goOn() before the commit: on a worker, from here a cancel no
    // longer stops the run.
    bool mayCommit();

    ServiceContext m_ctx;
    QString m_error;
    std::function<bool()> m_cancelled;
    bool m_wasCancelled = false;
};
