// Writes the sample workbooks of the import wizard into the folder given.
#include "import/importsamples.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelmora-samplegen FOLDER\n");
        return 1;
    }
    QString error;
    if (!ImportSamples::writeAll(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
