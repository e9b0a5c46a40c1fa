/*
 * Puts a check box and a date edit side by side in one widget. The tick decides whether the date
 * counts, so checkedDate returns an invalid date while the box is unticked.
 */
#include "tickdateedit.h"

#include "data/dates.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

TickDateEdit::TickDateEdit(QWidget* parent)
    : QWidget(parent)
    , m_tick(new QCheckBox(this))
    , m_edit(new QDateEdit(this))
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    m_edit->setDisplayFormat(QString::fromLatin1(Dates::DateFormat));
    m_edit->setCalendarPopup(true);
    // Picking a date means the operator wants it to count.
    connect(m_edit, &QDateEdit::dateChanged, this, [this] {
        // Only an edit made while the editor has focus ticks the box, so setDate called while the
        // editor lacks focus leaves the tick as it was.
        if (m_edit->hasFocus())
            m_tick->setChecked(true);
    });
    h->addWidget(m_tick);
    h->addWidget(m_edit, 1);
    setFocusProxy(m_edit);
}

bool TickDateEdit::isChecked() const
{
    return m_tick->isChecked();
}

void TickDateEdit::setChecked(bool checked)
{
    m_tick->setChecked(checked);
}

QDate TickDateEdit::date() const
{
    return m_edit->date();
}

void TickDateEdit::setDate(const QDate& date)
{
    m_edit->setDate(date);
}

QDate TickDateEdit::checkedDate() const
{
    return isChecked() ? date() : QDate();
}
