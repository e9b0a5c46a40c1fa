/*
 * A modal picture viewer keeps a picture as the original file bytes, a decoded QImage and a source
 * path, and shows it scaled by a zoom step inside a scroll area. Load, output, clear, zoom and
 * full-screen actions are shared by the menu bar, the popup menu and the toolbar; each toolbar
 * entry forwards to its action and copies that action's enabled state. Every change to the bytes,
 * image or step ends in showPicture, which sizes the label and refreshes the status panels. The
 * open and save dialogs can be replaced process-wide through function-local statics, for example
 * by tests.
 */
#include "frmimagedisp.h"

#include "app/dispformpos.h"
#include "app/messenger.h"
#include "masterdata/employeepicture.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Zoom factors indexed by step minus one. Step 9 is 1.0 (original size) and step 15 is 10x, so
// kImageLastStep equals the element count and zoom() reads indexes 0 to 14.
const double kImageZoomSteps[] = {0.05, 0.07, 0.1, 0.15, 0.2, 0.3, 0.5, 0.7, 1.0, 1.5, 2, 3, 5, 7, 10};
constexpr int kImageOriginalStep = 9;
constexpr int kImageLastStep = 15;

// An empty std::function here means loadClick falls back to QFileDialog. The same holds for the
// save dialog below.
TfrmImageDisp::OpenDialog& imageOpenDialog()
{
    static TfrmImageDisp::OpenDialog d;
    return d;
}

TfrmImageDisp::SaveDialog& imageSaveDialog()
{
    static TfrmImageDisp::SaveDialog d;
    return d;
}

// "desc|*.a;*.b;|desc|*.c" as Qt's filters: the description up to its own
// pattern list, then the patterns in the form Qt reads.
QStringList imageQtFilters(const QString& pairs)
{
    // Example: "Bitmap Files (*.jpg,*.jpeg)|*.jpg;*.jpeg" becomes "Bitmap Files (*.jpg *.jpeg)". A
    // trailing description without a pattern part is dropped by the loop bound.
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts.at(i);
        const qsizetype open = desc.indexOf(QLatin1String(" ("));
        if (open >= 0)
            desc.truncate(open);
        // Patterns such as "*.bmp;*.jpg;*.jpeg;" end with ';'. SkipEmptyParts keeps that from
        // adding an empty pattern.
        const QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        out << desc + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

// The format the bytes are in: the signatures we know, else what Qt's reader says.
QString imageBytesFormat(const QByteArray& bytes)
{
    // When EmployeePicture::formatOf gives nothing, Qt's reader is asked instead. Qt names JPEG
    // "jpeg", so that name is mapped to "jpg" to compare with the target names used in outputTo.
    QString format = EmployeePicture::formatOf(bytes);
    if (format.isEmpty()) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        format = QString::fromLatin1(QImageReader::imageFormat(&buffer)).toLower();
        if (format == QLatin1String("jpeg"))
            format = QStringLiteral("jpg");
    }
    return format;
}
} // namespace

TfrmImageDisp::TfrmImageDisp(QWidget* parent)
    : QDialog(parent)
    , m_menuBar(new QMenuBar(this))
    , m_toolBar(new QToolBar(this))
    , m_statusBar(new QStatusBar(this))
    , m_area(new QScrollArea(this))
    , m_picture(new QLabel)
    , m_popup(new QMenu(this))
{
    setObjectName(QStringLiteral("TfrmImageDisp"));
    setWindowTitle(QStringLiteral("图像显示"));
    setSizeGripEnabled(true);
    m_menuBar->setObjectName(QStringLiteral("MainMenu1"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    // Four status labels: panel 1 (the path) takes the stretch, panel 2 shows the pixel size and
    // panel 3 the zoom percentage, as updateStatus fills them.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_statusBar->addWidget(m_panels[i], i == 1 ? 1 : 0);
    }
    m_panels[0]->setMinimumWidth(20);
    m_panels[2]->setMinimumWidth(90);
    m_panels[3]->setMinimumWidth(60);

    // Each action is parented to the dialog and calls the given lambda when triggered.
    auto make = [this](const char* name, const char* text, auto slot) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction* load = make("N_Load", "载入", [this] { loadClick(); });
    QAction* output = make("N_Output", "输出", [this] { outputClick(); });
    QAction* clear = make("N_Clear", "清空", [this] { clearClick(); });
    // Accepting is what makes execute return the viewer's bytes and path instead of the caller's.
    QAction* save = make("N_Save", "保存", [this] { accept(); });
    QAction* cancel = make("N_Cancel", "取消", [this] { reject(); });
    m_zoomIn = make("N_ZoomIn", "放大", [this] { zoomIn(); });
    m_zoomOut = make("N_ZoomOut", "缩小", [this] { zoomOut(); });
    QAction* original = make("N_Original", "原始尺寸", [this] { originalSize(); });
    QAction* full = make("N_FullScreen", "全屏", [this] { setFullScreenView(true); });
    // "退出" is a menu of its own with nothing under it.
    QMenu* edit = m_menuBar->addMenu(QStringLiteral("编辑"));
    edit->addActions({load, output, clear});
    edit->addSeparator();
    edit->addActions({save, cancel});
    QMenu* zoom = m_menuBar->addMenu(QStringLiteral("缩放"));
    zoom->addActions({m_zoomIn, m_zoomOut, original});
    zoom->addSeparator();
    zoom->addAction(full);
    m_menuBar->addAction(QStringLiteral("退出"))->setObjectName(QStringLiteral("N_Exit"));

    // The toolbar gets its own action that triggers the original and follows its enabledChanged
    // signal, so the zoom buttons disable together with m_zoomIn and m_zoomOut.
    auto tool = [this](const char* name, QAction* a, const char* text = nullptr) {
        QAction* t = m_toolBar->addAction(text ? QString::fromUtf8(text) : a->text());
        t->setObjectName(QString::fromLatin1(name));
        connect(t, &QAction::triggered, a, &QAction::trigger);
        connect(a, &QAction::enabledChanged, t, &QAction::setEnabled);
    };
    tool("tbLoad", load);
    tool("tbOutput", output);
    tool("tbClear", clear);
    m_toolBar->addSeparator();
    tool("tbZoomIn", m_zoomIn);
    tool("tbZoomOut", m_zoomOut);
    tool("tbOriginal", original, "原始");
    tool("tbFullScreen", full);
    m_toolBar->addSeparator();
    tool("tbSave", save);
    tool("tbCancel", cancel);

    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_popup->addActions({load, output, clear});
    m_popup->addSeparator();
    m_popup->addActions({m_zoomIn, m_zoomOut, original, full});
    m_popup->addSeparator();
    m_popup->addActions({save, cancel});

    m_area->setObjectName(QStringLiteral("ScrollBox1"));
    m_area->setBackgroundRole(QPalette::Dark);
    m_area->setStyleSheet(QStringLiteral("QScrollArea#ScrollBox1 { background: black; }"));
    m_area->viewport()->setStyleSheet(QStringLiteral("background: black;"));
    // Centred where the picture fits, aligned to the top or left where it does not.
    m_area->setAlignment(Qt::AlignCenter);
    // Not resizable, so the label keeps the size showPicture gives it and scroll bars appear once
    // the zoomed picture exceeds the viewport.
    m_area->setWidgetResizable(false);
    m_picture->setObjectName(QStringLiteral("Image1"));
    // The pixmap stretches to the label's size, which is how the zoom factor becomes visible.
    m_picture->setScaledContents(true);
    m_area->setWidget(m_picture);
    m_area->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_area, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& p) { m_popup->popup(m_area->mapToGlobal(p)); });
    // Both the area and its viewport are filtered, because either can hold focus. Arrow and page
    // keys then reach handleKey before the scroll area uses them.
    m_area->installEventFilter(this);
    m_area->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_area, 1);
    layout->addWidget(m_statusBar);
    resize(640, 480);
    // Called with no picture yet: the label is cleared and the status shows 100%.
    setStep(kImageOriginalStep);
}

// The step is set directly rather than through setStep; showPicture still refreshes the zoom
// actions. Bytes that do not decode leave m_image null and the view empty, but the bytes and path
// are still kept and returned on save.
void TfrmImageDisp::setPicture(const QByteArray& bytes, const QString& path)
{
    m_bytes = bytes;
    m_image = QImage::fromData(bytes);
    m_path = path;
    m_step = kImageOriginalStep;
    showPicture();
}

// After a save the result may be empty bytes and an empty path, if the operator cleared the
// picture before saving.
QString TfrmImageDisp::execute(QWidget* parent, const QByteArray& picture, const QString& path, QByteArray* bytes)
{
    TfrmImageDisp w(parent);
    w.setPicture(picture, path);
    DispFormPos(&w, 0);
    const bool saved = w.exec() == QDialog::Accepted;
    if (bytes)
        *bytes = saved ? w.pictureBytes() : picture;
    return saved ? w.path() : path;
}

QString TfrmImageDisp::readErrorText(const QString& path)
{
    return QStringLiteral("读取文件：") + path + QStringLiteral("时发生错误！") + QLatin1Char('\r')
        + QStringLiteral("该文件不是标准格式的文件，或者该文件已经被损坏！");
}

QStringList TfrmImageDisp::openFilters()
{
    return imageQtFilters(QStringLiteral("Image Files (*.bmp,*.jpg,*.jpeg)|*.bmp;*.jpg;*.jpeg;|Bitmap Files "
                                         "(*.jpg,*.jpeg)|*.jpg;*.jpeg|Bitmap Files (*.bmp;)|*.bmp"));
}

QStringList TfrmImageDisp::outputFilters()
{
    return imageQtFilters(QStringLiteral("Bitmap Files (*.jpg,*.jpeg)|*.jpg;*.jpeg|Bitmap Files (*.bmp;)|*.bmp|"
                                         "Bitmap Files (*.gif;)|*.gif"));
}

void TfrmImageDisp::setOpenDialog(OpenDialog dialog)
{
    imageOpenDialog() = std::move(dialog);
}

void TfrmImageDisp::setSaveDialog(SaveDialog dialog)
{
    imageSaveDialog() = std::move(dialog);
}

bool TfrmImageDisp::loadFile(const QString& fileName)
{
    // A file that cannot be opened leaves bytes empty and gets the same read error as undecodable
    // content. The viewer's state is untouched in both cases.
    QFile f(fileName);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    // Read by content, whatever the name says; the bytes are kept as they are.
    const QImage image = QImage::fromData(bytes);
    if (bytes.isEmpty() || image.isNull()) {
        ShowMess(readErrorText(fileName), Messenger::Error);
        return false;
    }
    m_bytes = bytes;
    m_image = image;
    m_path = fileName;
    m_step = kImageOriginalStep;
    showPicture();
    return true;
}

void TfrmImageDisp::loadClick()
{
    // The test hook is used when set, otherwise Qt's dialog with the filters joined by ";;".
    const QString name = imageOpenDialog()
        ? imageOpenDialog()(this, openFilters())
        : QFileDialog::getOpenFileName(this, QString(), QString(), openFilters().join(QStringLiteral(";;")));
    // A cancelled dialog or a name that does not exist on disk is ignored without a message.
    if (!name.isEmpty() && QFileInfo::exists(name))
        loadFile(name);
}

bool TfrmImageDisp::outputTo(const QString& fileName, int type)
{
    if (m_bytes.isEmpty() || fileName.isEmpty())
        return false;
    // Any type other than OutputBitmap or OutputGif writes JPEG.
    const QString target = type == OutputBitmap ? QStringLiteral("bmp")
        : type == OutputGif                     ? QStringLiteral("gif")
                                                : QStringLiteral("jpg");
    QString name = fileName;
    const QString suffix = QFileInfo(name).suffix().toLower();
    // Example: "a.jpeg" for a JPEG target is kept as it is, while "a.png" for a BMP target becomes
    // "a.png.bmp".
    const bool suffixFits = suffix == target || (target == QLatin1String("jpg") && suffix == QLatin1String("jpeg"));
    if (!suffixFits)
        name += QLatin1Char('.') + target;
    QByteArray data;
    // Same format: the stored bytes are written unchanged, with no re-encoding.
    if (imageBytesFormat(m_bytes) == target) {
        data = m_bytes; // its own format: the stored bytes, unchanged
    } else {
        // Another format: convert, where Qt can write that format at all.
        const QByteArray writerFormat = target == QLatin1String("jpg") ? QByteArray("jpeg") : target.toLatin1();
        if (m_image.isNull() || !QImageWriter::supportedImageFormats().contains(writerFormat)) {
            ShowMess(
                QStringLiteral("当前图片不是 %1 格式，不能输出为 %1 文件！").arg(target.toUpper()), Messenger::Warning);
            return false;
        }
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, writerFormat);
        if (target == QLatin1String("jpg"))
            writer.setQuality(95);
        // BMP and JPEG are written from 32-bit images, keeping ARGB32 only when the picture has
        // alpha; for example an indexed image becomes RGB32. GIF gets the image as it is.
        const QImage source = target == QLatin1String("bmp") || target == QLatin1String("jpg")
            ? m_image.convertToFormat(m_image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32)
            : m_image;
        // A failed encode clears data, so the write-error branch below reports it.
        if (!writer.write(source))
            data.clear();
    }
    // QSaveFile writes to a temporary file and only replaces the target on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile out(name);
    if (data.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        ShowMess(QStringLiteral("写入文件：") + name + QStringLiteral("时发生错误！"), Messenger::Error);
        return false;
    }
    return true;
}

void TfrmImageDisp::outputClick()
{
    // With no picture, output does nothing and shows no message.
    if (m_bytes.isEmpty())
        return;
    int type = OutputJpeg;
    QString name;
    if (imageSaveDialog()) {
        name = imageSaveDialog()(this, outputFilters(), &type);
    } else {
        const QStringList filters = outputFilters();
        // A JPEG picture offers the JPEG type first, any other its own when there is one.
        const QString own = imageBytesFormat(m_bytes);
        // These indexes match OutputType because outputFilters lists JPEG, BMP, GIF in that order.
        // For example, a BMP picture preselects filter 1.
        QString selected = filters.at(own == QLatin1String("bmp") ? OutputBitmap
                : own == QLatin1String("gif")                     ? OutputGif
                                                                  : OutputJpeg);
        name = QFileDialog::getSaveFileName(
            this, QString(), QFileInfo(m_path).completeBaseName(), filters.join(QStringLiteral(";;")), &selected);
        // A filter text not found in the list gives -1, which qMax turns into JPEG.
        type = qMax(0, int(filters.indexOf(selected)));
    }
    if (!name.isEmpty())
        outputTo(name, type);
}

void TfrmImageDisp::clearClick()
{
    m_bytes.clear();
    m_image = QImage();
    m_path.clear();
    showPicture();
}

double TfrmImageDisp::zoom() const
{
    // m_step stays within 1 to 15: setStep bounds it, and the other writers use
    // kImageOriginalStep.
    return kImageZoomSteps[m_step - 1];
}

void TfrmImageDisp::setStep(int step)
{
    // Example: setStep(20) gives step 15, which disables zoom-in.
    m_step = qBound(1, step, kImageLastStep);
    m_zoomIn->setEnabled(m_step < kImageLastStep);
    m_zoomOut->setEnabled(m_step > 1);
    showPicture();
}

void TfrmImageDisp::zoomIn()
{
    if (m_step < kImageLastStep)
        setStep(m_step + 1);
}

void TfrmImageDisp::zoomOut()
{
    if (m_step > 1)
        setStep(m_step - 1);
}

void TfrmImageDisp::originalSize()
{
    setStep(kImageOriginalStep);
}

void TfrmImageDisp::showPicture()
{
    m_zoomIn->setEnabled(m_step < kImageLastStep);
    m_zoomOut->setEnabled(m_step > 1);
    if (m_image.isNull()) {
        m_picture->clear();
        m_picture->resize(0, 0);
    } else {
        m_picture->setPixmap(QPixmap::fromImage(m_image));
        // Example: an 800x600 image at step 7 (0.7) gets a 560x420 label.
        m_picture->resize(int(std::lround(m_image.width() * zoom())), int(std::lround(m_image.height() * zoom())));
    }
    updateStatus();
}

QString TfrmImageDisp::statusText(int panel) const
{
    // Out-of-range panel numbers give an empty string.
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

void TfrmImageDisp::updateStatus()
{
    m_panels[1]->setText(m_path);
    m_panels[2]->setText(
        m_image.isNull() ? QString() : QStringLiteral("%1x%2").arg(m_image.width()).arg(m_image.height()));
    // Example: step 1 shows "5%", step 15 shows "1000%".
    m_panels[3]->setText(QString::number(std::lround(zoom() * 100)) + QLatin1Char('%'));
}

void TfrmImageDisp::setFullScreenView(bool on)
{
    // Asking for the state already in effect only resets the zoom to original size.
    if (on == m_fullScreen) {
        originalSize();
        return;
    }
    m_fullScreen = on;
    m_menuBar->setVisible(!on);
    m_toolBar->setVisible(!on);
    m_statusBar->setVisible(!on);
    const bool wasVisible = isVisible();
    if (on) {
        m_normalGeometry = geometry();
        // Changing window flags hides the widget, so it is shown again below if it was visible.
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s)
            setGeometry(s->geometry().adjusted(-2, -2, 2, 2));
    } else {
        setWindowFlags(windowFlags() & ~Qt::FramelessWindowHint);
        // m_normalGeometry is only valid after a switch into full screen.
        if (m_normalGeometry.isValid())
            setGeometry(m_normalGeometry);
    }
    if (wasVisible)
        show();
    originalSize();
}

// Returns true when the key was used. Only vertical paging is handled; left and right move by
// single steps.
bool TfrmImageDisp::handleKey(int key)
{
    QScrollBar* v = m_area->verticalScrollBar();
    QScrollBar* h = m_area->horizontalScrollBar();
    switch (key) {
    case Qt::Key_Escape:
        // Outside full screen, Escape is left to QDialog, which closes the dialog.
        if (!m_fullScreen)
            return false;
        setFullScreenView(false);
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Slash:
    case Qt::Key_Space:
        originalSize();
        return true;
    case Qt::Key_PageUp:
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_Left:
        h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Right:
        h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    default:
        return false;
    }
}

void TfrmImageDisp::keyPressEvent(QKeyEvent* event)
{
    // Keys the viewer does not use keep QDialog's default handling.
    if (!handleKey(event->key()))
        QDialog::keyPressEvent(event);
}

bool TfrmImageDisp::eventFilter(QObject* watched, QEvent* event)
{
    // The scroll area would take these keys for itself; the viewer's meaning wins.
    if ((watched == m_area || watched == m_area->viewport()) && event->type() == QEvent::KeyPress
        && handleKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}
