#pragma once

#include <QByteArray>
#include <QString>

// What the program knows about an employee's picture without decoding it: the
// kind a file name suggests, the format the bytes themselves are in, and the
// file-name part of a path. Pictures are kept as the bytes of the file the
// operator chose, so the bytes, not the name, decide how they are read and
// written out again.
class EmployeePicture
{
public:
    enum Kind { Other = 0, Bitmap = 1, Jpeg = 2, Gif = 3 };

    // By the extension, without regard to letter case: 1 .bmp, 2 .jpg/.jpeg, 3 .gif, 0 otherwise.
    static int kindOf(const QString& fileName);
    // The format of picture bytes by their signature: "bmp", "jpg", "gif", "png"; empty when unknown.
    static QString formatOf(const QByteArray& bytes);
    // The format a kind is written in ("bmp", "jpg", "gif"); empty for Other.
    static QString formatOfKind(int kind);
    // The file name without its folder; both separators count, since a stored
    // path may come from a Windows workstation.
    static QString fileNamePart(const QString& path);
};
