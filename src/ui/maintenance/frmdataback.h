#pragma once

#include <QDialog>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TaskRunner;

// The backup window (action 104): backs up on demand, restores a chosen backup
// and keeps the backup folder and the exit-time backup schedule.
class TFrmDataBack : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmDataBack(QWidget* parent = nullptr);

    static QString captionText() { return QStringLiteral("系统备份及恢复"); }
    static QString restoringCaption() { return QStringLiteral("正在恢复数据...."); }
    static QString afterRestoreCaption() { return QStringLiteral("数据备份及恢复"); }
    static QString noteText() { return QStringLiteral("注意：路径指的是数据库所在机器上的目录"); }
    static QString restoringNoteText() { return QStringLiteral("正在恢复数据，其他窗口须等待恢复完成……"); }

    // The schedule chosen in "自动备份" (0 to 3).
    int scheduleIndex() const;
    void setScheduleIndex(int index);

    // The open dialog of "恢复"; a hook answers in its place (tests): the file,
    // or empty for "cancelled".
    using OpenHook = std::function<QString(const QString& startDir, const QString& filter)>;
    static void setOpenHook(const OpenHook& hook);
    // What "yes, restart" does: by default the program ends (the operator starts it again).
    using EndProgram = std::function<void()>;
    static void setEndProgram(const EndProgram& end);

    // The hourglass cursor on and off, around a backup.
    static void hourglass(bool on);

    // A backup or a restore is running on its worker.
    bool busy() const;

public slots:
    void SpeedButton1Click(); // the folder button
    void BackDataClick();
    void RecoverDataClick();
    void btnOkClick();
    // While work runs: cancels it (until its commit) and the window stays.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The buttons that start work are off while work runs.
    void setWorking(bool working);

    QLineEdit* edtBackPath;
    QGroupBox* RadioGroup1;
    QButtonGroup* m_schedule;
    QPushButton* BackData;
    QPushButton* RecoverData;
    QPushButton* btnOk;
    QToolButton* SpeedButton1;
    QProgressBar* ProgressBar1;
    QPushButton* btnCancel;
    QLabel* lblRestoring;
    TaskRunner* m_runner;
    bool m_loaded = false;
};
