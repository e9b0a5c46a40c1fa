/*
 * Wraps a right-aligned line edit around a StoredNumber: setStored keeps the value with its
 * display text and clears the modified flag, and take reads the text back through
 * StoredNumber::read, showing a message and selecting the text when it is refused.
 */
#include "numberedit.h"

#include "app/messenger.h"

NumberEdit::NumberEdit(const QString& objectName, const QString& caption, const QString& displayFormat,
    std::optional<double> whenEmpty, QWidget* parent)
    : QLineEdit(parent)
    , m_caption(caption)
    , m_format(displayFormat)
    , m_whenEmpty(whenEmpty)
{
    setObjectName(objectName);
    setAlignment(Qt::AlignRight);
}

void NumberEdit::setStored(std::optional<double> value)
{
    m_number = StoredNumber::shownAs(value, m_format);
    setText(m_number.shown);
    setModified(false);
}

bool NumberEdit::take(std::optional<double>* out)
{
    if (m_number.read(text(), out, m_whenEmpty))
        return true;
    ShowMess(StoredNumber::invalidText(m_caption), Messenger::Information);
    setFocus();
    selectAll();
    return false;
}
