/*
 * Declares the employee edit dialog with New and Edit modes. Beside the text boxes it keeps the
 * picture as bytes plus a path and a changed flag. record and setRecord move an EmployeeRecord out
 * of and into the controls. The accessors expose the controls and the picture data to callers.
 */
#pragma once

#include "masterdata/employeeservice.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class RecordNavigator;

// "员工档案信息": one employee with the picture.
class TfrmEmpEdit : public QDialog
{
    Q_OBJECT
public:
    enum Mode { New, Edit };

    TfrmEmpEdit(Mode mode, RecordNavigator* navigator, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    QLineEdit* codeBox() const { return m_code; }
    QLineEdit* nameBox() const { return m_name; }
    QComboBox* sexBox() const { return m_sex; }
    QComboBox* deptBox() const { return m_dept; }
    QComboBox* dutyBox() const { return m_duty; }
    QPushButton* okButton() const { return m_ok; }
    QLabel* pictureBox() const { return m_picture; }
    QString imagePath() const { return m_imagePath; }
    QByteArray imageBytes() const { return m_image; }

    EmployeeRecord record() const;
    void setRecord(const EmployeeRecord& e);

    bool btnOKClick();
    // "载入图片": the picture viewer with the current picture and path.
    void loadImageClick();
    // "清空显示".
    void clearImageClick();
    void moveTo(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setMode(Mode mode);
    void setPicture(const QByteArray& bytes, const QString& path, bool changed);

    Mode m_mode;
    RecordNavigator* m_navigator;
    // Id of the loaded record; record() sends it only in Edit mode.
    qint64 m_id = 0;
    // Path returned by the picture viewer; empty when there is no picture.
    QString m_imagePath;
    QByteArray m_image;
    // Set only by loading or clearing a picture, and passed on by record() as imageChanged.
    bool m_imageChanged = false;
    QLineEdit* m_code;
    QLineEdit* m_name;
    QComboBox* m_sex;
    QComboBox* m_dept;
    QComboBox* m_duty;
    QLineEdit* m_phone;
    QPlainTextEdit* m_mem;
    QCheckBox* m_flag;
    QCheckBox* m_continue;
    QLabel* m_picture;
    QMenu* m_pictureMenu;
    // Record navigator bar, shown only in Edit mode.
    QWidget* m_navBar;
    QPushButton* m_ok;
};
