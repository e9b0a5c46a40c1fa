#pragma once

#include "masterdata/storednumber.h"

#include <QLineEdit>

// A box for a stored number. It shows the number in a display format, but the
// format only formats: until the operator changes the text the box gives back
// the stored number exactly (NULL stays NULL); changed text is read strictly.
class NumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    // caption names the field in the message for text that is not a number;
    // whenEmpty is what a box emptied by the operator saves.
    NumberEdit(const QString& objectName, const QString& caption, const QString& displayFormat,
        std::optional<double> whenEmpty, QWidget* parent = nullptr);

    void setStored(std::optional<double> value);
    std::optional<double> stored() const { return m_number.stored; }
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }

    // The number to save. Text that is not a number is refused: the message
    // names the field, the box takes the focus, and false is returned.
    bool take(std::optional<double>* out);

private:
    StoredNumber m_number;
    QString m_caption;
    QString m_format;
    std::optional<double> m_whenEmpty;
};
