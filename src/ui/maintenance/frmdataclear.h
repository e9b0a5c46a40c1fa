#pragma once

#include <QDialog>
#include <QList>
#include <functional>
#include <optional>

class QCheckBox;
class QProgressBar;
class QPushButton;
class TaskRunner;

// The data clearing window (action 105): the nineteen boxes, "确定" and, for the
// built-in administrator, "一键库存清零". The work itself is DataClearing's.
class TFrmDataClear : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmDataClear(QWidget* parent = nullptr);

    // The "密码提示" input box: the typed text, or nullopt when cancelled. Tests replace it.
    using PasswordPrompt
        = std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& prompt)>;
    static void setPasswordPrompt(const PasswordPrompt& prompt);

    QList<QCheckBox*> boxes() const { return m_boxes; }

public slots:
    void btnOKClick();
    void btnQLClick();
    void btnAllClick();
    void btnNoneClick();
    // While work runs: cancels it (until its commit) and the window stays.
    void reject() override;

public:
    bool busy() const;

private:
    void setWorking(bool working);

    QList<QCheckBox*> m_boxes;
    QPushButton* btnQL = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAll = nullptr;
    QPushButton* btnNone = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnCancel = nullptr;
    TaskRunner* m_runner = nullptr;
};
