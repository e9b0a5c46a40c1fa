#pragma once

#include <QDialog>

// The about box: product name, version and what the program does.
class TFrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget* parent = nullptr);
};
