#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

// Runs `check` on the first visible modal window that appears, then rejects it
// (a dialog) or closes it. settleMs lets the window finish painting and filling
// first; `ignore` passes over windows that are not the one awaited.
class ModalWatcher : public QObject
{
public:
    explicit ModalWatcher(
        std::function<void(QWidget*)> check, int settleMs = 0, std::function<bool(const QWidget*)> ignore = {})
        : m_check(std::move(check))
        , m_ignore(std::move(ignore))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this, settleMs] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || (m_ignore && m_ignore(w)))
                return;
            m_timer.stop();
            m_seen = true;
            if (settleMs > 0)
                QTest::qWait(settleMs);
            m_check(w);
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        });
        m_timer.start();
    }
    bool seen() const { return m_seen; }

private:
    std::function<void(QWidget*)> m_check;
    std::function<bool(const QWidget*)> m_ignore;
    QTimer m_timer;
    bool m_seen = false;
};
