#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QTreeView;

// The folder picker: a drive list, a folder tree and the chosen folder.
class TDlgSelectPath : public QDialog
{
    Q_OBJECT
public:
    explicit TDlgSelectPath(QWidget* parent = nullptr);

    // Opens at `start`: its drive, and the folder itself when it exists.
    void setStart(const QString& start);
    // The folder shown under "路径名：".
    QString selectedPath() const;

    // Runs the picker; the chosen folder (trimmed) on "确定", nullopt on "取消".
    // A hook answers in place of the dialog (tests).
    using Hook = std::function<std::optional<QString>(const QString& start)>;
    static std::optional<QString> choose(QWidget* parent, const QString& start);
    static void setHook(const Hook& hook);

private:
    void driveChanged(int index);
    void folderSelected();

    QComboBox* DriveComboBox1;
    QTreeView* DirectoryListBox1;
    QLabel* lblPath;
    QFileSystemModel* m_model;
};
