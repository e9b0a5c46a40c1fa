#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QStatusBar;
class QToolBar;

// "图像显示": shows a picture, lets the operator load another, clear it or
// write it out. The picture is kept as the bytes of its file, so what is loaded
// is what the caller stores, and writing it out in its own format copies those
// bytes unchanged.
class TfrmImageDisp : public QDialog
{
    Q_OBJECT
public:
    // The file types of "输出", in the order of its filter.
    enum OutputType { OutputJpeg = 0, OutputBitmap = 1, OutputGif = 2 };

    explicit TfrmImageDisp(QWidget* parent = nullptr);

    // The caller's current picture (its file's bytes) and source path.
    void setPicture(const QByteArray& bytes, const QString& path);
    QString path() const { return m_path; }
    QByteArray pictureBytes() const { return m_bytes; }
    QImage image() const { return m_image; }

    // Shows the viewer modally. Returns the viewer's path when the operator
    // saves, the given path when cancelled; *bytes gets the picture that goes
    // with the returned path.
    static QString execute(QWidget* parent, const QByteArray& picture, const QString& path, QByteArray* bytes);

    // "载入" without the dialog: the file becomes the picture, or the reading
    // error is shown and nothing changes.
    bool loadFile(const QString& fileName);
    // "输出" without the dialog. False when nothing was written (reported).
    bool outputTo(const QString& fileName, int type);
    void loadClick();
    void outputClick();
    void clearClick();
    void zoomIn();
    void zoomOut();
    void originalSize();
    void setFullScreenView(bool on);
    bool isFullScreenView() const { return m_fullScreen; }

    int zoomStep() const { return m_step; }
    double zoom() const;
    QString statusText(int panel) const;

    static QString readErrorText(const QString& path);
    // The filters as Qt's file dialogs take them.
    static QStringList openFilters();
    static QStringList outputFilters();

    // Seams for tests: answer the open and save dialogs (empty name: cancelled).
    using OpenDialog = std::function<QString(QWidget* parent, const QStringList& filters)>;
    using SaveDialog = std::function<QString(QWidget* parent, const QStringList& filters, int* type)>;
    static void setOpenDialog(OpenDialog dialog);
    static void setSaveDialog(SaveDialog dialog);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(int key);
    void showPicture();
    void setStep(int step);
    void updateStatus();

    QByteArray m_bytes;
    QImage m_image;
    QString m_path;
    int m_step = 9;
    bool m_fullScreen = false;
    QRect m_normalGeometry;
    QMenuBar* m_menuBar;
    QToolBar* m_toolBar;
    QStatusBar* m_statusBar;
    QLabel* m_panels[4];
    QScrollArea* m_area;
    QLabel* m_picture;
    QMenu* m_popup;
    QAction* m_zoomIn = nullptr;
    QAction* m_zoomOut = nullptr;
};
