/*
 * Recognizes employee pictures without decoding them. kindOf lower-cases the file-name part of a
 * path and picks a Kind by its ending. formatOf names the format from the signature at the start
 * of the bytes. formatOfKind maps a Kind to the same short names that formatOf returns, so the two
 * can be compared. PNG bytes get a format name but have no Kind.
 */
#include "employeepicture.h"

int EmployeePicture::kindOf(const QString& fileName)
{
    const QString name = fileNamePart(fileName).toLower();
    if (name.endsWith(QLatin1String(".bmp")))
        return Bitmap;
    if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".jpeg")))
        return Jpeg;
    if (name.endsWith(QLatin1String(".gif")))
        return Gif;
    return Other;
}

QString EmployeePicture::formatOf(const QByteArray& bytes)
{
    if (bytes.startsWith("BM") && bytes.size() >= 26)
        return QStringLiteral("bmp");
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("gif");
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("png");
    return QString();
}

QString EmployeePicture::formatOfKind(int kind)
{
    switch (kind) {
    case Bitmap:
        return QStringLiteral("bmp");
    case Jpeg:
        return QStringLiteral("jpg");
    case Gif:
        return QStringLiteral("gif");
    default:
        return QString();
    }
}

QString EmployeePicture::fileNamePart(const QString& path)
{
    // The later of the two separators wins, so "C:\pics/a.jpg" is cut after the slash. When
    // neither separator is present, both lookups give -1 and the whole path is returned.
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}
