#pragma once

#include "app/servicecontext.h"

#include <QDate>
#include <QString>
#include <functional>

// Period-end carry-forward: the stock of every good in every depot up to a date
// becomes its new opening stock (t_begDept), and the documents dated on or
// before that date are deleted with their lines.
//
// It runs in one transaction under the stock lock, so document saves of other
// workstations wait for it and are either wholly counted in the new opening
// stock (and deleted) or wholly after it: nothing is lost or counted twice.
// Lines are attributed to depots by the line classes of the working tables,
// every good is carried (stopped ones too), so the stock on hand of every depot
// and good is the same before and after.
//
// Values: costing method 0 the good's reference price × quantity, 2 the summed
// value (unchanged), 1 the average unit value of the opening stock and the
// receipts up to the date × quantity. The unit price is the value over the
// quantity (a zero quantity divides by 1), so a second run on the same date
// writes the same rows again.
class CarryForward
{
public:
    explicit CarryForward(const ServiceContext& ctx);

    // The computation and the deletions, without questions; progress gets the
    // steps 1 to 4 of the window as they are done (4 after the commit). Done,
    // Failed (rolled back, errorString() says why), Forbidden (no right to
    // action 108, refusal shown).
    ServiceResult run(const QDate& date, const std::function<void(int)>& progress = {});

    // "确定": asks, runs, and shows "数据升级成功！" after the commit, or the
    // database's message (kind 3). Refused when the question was answered no;
    // Forbidden (refusal shown) without action 108, before the question.
    ServiceResult execute(const QDate& date, const std::function<void(int)>& progress = {});
    // execute()'s refusal and question alone, for a window that runs on a
    // worker thread (which cannot ask): Done when the run may go ahead.
    ServiceResult ask();

    QString errorString() const { return m_error; }
    // Asked between the steps while nothing is committed (a run on a worker
    // thread): true rolls everything back; run() then answers Refused with
    // cancelledText(). Without one a run on a worker asks its own run; a
    // worker's cancel always counts until the commit.
    void setCancelCheck(const std::function<bool()>& cancelled) { m_cancelled = cancelled; }
    static QString cancelledText() { return QStringLiteral("数据结转已取消，数据未作任何改动。"); }

    static QString confirmText();
    static QString doneText() { return QStringLiteral("数据升级成功！"); }
    // An open window kept its unsaved work: the carry-forward does not start.
    static QString windowsOpenText()
    {
        return QStringLiteral("有窗口中的单据尚未保存，未能关闭，不能进行数据结转！请先保存或取消该单据。");
    }
    static QString note()
    {
        return QStringLiteral(
            "    数据结转时，应该停止所有电脑对本软件的操作，对于结转过程中所录入数据的丢失，本公司不承担任何责任！");
    }

private:
    bool exec(const QString& sql, const QVariantMap& params = {}, int* rows = nullptr);

    ServiceContext m_ctx;
    QString m_error;
    std::function<bool()> m_cancelled;
};
