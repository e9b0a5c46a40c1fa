#pragma once

#include "reports/reportcatalog.h"
#include "reports/reportfilter.h"

#include <QDate>
#include <QFrame>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TickDateEdit;
namespace DocumentQueries {
struct Window;
}

// The filter panel of a report window ("Panel1"): the boxes of the window's
// catalog row, each behind its label, three to a row, then its radio groups and
// tick box. It fills its lists through the look-up service for the operator of
// the window's context, opens the pickers, and reads back as a ReportFilter.
// Every control keeps the name the window's tests and templates know it by.
class ReportFilterPanel : public QFrame
{
    Q_OBJECT
public:
    explicit ReportFilterPanel(const ReportEntry& entry, QWidget* parent = nullptr);

    // The boxes as a filter. filter.all is the tick box; the window decides what
    // it means for its build.
    ReportFilter filter() const;
    // "统计日期：自 … 至 …" for the period as it stands.
    QString periodText() const;
    // The caption of the chosen RadioGroup1 item; empty without the group.
    QString choiceCaption() const;
    // The chosen page of a paged panel, 0 without pages.
    int page() const;
    // Sets the period: both dates, both unticked (no limit until one is ticked).
    void setPeriod(const QDate& from, const QDate& to);

signals:
    // A grouping was chosen or the page changed: the result no longer fits the columns.
    void choiceChanged();
    // CheckBox1 was ticked or cleared.
    void checkToggled(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeBox(const ReportBox& box, QWidget* parent);
    QWidget* pickerBox(QLineEdit* edit, const QString& name, QWidget* parent, const std::function<void()>& pick);
    QGroupBox* radioGroup(const QString& name, const QStringList& items, QButtonGroup*& group);
    int place(QGridLayout* grid, QWidget* parent, int page);
    void fillDepotList(QComboBox* box);
    void fillEmployees();
    void fillDepartments();
    void pickClient();
    void pickGood(QLineEdit* target);
    void pickCategory(QLineEdit* target);
    // A kind item was chosen: the partner and department boxes empty, the label and box follow it.
    void kindChanged(int item);

    const ReportEntry& m_entry;
    const DocumentQueries::Window* m_query = nullptr; // the document query's row, for its kind items

    TickDateEdit* dtpFromDate = nullptr;
    TickDateEdit* dtpToDate = nullptr;
    QComboBox* cbbDepot = nullptr;
    QComboBox* cbbempName = nullptr;
    QLineEdit* cbeClient = nullptr;
    QLineEdit* cbeGoodCode = nullptr;
    QLineEdit* edtGoodName = nullptr;
    QLineEdit* cbeType = nullptr;
    QLineEdit* edtSpec = nullptr;
    QLineEdit* edtOldcode = nullptr;
    QComboBox* cbbOutDepot = nullptr; // the sending or components depot
    QComboBox* cbbDepartment = nullptr; // read as the client
    QComboBox* cbbtype = nullptr; // the kind items of a document query
    QLabel* m_counterpartLabel = nullptr;
    QWidget* m_partnerHolder = nullptr; // cbeClient with its pick button
    QLineEdit* cbeGoodCode1 = nullptr;
    QLineEdit* edtGoodName1 = nullptr;
    QLineEdit* cbeType1 = nullptr;
    QTabWidget* m_pages = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* m_radio = nullptr;
    QGroupBox* RadioGroup2 = nullptr;
    QButtonGroup* m_radio2 = nullptr;
};
