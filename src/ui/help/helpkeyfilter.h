#pragma once

#include <QObject>
#include <functional>

class QWidget;

// F1 anywhere in the program: hands the widget that has the key to a callback,
// which opens the guide at that window's section. Installed on the application.
class HelpKeyFilter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(QWidget* widget)>;
    HelpKeyFilter(Handler handler, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler m_handler;
};
